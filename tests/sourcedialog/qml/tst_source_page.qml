import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Quorvel
import QuorvelTest

Item {
    id: root
    width: 640
    height: 480

    Component {
        id: sourcesComponent
        FakeDesktopSources {
            Component.onCompleted: {
                addSource("0", "Screen 1", DesktopSourceKind.Screen)
                addSource("1", "Screen 2", DesktopSourceKind.Screen)
                addSource("4194305", "Editor - notes.txt", DesktopSourceKind.Window)
            }
        }
    }

    Component {
        id: controllerComponent
        QtObject {
            property string reconnectState: "idle"
            property string receiverName: "Meeting room with a long name"
            property var calls: []
            function chooseSource(choice) {
                calls.push("choose " + choice.source.id + (choice.shareAudio ? " with sound" : ""))
            }
            function cancelSourceDialog() { calls.push("cancel") }
        }
    }

    Component {
        id: trackerComponent
        QtObject {
            function track(name, category, properties, target) {}
        }
    }

    Component { id: mediaComponent; FakeMedia {} }

    Component {
        id: pageComponent
        ScreenSourcePage { anchors.fill: parent }
    }

    TestCase {
        id: test
        name: "ScreenSourcePage"
        when: windowShown

        property var sources
        property var pc
        property var media
        property var switcher
        property var page

        function init() {
            sources = createTemporaryObject(sourcesComponent, root)
            tryCompare(sources, "count", 3)
            pc = createTemporaryObject(controllerComponent, root)
            media = createTemporaryObject(mediaComponent, root)
            switcher = media.switcher
            AppStyle.textScale = 1
        }

        function cleanup() {
            if (page)
                page.destroy()
            page = null
            wait(0)
            AppStyle.textScale = 1
            root.width = 640
            root.height = 480
        }

        function openPage(missingDriver) {
            switcher.missing = missingDriver === true
            page = pageComponent.createObject(root, {
                presentController: pc, sources: sources, media: media,
                eventTracker: createTemporaryObject(trackerComponent, root),
            })
            tryVerify(() => page.dialog && page.dialog.opened)
            // The first listing follows the opening a moment later and
            // renews the grid: taps land on the grid it leaves.
            tryVerify(() => page.dialog.dialogState.refreshing)
            return page.dialog
        }

        function item(name) { return findChild(page.dialog.contentItem, name) }
        function tap(name) {
            tryVerify(() => item(name) !== null, 2000, name)
            mouseClick(item(name))
        }

        function test_choice_goes_to_the_controller() {
            const dialog = openPage()
            compare(switcher.checks, 1)
            compare(item("sourceDialogSubtitle").text,
                    "Meeting room with a ... wants to share your screen. Choose what to share.")
            verify(item("v3_qa_select_screen_audio").control.enabled)
            tap("v3_qa_select_screen_source_name_Screen 1")
            tap("v3_qa_select_screen_audio")
            tap("v3_qa_select_screen_share")
            compare(pc.calls, ["choose 0 with sound"])
            tryCompare(dialog, "opened", false)
        }

        function test_cancel_goes_to_the_controller_once() {
            const dialog = openPage()
            tap("v3_qa_select_screen_cancel")
            tryCompare(dialog, "opened", false)
            wait(20)
            compare(pc.calls, ["cancel"])
        }

        function test_missing_driver_greys_out_sound() {
            openPage(true)
            verify(!item("v3_qa_select_screen_audio").control.enabled)
            verify(item("audioDriverWarning").visible)
        }

        // A page that goes while its dialog is open (the presentation ended
        // elsewhere) tells the controller nothing.
        function test_page_removed_under_an_open_dialog() {
            openPage()
            page.destroy()
            page = null
            wait(50)
            compare(pc.calls, [])
        }

        function test_selection_is_not_carried_to_the_next_presentation() {
            openPage()
            tap("v3_qa_select_screen_source_name_Screen 2")
            tap("v3_qa_select_screen_cancel")
            page.destroy()
            wait(0)

            const dialog = openPage()
            tryVerify(() => item("v3_qa_select_screen_source_name_Screen 2") !== null)
            compare(dialog.dialogState.selectedSourceId, "")
            verify(!dialog.dialogState.shareEnabled)
            compare(findChild(item("v3_qa_select_screen_source_name_Screen 2"), "selectionBorder").border.color,
                    Qt.color("transparent"))
        }

        function sceneRect(it) { return it.mapToItem(null, 0, 0, it.width, it.height) }
        function overlaps(a, b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
        }
        function inside(outer, inner) {
            return inner.x >= outer.x - 0.5 && inner.y >= outer.y - 0.5
                && inner.x + inner.width <= outer.x + outer.width + 0.5
                && inner.y + inner.height <= outer.y + outer.height + 0.5
        }

        function test_layout_at_both_sizes_and_text_scales_data() {
            return [
                { tag: "640x480 scale 1", width: 640, height: 480, scale: 1, name: "source_dialog_scale1" },
                { tag: "640x480 scale 2", width: 640, height: 480, scale: 2, name: "source_dialog_scale2" },
                { tag: "1024x768 scale 1", width: 1024, height: 768, scale: 1, name: "source_dialog_scale1_1024" },
                { tag: "1024x768 scale 2", width: 1024, height: 768, scale: 2, name: "source_dialog_scale2_1024" },
            ]
        }

        // Cancel and Share stand whole in the window, clear of every scrollbar;
        // the tabs keep one line; the grid shows at least a whole row of tiles,
        // but for large text in a small window, where it keeps a strip that
        // scrolls its tiles (the sound row above the buttons goes first).
        // Screenshots for people to look at.
        function test_layout_at_both_sizes_and_text_scales(data) {
            root.width = data.width
            root.height = data.height
            tryCompare(root.Window.window, "width", data.width)
            tryCompare(root.Window.window, "height", data.height)
            AppStyle.textScale = data.scale
            const dialog = openPage(data.scale === 2)
            tap("v3_qa_select_screen_source_name_Screen 1")
            tryVerify(() => findChild(item("v3_qa_select_screen_source_name_Screen 1"),
                                      "sourceThumbnail").status === Image.Ready)
            // Where the part above the buttons scrolls, it scrolls to the grid,
            // whose first row of tiles then shows whole.
            const scroller = item("sourceDialogScroller")
            const grid = item("sourceGrid")
            scroller.contentY = Math.min(scroller.contentHeight - scroller.height,
                                         grid.parent.mapToItem(scroller.contentItem, 0, 0).y)
            wait(100)
            const path = TestArtifacts.screenshotPath(data.name)
            if (path !== "")
                grabImage(root).save(path)

            const inWindow = Qt.rect(0, 0, data.width, data.height)
            const bars = [item("sourceDialogScroller").ScrollBar.vertical,
                          item("sourceGrid").ScrollBar.vertical]
            for (const name of ["v3_qa_select_screen_cancel", "v3_qa_select_screen_share"]) {
                const button = sceneRect(item(name))
                verify(inside(inWindow, button), name + " " + JSON.stringify(button))
                verify(inside(sceneRect(dialog.contentItem), button), name)
                for (const bar of bars) {
                    if (bar.visible && bar.size < 1)
                        verify(!overlaps(sceneRect(bar), button), name + " under a scrollbar")
                }
            }
            verify(!overlaps(sceneRect(item("v3_qa_select_screen_cancel")),
                             sceneRect(item("v3_qa_select_screen_share"))))
            const tabs = ["v3_qa_select_screen_entire", "v3_qa_select_screen_window", "v3_qa_select_screen_extension"]
                .map(name => sceneRect(item(name)))
            for (const tab of tabs)
                compare(tab.y, tabs[0].y)
            verify(inside(sceneRect(item("sourceTabBar").parent), tabs[2]), JSON.stringify(tabs[2]))
            const tile = sceneRect(item("v3_qa_select_screen_source_name_Screen 1"))
            if (data.scale === 2 && data.height < 532) {
                verify(grid.height >= 24, "grid " + grid.height)
                verify(overlaps(sceneRect(grid), tile), JSON.stringify(tile))
                return
            }
            verify(grid.height >= grid.cellHeight, "grid " + grid.height + " row " + grid.cellHeight)
            verify(inside(sceneRect(grid), tile), JSON.stringify(tile))
            verify(inside(sceneRect(scroller), tile), JSON.stringify(tile))
        }
    }
}
