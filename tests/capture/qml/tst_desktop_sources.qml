import QtQuick
import QtTest
import Quorvel

// The source list as the source dialog sees it: the screens and windows of
// the private X server, with thumbnails served to Image items.
TestCase {
    name: "DesktopSources"
    when: windowShown

    Component {
        id: thumbnail
        Image { asynchronous: true }
    }

    Repeater {
        id: tiles
        model: DesktopSources
        delegate: Item { property string sourceId: model.sourceId; property string title: model.name }
    }

    function test_screen_is_listed_with_a_thumbnail() {
        DesktopSources.kindFilter = DesktopSourceKind.Screen
        verify(DesktopSources.count >= 1)
        tryCompare(tiles, "count", DesktopSources.count)
        compare(tiles.itemAt(0).sourceId, "0")
        compare(tiles.itemAt(0).title, "Screen 1")

        const url = DesktopSources.thumbnailUrl("0")
        verify(url.startsWith("image://desktop-sources/0?"))
        const image = createTemporaryObject(thumbnail, this, { source: url })
        tryCompare(image, "status", Image.Ready)
        verify(image.implicitWidth > 0 && image.implicitWidth <= 480)
    }

    function test_unknown_source_has_no_thumbnail() {
        compare(DesktopSources.thumbnailUrl("no-such-source"), "")
        compare(DesktopSources.source("no-such-source").id, "")
    }
}
