import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Quorvel
import QuorvelTest

Item {
    id: root
    width: 800
    height: 600

    // The controller's surface as the page uses it.
    Component {
        id: fakeControllerComponent
        QtObject {
            property var connects: []
            property int presentEnds: 0
            signal connectFinished(bool opened)
            signal connectFailed(string code)
            function connect(code, password) { connects.push([code, password]) }
            function presentEnd(fullReset) { presentEnds++ }
        }
    }

    // The store's surface as the page uses it: the list model of the saved
    // codes (newest first, role "code"), which follows a removal.
    Component {
        id: fakeStoreComponent
        QtObject {
            property ListModel codes: ListModel {}
            function setCodes(newestFirst) {
                codes.clear()
                for (const code of newestFirst)
                    codes.append({ "code": code })
            }
            function has(code) {
                for (let i = 0; i < codes.count; ++i) {
                    if (codes.get(i).code === code)
                        return true
                }
                return false
            }
            function remove(code) {
                for (let i = codes.count - 1; i >= 0; --i) {
                    if (codes.get(i).code === code)
                        codes.remove(i)
                }
                return true
            }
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
            property bool isDemo: false
            property var asked: []
            function startDemoFor(code, password) { asked.push([code, password]); return isDemo }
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
            root.width = 800
            root.height = 600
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
            store.setCodes(["11112222"])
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
            pc.connectFailed(data.error)
            compare((data.onCode ? codeField() : passwordField()).errorText, data.text)
            compare((data.onCode ? passwordField() : codeField()).errorText, "")
            verify(!page.nextButton.busy)
            verify(!page.nextButton.buttonEnabled)
            verify(!page.connectInFlight)
            compare(codeField().text, "1234 5678")
        }

        function test_throttled_toasts() {
            verify(ToastCenter.showToastOnce("mainpage-test-key", "first"))
            verify(!ToastCenter.showToastOnce("mainpage-test-key", "second"))
            verify(ToastCenter.showToastOnce("mainpage-test-other", "other key"))
            compare(toastSpy.count, 2)
        }

        function test_saved_codes_pick_remove_and_refresh_next() {
            store.setCodes(["12121212", "99990000", "7777888", "55556666", "33334444", "11112222"])
            typeInto(passwordField(), "1234")
            verify(!page.nextButton.buttonEnabled)
            page.codeInputs.showSavedCodes()
            const popup = page.codeInputs.savedCodesPopup
            tryVerify(() => popup.opened)
            compare(popup.height, 4 * 48 + 16)
            // The rows in the model's order (the store's: newest first).
            tryVerify(() => findChild(popup, "savedCode_0"))
            compare(findChild(popup, "savedCode_0").code, "12121212")
            compare(findChild(popup, "savedCode_1").code, "99990000")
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
            verify(!store.has("99990000"))
            compare(store.codes.count, 5)
            verify(!popup.opened)

            store.setCodes([])
            page.codeInputs.showSavedCodes()
            verify(!popup.opened)
        }

        // The list opens in the column: the password field moves below it,
        // so a click on that field reaches the field and keeps the typed code.
        function test_saved_codes_leave_the_password_field_its_clicks() {
            store.setCodes(["12121212", "99990000"])
            typeInto(codeField(), "5555")
            page.codeInputs.showSavedCodes()
            const popup = page.codeInputs.savedCodesPopup
            tryVerify(() => popup.opened)
            waitForRendering(page)
            const list = popup.mapToItem(page, 0, 0, popup.width, popup.height)
            const password = passwordField().mapToItem(page, 0, 0, passwordField().width, passwordField().height)
            verify(!overlaps(list, password), JSON.stringify([list, password]))
            mouseClick(passwordField().field)
            verify(passwordField().field.activeFocus)
            compare(codeField().text, "5555")
            verify(!popup.opened)
            verify(!page.codeFromSavedList)
        }

        function test_saved_codes_by_keyboard() {
            store.setCodes(["12121212", "99990000", "7777888"])
            codeField().field.forceActiveFocus()
            const popup = page.codeInputs.savedCodesPopup
            keyClick(Qt.Key_Down)
            verify(popup.opened)
            compare(popup.currentIndex, -1)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(popup.currentIndex, 2)
            keyClick(Qt.Key_Up)
            compare(popup.currentIndex, 1)
            keyClick(Qt.Key_Return)
            compare(codeField().text, "9999 0000")
            verify(!popup.opened)
            verify(codeField().field.activeFocus)
            verify(page.codeFromSavedList)

            // Escape closes without a pick; Enter in the field then moves on
            // to the password as before.
            keyClick(Qt.Key_Down)
            verify(popup.opened)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Escape)
            verify(!popup.opened)
            compare(codeField().text, "9999 0000")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            verify(passwordField().field.activeFocus)

            // Tab to a remove button keeps the list; its key removes the code.
            codeField().field.forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Tab)
            verify(popup.opened)
            verify(popup.activeFocus)
            keyClick(Qt.Key_Space)
            compare(store.codes.count, 2)
            verify(!popup.opened)
        }

        function test_demo_code_opens_demo_mode_without_connecting() {
            sharing.isDemo = true
            typeInto(codeField(), "58213946702")
            typeInto(passwordField(), "4729")
            page.nextButton.press()
            compare(sharing.asked, [["58213946702", "4729"]])
            compare(pc.connects.length, 0)
            compare(pc.presentEnds, 1)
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
                { tag: "smallest window, text scale 1", width: 640, height: 480, scale: 1, logoGap: 35 },
                { tag: "smallest window, text scale 2", width: 640, height: 480, scale: 2, logoGap: 0 },
                { tag: "larger window, text scale 1", width: 1024, height: 768, scale: 1, logoGap: 95 },
                { tag: "larger window, text scale 2", width: 1024, height: 768, scale: 2, logoGap: 95 },
            ]
        }

        // Nothing of the page runs under the maker's logo; it fits without
        // scrolling, errors under both fields included: with large text in the
        // smallest window the gaps close up and the product logo goes. Next,
        // given the focus, is in view. Screenshots, with the saved codes open too, for people to
        // look at.
        function test_layout_in_the_window(data) {
            root.width = data.width
            root.height = data.height
            tryCompare(root.Window.window, "width", data.width)
            AppStyle.textScale = data.scale
            store.setCodes(["12121212", "99990000"])
            // Only the page under test shows in the pictures.
            page.visible = false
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
            compare(scroller.contentHeight > scroller.height, false)

            const logoBottom = sceneRect(findChild(shown, "productLogo"), area)
            const quickConnect = sceneRect(shown.deviceListButton, area)
            compare(quickConnect.y - (logoBottom.y + logoBottom.height), data.logoGap)
            compare(findChild(shown, "productLogo").visible, data.logoGap > 0)

            const shot = (suffix) => {
                const path = TestArtifacts.screenshotPath("main_page_" + data.width + "_scale" + data.scale + suffix)
                if (path !== "")
                    grabImage(area).save(path)
            }
            shot("")
            typeInto(shown.codeInputs.codeField, "12345678")
            typeInto(shown.codeInputs.passwordField, "1234")
            shown.nextButton.forceActiveFocus()
            waitForRendering(area)
            verify(!overlaps(seen(), makerLogo), JSON.stringify([seen(), makerLogo]))
            verify(contains(view, sceneRect(shown.nextButton, area)), JSON.stringify([view, sceneRect(shown.nextButton, area), scroller.contentY]))

            scroller.contentY = 0
            shown.codeInputs.codeField.field.forceActiveFocus()
            shown.codeInputs.showSavedCodes()
            waitForRendering(area)
            shot("_saved_codes")
            const list = sceneRect(shown.codeInputs.savedCodesPopup, area)
            verify(!overlaps(list, sceneRect(shown.codeInputs.passwordField, area)))
            verify(!overlaps(seen(), makerLogo), JSON.stringify([seen(), makerLogo]))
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
