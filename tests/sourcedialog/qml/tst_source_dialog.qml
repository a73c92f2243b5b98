import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Quorvel
import QuorvelTest

Item {
    id: root
    width: 800
    height: 600

    readonly property int screenKind: DesktopSourceKind.Screen
    readonly property int windowKind: DesktopSourceKind.Window

    Component {
        id: sourcesComponent
        FakeDesktopSources {
            Component.onCompleted: {
                addSource("0", "Screen 1", DesktopSourceKind.Screen)
                addSource("1", "Screen 2", DesktopSourceKind.Screen)
                addSource("4194305", "Editor - notes.txt", DesktopSourceKind.Window)
                addSource("4194306", "Report 2024 draft v3", DesktopSourceKind.Window)
            }
        }
    }

    // The controller's surface as the page and the dialog use it.
    Component {
        id: controllerComponent
        QtObject {
            property string reconnectState: "idle"
            property string receiverName: "Room 4"
            property var choices: []
            property int cancels: 0
            function chooseSource(choice) {
                choices.push({ id: choice.source.id, kind: choice.source.kind, shareAudio: choice.shareAudio,
                               extension: choice.useScreenExtension })
            }
            function cancelSourceDialog() { cancels++ }
        }
    }

    Component {
        id: trackerComponent
        QtObject {
            property var events: []
            function track(name, category, properties, target) { events.push([name, category, target]) }
        }
    }

    Component {
        id: dialogComponent
        ScreenSourceDialog {}
    }

    SignalSpy {
        id: toastSpy
        target: ToastCenter
        signalName: "toastRequested"
    }

    TestCase {
        id: test
        name: "ScreenSourceDialog"
        when: windowShown

        property var sources
        property var pc
        property var tracker
        property var dialog
        property var results: []

        function init() {
            sources = createTemporaryObject(sourcesComponent, root)
            tryCompare(sources, "count", 4)
            pc = createTemporaryObject(controllerComponent, root)
            tracker = createTemporaryObject(trackerComponent, root)
            results = []
            ScreenSelectionModel.sourceType = "none"
            ScreenSelectionModel.screenIndex = 0
            toastSpy.clear()
        }

        function cleanup() {
            if (dialog)
                dialog.destroy()
            dialog = null
            wait(0)
        }

        function open(properties) {
            const props = Object.assign({ sources: sources, presentController: pc, eventTracker: tracker,
                                          receiverName: "Room 4" }, properties || {})
            dialog = dialogComponent.createObject(root, props)
            dialog.dialogState.refreshIntervalMs = 60
            dialog.dialogState.firstLoadDelayMs = 10
            dialog.dialogState.tabLoadDelayMs = 10
            dialog.finished.connect((choice) => test.results.push(choice))
            dialog.open()
            tryCompare(dialog, "opened", true)
            return dialog
        }

        function item(name) { return findChild(dialog.contentItem, name) }
        function tile(name) { return item("v3_qa_select_screen_source_name_" + name) }
        function tap(name) {
            tryVerify(() => item(name) !== null, 2000, name)
            mouseClick(item(name))
        }
        function shownTiles() {
            const grid = item("sourceGrid")
            const names = []
            const children = grid.contentItem.children
            for (let i = 0; i < children.length; ++i) {
                const child = children[i]
                if (child.sourceId !== undefined && child.visible)
                    names.push(child.name)
            }
            return names.sort()
        }

        function sameTiles(expected) {
            tryVerify(() => JSON.stringify(shownTiles()) === JSON.stringify(expected), 3000,
                      JSON.stringify(shownTiles()))
        }

        function test_opening_shows_the_screens_and_share_needs_a_pick() {
            open()
            sameTiles(["Screen 1", "Screen 2"])
            compare(item("sourceDialogSubtitle").text, "Room 4 wants to share your screen. Choose what to share.")
            compare(ScreenSelectionModel.sourceType, "screen")
            verify(!dialog.dialogState.shareEnabled)
            tap("v3_qa_select_screen_share")
            wait(20)
            compare(results.length, 0)
            verify(dialog.opened)
            // The first load and the refresh ticks that follow.
            const before = sources.enumerations
            tryVerify(() => dialog.dialogState.refreshing)
            tryVerify(() => sources.enumerations >= before + 2)
        }

        function test_share_a_screen_with_sound() {
            open()
            tap("v3_qa_select_screen_source_name_Screen 2")
            compare(dialog.dialogState.selectedSourceId, "1")
            compare(findChild(tile("Screen 2"), "selectionBorder").border.color, Qt.color("#3C5AAA"))
            compare(findChild(tile("Screen 1"), "selectionBorder").border.color, Qt.color("transparent"))
            tap("v3_qa_select_screen_audio")
            verify(dialog.dialogState.shareAudio)
            tap("v3_qa_select_screen_share")

            compare(results.length, 1)
            compare(results[0].source.id, "1")
            compare(results[0].source.kind, root.screenKind)
            compare(results[0].shareAudio, true)
            compare(results[0].useScreenExtension, false)
            compare(tracker.events, [["click_share_type", "session", "screen"]])
            compare(ScreenSelectionModel.screenIndex, 1)
            tryCompare(dialog, "opened", false)
            verify(!dialog.dialogState.refreshing)
        }

        function test_window_tab() {
            open()
            tap("v3_qa_select_screen_source_name_Screen 1")
            tap("v3_qa_select_screen_audio")
            tap("v3_qa_select_screen_window")

            compare(dialog.dialogState.currentTab, 1)
            sameTiles(["Editor - notes.txt", "Report 2024 draft v3"])
            compare(dialog.dialogState.selectedSourceId, "")
            verify(!item("audioRow").visible)
            compare(ScreenSelectionModel.sourceType, "window")

            // Back on the screens the sound row shows its earlier value.
            tap("v3_qa_select_screen_entire")
            sameTiles(["Screen 1", "Screen 2"])
            verify(item("audioRow").visible)
            verify(dialog.dialogState.shareAudio)

            tap("v3_qa_select_screen_window")
            tryVerify(() => tile("Report 2024 draft v3") !== null)
            tap("v3_qa_select_screen_source_name_Report 2024 draft v3")
            ScreenSelectionModel.screenIndex = 5
            tap("v3_qa_select_screen_share")
            compare(results.length, 1)
            compare(results[0].source.id, "4194306")
            compare(results[0].source.kind, root.windowKind)
            compare(tracker.events, [["click_share_type", "session", "application"]])
            compare(ScreenSelectionModel.sourceType, "window")
            // A window has no screen of its own; the digits in its title play no part.
            compare(ScreenSelectionModel.screenIndex, 0)
        }

        function test_extension_tab_cannot_be_entered() {
            open()
            tap("v3_qa_select_screen_source_name_Screen 1")
            const label = findChild(item("v3_qa_select_screen_extension"), "tabLabel")
            compare(label.color, Qt.color("#B2B2B2"))
            tap("v3_qa_select_screen_extension")
            compare(dialog.dialogState.currentTab, 0)
            compare(dialog.dialogState.selectedSourceId, "0")
            verify(dialog.dialogState.shareEnabled)
            compare(ScreenSelectionModel.sourceType, "screen")
        }

        function test_live_changes_data() {
            return [
                { tag: "announced screen appears", act: (s) => s.addSource("2", "Screen 3", root.screenKind),
                  tiles: ["Screen 1", "Screen 2", "Screen 3"], selected: "0" },
                { tag: "screen found by the refresh", act: (s) => s.addSource("2", "Screen 3", root.screenKind, false),
                  tiles: ["Screen 1", "Screen 2", "Screen 3"], selected: "0" },
                { tag: "window appears elsewhere", act: (s) => s.addSource("7", "Mail", root.windowKind),
                  tiles: ["Screen 1", "Screen 2"], selected: "0" },
                { tag: "other screen vanishes", act: (s) => s.removeSource("1"),
                  tiles: ["Screen 1"], selected: "0" },
                { tag: "selected screen vanishes", act: (s) => s.removeSource("0"),
                  tiles: ["Screen 2"], selected: "" },
                { tag: "selected screen vanishes, found by the refresh", act: (s) => s.removeSource("0", false),
                  tiles: ["Screen 2"], selected: "" },
                { tag: "renamed", act: (s) => s.renameSource("1", "Screen 2 (projector)"),
                  tiles: ["Screen 1", "Screen 2 (projector)"], selected: "0" },
            ]
        }

        function test_live_changes(data) {
            open()
            tap("v3_qa_select_screen_source_name_Screen 1")
            data.act(sources)
            sameTiles(data.tiles)
            compare(dialog.dialogState.selectedSourceId, data.selected)
            compare(dialog.dialogState.shareEnabled, data.selected !== "")
        }

        function test_share_while_the_channel_reconnects_data() {
            return [
                { tag: "reconnecting", state: "reconnecting", text: "Network (Control) reconnecting" },
                { tag: "fail", state: "fail", text: "Network (Control) reconnect fail" },
            ]
        }

        function test_share_while_the_channel_reconnects(data) {
            open()
            pc.reconnectState = data.state
            tap("v3_qa_select_screen_source_name_Screen 1")
            tap("v3_qa_select_screen_share")
            tap("v3_qa_select_screen_share")
            compare(toastSpy.count, 1)
            compare(toastSpy.signalArguments[0][1], data.text)
            compare(results.length, 0)
            verify(dialog.opened)
            verify(!dialog.dialogState.busy)

            pc.reconnectState = "idle"
            tap("v3_qa_select_screen_share")
            compare(results.length, 1)
            compare(results[0].source.id, "0")
        }

        function test_ends_without_a_choice_data() {
            return [
                { tag: "cancel", button: "v3_qa_select_screen_cancel" },
                { tag: "close icon", button: "v3_qa_select_screen_close" },
                { tag: "escape", key: Qt.Key_Escape },
                { tag: "click outside" },
            ]
        }

        function test_ends_without_a_choice(data) {
            open()
            tap("v3_qa_select_screen_source_name_Screen 1")
            if (data.button)
                tap(data.button)
            else if (data.key)
                keyClick(data.key)
            else
                mouseClick(root, 2, 2)
            tryCompare(dialog, "opened", false)
            compare(results, [null])
            verify(!dialog.dialogState.refreshing)
            dialog.dialogState.cancel() // an ended dialog reports nothing more
            compare(results.length, 1)
        }

        function test_the_way_home_closes_it_without_a_report() {
            open()
            tryVerify(() => dialog.dialogState.refreshing)
            verify(NavigationService.openDialogs.indexOf(dialog) >= 0)
            NavigationService.dismissDialogs()
            tryCompare(dialog, "opened", false)
            compare(results, []) // the presentation ended already
            verify(!dialog.dialogState.refreshing)
        }

        function test_sound_cannot_be_shared_without_the_driver() {
            open({ audioDriverMissing: true })
            const warning = item("audioDriverWarning")
            verify(warning.visible)
            tap("v3_qa_select_screen_audio")
            verify(!dialog.dialogState.shareAudio)
            tap("v3_qa_select_screen_source_name_Screen 1")
            tap("v3_qa_select_screen_share")
            compare(results[0].shareAudio, false)
        }

        function test_names_data() {
            return [
                { tag: "20 characters shown whole", name: "Quarterly review 123", shown: "Quarterly review 123" },
                { tag: "21 characters cut", name: "Quarterly review 1234", shown: "Quarterly review 123..." },
                { tag: "markup stays text", name: "<b>x</b><img src=a>", shown: "<b>x</b><img src=a>" },
                { tag: "emoji counted whole", name: "\u{1F4CA}".repeat(21), shown: "\u{1F4CA}".repeat(20) + "..." },
            ]
        }

        function test_names(data) {
            sources.addSource("9", data.name, root.windowKind)
            open({ receiverName: data.name })
            tap("v3_qa_select_screen_window")
            tryVerify(() => tile(data.shown) !== null)
            const label = findChild(tile(data.shown), "sourceName")
            compare(label.text, data.shown)
            compare(label.textFormat, Text.PlainText)
            compare(tile(data.shown).semanticLabel, "Screen source:  " + data.shown)
            const subtitle = item("sourceDialogSubtitle")
            compare(subtitle.text, data.shown + " wants to share your screen. Choose what to share.")
            compare(subtitle.textFormat, Text.PlainText)
        }
    }
}
