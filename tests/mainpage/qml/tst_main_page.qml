import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Quorvel

Item {
    id: root
    width: 800
    height: 600

    // The controller's surface as the page uses it.
    Component {
        id: fakeControllerComponent
        QtObject {
            property string connectError: ""
            property bool sessionFull: false
            property bool screenFull: false
            property bool moderatorExited: false
            property bool joinedBeforeModerator: false
            property bool remoteScreenBusy: false
            property string totalSharingTime: ""
            property var connects: []
            property int presentEnds: 0
            signal changed()
            signal connectFinished(bool opened)
            function connect(code, password) { connects.push([code, password]) }
            function presentEnd(fullReset) { presentEnds++ }
            function clearConnectError() { connectError = "" }
        }
    }

    Component {
        id: fakeStoreComponent
        QtObject {
            property var codes: []
            function loadAllCodes() { return codes.slice() }
            function remove(code) { codes = codes.filter(c => c !== code); return true }
        }
    }

    Component {
        id: fakeTrackerComponent
        QtObject {
            property var events: []
            property var common: ({})
            property string mode: "unset"
            function track(name, category, properties, target) { events.push([name, category, target]) }
            function setCommonProperty(key, value) { common[key] = value }
            function setMode(m) { mode = m }
        }
    }

    Component {
        id: fakeLinksComponent
        QtObject {
            property int listeners: 0
            property var ignored: []
            signal linkReceived(string link)
            function subscribe() { listeners++ }
            function unsubscribe() { listeners-- }
            function quickConnect(link) { return AppLinkSource.quickConnect(link) }
            function logIgnored(why) { ignored.push(why) }
        }
    }

    Component {
        id: fakeViewStateComponent
        QtObject {
            property int deviceListCalls: 0
            function toDeviceList() { deviceListCalls++ }
        }
    }

    Component {
        id: fakeSharingComponent
        QtObject {
            property bool demoMode: false
            property string demoState: "off"
            signal changed()
            function toDemoSelectRole() { demoState = "selectRole" }
        }
    }

    Component {
        id: pageComponent
        MainPage {
            anchors.fill: parent
        }
    }

    // The home area of the main window: the wallpaper with the maker's logo
    // under the page.
    Component {
        id: homeAreaComponent
        Item {
            WallpaperBackground {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }
    }

    SignalSpy {
        id: toastSpy
        target: ToastCenter
        signalName: "toastRequested"
    }

    TestCase {
        id: test
        name: "MainPage"
        when: windowShown

        property var pc
        property var store
        property var tracker
        property var links
        property var views
        property var sharing
        property var page
        property var layoutArea

        function init() {
            pc = createTemporaryObject(fakeControllerComponent, root)
            store = createTemporaryObject(fakeStoreComponent, root)
            tracker = createTemporaryObject(fakeTrackerComponent, root)
            links = createTemporaryObject(fakeLinksComponent, root)
            views = createTemporaryObject(fakeViewStateComponent, root)
            sharing = createTemporaryObject(fakeSharingComponent, root)
            page = createTemporaryObject(pageComponent, root, {
                presentController: pc, displayCodeStore: store, eventTracker: tracker,
                appLinks: links, viewStateNotifier: views, sharingStateModel: sharing,
            })
            verify(page)
            toastSpy.clear()
        }

        // The page goes before the fakes it uses.
        function cleanup() {
            AppStyle.textScale = 1
            if (page)
                page.destroy()
            if (layoutArea)
                layoutArea.destroy()
            wait(0)
        }

        function codeField() { return page.codeInputs.codeField }
        function passwordField() { return page.codeInputs.passwordField }

        function typeInto(field, keys) {
            field.field.forceActiveFocus()
            field.field.cursorPosition = field.field.text.length
            for (const k of keys)
                keyClick(k)
        }

        function enterValidInputs() {
            typeInto(codeField(), "12345678")
            typeInto(passwordField(), "1234")
        }

        function test_formatter_as_typed() {
            const shown = ["1", "12", "123", "1234", "1234 5", "1234 56", "1234 567", "1234 5678", "1234 5678 9"]
            codeField().field.forceActiveFocus()
            for (let i = 0; i < 9; ++i) {
                keyClick(String(i + 1))
                compare(codeField().text, shown[i])
                compare(codeField().field.cursorPosition, shown[i].length)
            }
            for (let i = 0; i < 4; ++i)
                keyClick(Qt.Key_Backspace)
            compare(codeField().text, "1234 5")
            keyClick(Qt.Key_Backspace)
            compare(codeField().text, "1234")
            compare(codeField().field.cursorPosition, 4)
        }

        function test_validity_rules_data() {
            return [
                { tag: "7 digits are enough", code: "1234567", password: "1234", valid: true },
                { tag: "6 digits are not", code: "123456", password: "1234", valid: false },
                { tag: "short password", code: "12345678", password: "123", valid: false },
                { tag: "letter in the code", code: "1234a678", password: "1234", valid: false },
                { tag: "letter in the password", code: "12345678", password: "12a4", valid: false },
            ]
        }

        function test_validity_rules(data) {
            typeInto(codeField(), data.code)
            typeInto(passwordField(), data.password)
            compare(page.nextButton.buttonEnabled, data.valid)
            compare(page.inputsValid, data.valid)
        }

        function test_letters_show_the_field_errors() {
            store.codes = ["11112222"]
            typeInto(codeField(), "1234")
            page.codeInputs.showSavedCodes()
            verify(page.codeInputs.savedCodesOpen)
            typeInto(codeField(), "x")
            compare(codeField().errorText, Texts.v3_main_display_code_error)
            verify(!page.codeInputs.savedCodesOpen)

            typeInto(passwordField(), "1b")
            compare(passwordField().errorText, Texts.v3_main_otp_error)
            // The password field takes no fifth character.
            passwordField().text = ""
            typeInto(passwordField(), "123456")
            compare(passwordField().text, "1234")
        }

        function test_enter_in_password_connects_with_the_fields_values() {
            typeInto(codeField(), "12345678")
            typeInto(passwordField(), "123")
            keyClick(Qt.Key_Return)
            compare(pc.connects.length, 0)
            typeInto(passwordField(), "4")
            keyClick(Qt.Key_Return)
            compare(pc.connects.length, 1)
            compare(pc.connects[0], ["12345678", "1234"])
            compare(pc.presentEnds, 1)
            verify(page.nextButton.busy)
            compare(tracker.events.map(e => e[0]).join(","), "enter_display_code,click_connect")
            compare(tracker.events[0][2], "type")
            compare(tracker.common["display_code"], "12345678")
            // A second press while the first connect runs starts nothing.
            page.nextButton.busy = false
            keyClick(Qt.Key_Return)
            compare(pc.connects.length, 1)
        }

        function test_enter_in_code_moves_to_password() {
            typeInto(codeField(), "1234")
            keyClick(Qt.Key_Return)
            verify(passwordField().field.activeFocus)
        }

        function test_connect_error_lands_under_its_field_data() {
            return [
                { tag: "instanceNotFound", error: "instanceNotFound", onCode: true, text: Texts.v3_main_instance_not_found_or_offline },
                { tag: "rateLimitExceeded", error: "rateLimitExceeded", onCode: true, text: Texts.v3_main_connect_rate_limited },
                { tag: "networkError", error: "networkError", onCode: true, text: Texts.v3_main_connect_network_error },
                { tag: "invalidDisplayCode", error: "invalidDisplayCode", onCode: true, text: Texts.v3_main_display_code_invalid },
                { tag: "invalidOtp", error: "invalidOtp", onCode: false, text: Texts.v3_main_password_invalid },
                { tag: "unknownError", error: "unknownError", onCode: false, text: Texts.v3_main_connect_unknown_error },
                { tag: "authenticationRequired", error: "authenticationRequired", onCode: false, text: Texts.v3_main_password_invalid },
            ]
        }

        function test_connect_error_lands_under_its_field(data) {
            enterValidInputs()
            page.nextButton.press()
            verify(page.nextButton.busy)
            pc.connectError = data.error
            pc.changed()
            tryCompare(pc, "connectError", "")
            compare((data.onCode ? codeField() : passwordField()).errorText, data.text)
            compare((data.onCode ? passwordField() : codeField()).errorText, "")
            verify(!page.nextButton.busy)
            verify(!page.nextButton.buttonEnabled)
            verify(!page.connectInFlight)
            compare(codeField().text, "1234 5678")
        }

        function openDialogs() {
            return page.statusDialogs.filter(d => d.opened).map(d => d.objectName)
        }

        function findDialog(kind) {
            const found = page.statusDialogs.filter(d => d.objectName === "statusDialog_" + kind)
            return found.length > 0 ? found[0] : null
        }

        function test_two_flags_stack_two_dialogs_each_once() {
            pc.sessionFull = true
            pc.remoteScreenBusy = true
            pc.changed()
            tryVerify(() => findDialog("remoteScreenBusy") !== null && findDialog("remoteScreenBusy").opened)
            const session = findDialog("sessionFull")
            const busy = findDialog("remoteScreenBusy")
            verify(session.opened)
            compare(session.titleText, Texts.v3_present_session_full)
            compare(busy.titleText, Texts.v3_receiver_remote_screen_busy_title)
            // The remote-screen-busy dialog opened last and lies on top.
            const layer = busy.contentItem.parent.parent
            const order = Array.from(layer.children)
            verify(order.indexOf(busy.contentItem.parent) > order.indexOf(session.contentItem.parent))
            verify(!pc.sessionFull && !pc.remoteScreenBusy)
            verify(page.sessionFullDialogOpen)

            // Rebuilds while open show nothing new.
            pc.changed()
            wait(0)
            compare(openDialogs().length, 2)

            busy.close()
            tryVerify(() => findDialog("remoteScreenBusy") === null)
            session.close()
            tryVerify(() => !page.sessionFullDialogOpen)
            pc.changed()
            wait(0)
            compare(openDialogs().length, 0)
        }

        function test_flag_set_while_its_dialog_is_open_waits() {
            pc.moderatorExited = true
            pc.changed()
            tryVerify(() => findDialog("moderatorExited") !== null)
            const first = findDialog("moderatorExited")
            pc.moderatorExited = true
            pc.changed()
            wait(0)
            verify(pc.moderatorExited)
            first.close()
            tryVerify(() => !pc.moderatorExited)
            tryVerify(() => findDialog("moderatorExited") !== null && findDialog("moderatorExited").opened)
        }

        function test_share_ended_toast_and_throttled_toasts() {
            pc.totalSharingTime = "00:05:07"
            pc.changed()
            tryCompare(pc, "totalSharingTime", "")
            compare(toastSpy.count, 1)
            compare(toastSpy.signalArguments[0][0], "shareEnded")
            verify(toastSpy.signalArguments[0][1].indexOf("Total sharing time <font color=\"#5d80ed\">00:05:07</font>.") >= 0)

            toastSpy.clear()
            verify(ToastCenter.showToastOnce("mainpage-test-key", "first"))
            verify(!ToastCenter.showToastOnce("mainpage-test-key", "second"))
            verify(ToastCenter.showToastOnce("mainpage-test-other", "other key"))
            compare(toastSpy.count, 2)
        }

        function test_saved_codes_pick_remove_and_refresh_next() {
            store.codes = ["11112222", "33334444", "55556666", "7777888", "99990000", "12121212"]
            typeInto(passwordField(), "1234")
            verify(!page.nextButton.buttonEnabled)
            page.codeInputs.showSavedCodes()
            const popup = page.codeInputs.savedCodesPopup
            tryVerify(() => popup.opened)
            compare(popup.height, 4 * 48 + 16)
            compare(popup.codes[0], "12121212") // newest first
            page.codeInputs.pickSavedCode("33334444")
            compare(codeField().text, "3333 4444")
            verify(!popup.opened)
            verify(page.nextButton.buttonEnabled)
            verify(page.codeFromSavedList)
            page.nextButton.press()
            compare(tracker.events[0][2], "select")
            compare(pc.connects[0], ["33334444", "1234"])

            page.codeInputs.showSavedCodes()
            tryVerify(() => popup.opened)
            page.codeInputs.removeSavedCode("99990000")
            verify(store.codes.indexOf("99990000") < 0)
            verify(!popup.opened)

            store.codes = []
            page.codeInputs.showSavedCodes()
            verify(!popup.opened)
        }

        function test_demo_code_opens_demo_mode_without_connecting() {
            typeInto(codeField(), "58213946702")
            typeInto(passwordField(), "4729")
            page.nextButton.press()
            compare(pc.connects.length, 0)
            compare(pc.presentEnds, 1)
            verify(sharing.demoMode)
            compare(sharing.demoState, "selectRole")
            compare(tracker.events.length, 2)
        }

        function sceneRect(item, area) {
            return item.mapToItem(area, 0, 0, item.width, item.height)
        }

        function overlaps(a, b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
        }

        function contains(outer, inner) {
            return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
                && inner.y + inner.height <= outer.y + outer.height
        }

        function test_layout_in_the_window_data() {
            return [
                { tag: "smallest window, text scale 1", width: 640, height: 480, scale: 1, scrolls: false, tallGap: false },
                { tag: "smallest window, text scale 2", width: 640, height: 480, scale: 2, scrolls: true, tallGap: false },
                { tag: "larger window, text scale 1", width: 1024, height: 768, scale: 1, scrolls: false, tallGap: true },
            ]
        }

        // Nothing of the page runs under the maker's logo; at the smallest
        // window it fits without scrolling, errors under both fields included;
        // with large text it scrolls and Next can be reached.
        function test_layout_in_the_window(data) {
            AppStyle.textScale = data.scale
            const area = homeAreaComponent.createObject(root, { width: data.width, height: data.height })
            layoutArea = area
            const shown = pageComponent.createObject(area, {
                presentController: pc, displayCodeStore: store, eventTracker: tracker,
                appLinks: links, viewStateNotifier: views, sharingStateModel: sharing,
            })
            shown.codeInputs.showConnectError("invalidDisplayCode")
            shown.codeInputs.showConnectError("invalidOtp")
            waitForRendering(area)
            const scroller = findChild(shown, "mainPageScroller")
            const view = sceneRect(scroller, area)
            const makerLogo = sceneRect(findChild(area, "wallpaperLogo"), area)
            const column = shown.codeInputs.parent
            // What is seen of the page's column, before and after scrolling.
            const seen = () => {
                const c = sceneRect(column, area)
                const x = Math.max(c.x, view.x), y = Math.max(c.y, view.y)
                return Qt.rect(x, y, Math.min(c.x + c.width, view.x + view.width) - x,
                               Math.min(c.y + c.height, view.y + view.height) - y)
            }
            verify(!overlaps(seen(), makerLogo), JSON.stringify([seen(), makerLogo]))
            compare(scroller.contentHeight > scroller.height, data.scrolls)

            const logoBottom = sceneRect(findChild(shown, "productLogo"), area)
            const quickConnect = sceneRect(shown.deviceListButton, area)
            compare(quickConnect.y - (logoBottom.y + logoBottom.height), data.tallGap ? 95 : 35)

            scroller.contentY = scroller.contentHeight - scroller.height
            waitForRendering(area)
            verify(!overlaps(seen(), makerLogo), JSON.stringify([seen(), makerLogo]))
            verify(contains(view, sceneRect(shown.nextButton, area)))
        }

        function test_device_list_button() {
            page.openDeviceList()
            compare(views.deviceListCalls, 1)
            compare(tracker.events[0][0], "click_device_list")
        }

        function test_app_links() {
            compare(links.listeners, 1)
            compare(tracker.mode, "")
            links.linkReceived("quorvel://connect?quick_connect=12345678@1234@x")
            compare(pc.connects.length, 1)
            compare(pc.connects[0], ["12345678", "1234"])
            compare(tracker.events[0][2], "type")
            // Meanwhile another link: no second connect in parallel.
            links.linkReceived("quorvel://connect?quick_connect=87654321@4321@x")
            compare(pc.connects.length, 1)
            compare(links.ignored.length, 1)
            pc.connectFinished(false)
            links.linkReceived("quorvel://connect?quick_connect=87654321@4321")
            compare(pc.connects.length, 1)
            links.linkReceived("quorvel://connect?quick_connect=87654321@4321@")
            compare(pc.connects.length, 2)
            page.destroy()
            tryCompare(links, "listeners", 0)
        }
    }
}
