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

    Component { id: switcherComponent; FakeAudioSwitcher {} }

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
        property var switcher
        property var page

        function init() {
            sources = createTemporaryObject(sourcesComponent, root)
            tryCompare(sources, "count", 3)
            pc = createTemporaryObject(controllerComponent, root)
            switcher = createTemporaryObject(switcherComponent, root)
            AppStyle.textScale = 1
        }

        function cleanup() {
            if (page)
                page.destroy()
            page = null
            wait(0)
            AppStyle.textScale = 1
        }

        function openPage(missingDriver) {
            switcher.missing = missingDriver === true
            page = pageComponent.createObject(root, {
                presentController: pc, sources: sources, audioOutputSwitcher: switcher,
                eventTracker: createTemporaryObject(trackerComponent, root),
            })
            tryVerify(() => page.dialog && page.dialog.opened)
            page.dialog.dialogState.firstLoadDelayMs = 10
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

        // In the smallest window at both text scales the tiles keep their
        // room (the dialog scrolls instead). Screenshots for people to look at.
        function test_smallest_window_at_text_scale_one_and_two() {
            for (const scale of [1, 2]) {
                AppStyle.textScale = scale
                openPage(scale === 2)
                verify(item("sourceGrid").height >= 160, "grid " + item("sourceGrid").height)
                tap("v3_qa_select_screen_source_name_Screen 1")
                tryVerify(() => findChild(item("v3_qa_select_screen_source_name_Screen 1"),
                                          "sourceThumbnail").status === Image.Ready)
                wait(100)
                const path = TestArtifacts.screenshotPath("source_dialog_scale" + scale)
                if (path !== "")
                    grabImage(root).save(path)
                page.destroy()
                page = null
                wait(0)
            }
        }
    }
}
