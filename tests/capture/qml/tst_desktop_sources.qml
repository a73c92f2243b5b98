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
        model: Media.sources
        delegate: Item { property string sourceId: model.sourceId; property string title: model.name }
    }

    function test_screen_is_listed_with_a_thumbnail() {
        Media.sources.kindFilter = DesktopSourceKind.Screen
        verify(Media.sources.count >= 1)
        tryCompare(tiles, "count", Media.sources.count)
        compare(tiles.itemAt(0).sourceId, "0")
        compare(tiles.itemAt(0).title, "Screen 1")

        const url = Media.sources.thumbnailUrl("0")
        verify(url.startsWith("image://desktop-sources/0?"))
        const image = createTemporaryObject(thumbnail, this, { source: url })
        tryCompare(image, "status", Image.Ready)
        verify(image.implicitWidth > 0 && image.implicitWidth <= 480)
    }

    function test_unknown_source_has_no_thumbnail() {
        compare(Media.sources.thumbnailUrl("no-such-source"), "")
        compare(Media.sources.source("no-such-source").id, "")
    }
}
