import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Quorvel

Item {
    id: root
    width: 800
    height: 600

    // The discovery's surface as the page uses it.
    Component {
        id: fakeDiscoveryComponent
        QtObject {
            property var devices: []
            property var calls: []
            function startDiscovery() { calls.push("start") }
            function stopDiscovery() { calls.push("stop") }
            function dispose() { calls.push("dispose") }
        }
    }

    Component {
        id: fakeControllerComponent
        QtObject {
            property string connectError: ""
            property bool quickConnecting: false
            property var connects: []
            property var calls: []
            signal connectFailed(string code)
            // As the controller: a new attempt clears the error.
            function quickConnect(device, password) { connects.push([device, password]); connectError = "" }
            function abandonQuickConnect() { calls.push("abandonQuickConnect") }
            function fail(code) { connectError = code; connectFailed(code) }
        }
    }

    Component {
        id: fakeTrackerComponent
        QtObject {
            property var events: []
            property var common: ({})
            function track(name, category, properties) {
                events.push(name + "/" + category + (properties && properties.connectivity ? "/" + properties.connectivity : ""))
            }
            function setCommonProperty(key, value) { common[key] = value }
        }
    }

    Component {
        id: fakeViewsComponent
        QtObject {
            property int idleCalls: 0
            function toIdle() { idleCalls++ }
        }
    }

    Component {
        id: pageComponent
        DeviceListPage {
            anchors.fill: parent
            focus: true
        }
    }

    function device(instance, name, code, ip) {
        return { "instance": instance, "uuid": "svc-" + instance, "name": name, "displayCode": code, "ip": ip, "port": 5100 }
    }

    TestCase {
        name: "DeviceListPage"
        when: windowShown

        property var discovery
        property var pc
        property var tracker
        property var views
        property var page

        function init() {
            AppStyle.textScale = 1.0
            discovery = createTemporaryObject(fakeDiscoveryComponent, root)
            pc = createTemporaryObject(fakeControllerComponent, root)
            tracker = createTemporaryObject(fakeTrackerComponent, root)
            views = createTemporaryObject(fakeViewsComponent, root)
            page = createTemporaryObject(pageComponent, root, {
                discovery: discovery, presentController: pc, eventTracker: tracker, viewStateNotifier: views })
            verify(page)
            page.forceActiveFocus()
            tryCompare(discovery.calls, "length", 1)
        }

        function cleanup() {
            // The page goes before the fakes it calls at its end.
            if (page)
                page.destroy()
            wait(0)
            AppStyle.textScale = 1.0
        }

        function row(i) { return findChild(page, "v3_qa_device_list_item_" + i) }
        function nextEnabled() { return page.nextButton.children[0].children[1].enabled }
        function clickRow(i) {
            const r = row(i)
            verify(r, "row " + i)
            mouseClick(r)
        }
        function otpInput() { return findChild(page.otpDialog.contentItem, "v3_qa_device_list_otp_input") }
        function otpConnect() { return page.otpDialog.field.connectButton }

        function test_opensEmptyThenListsInDiscoveryOrder() {
            compare(discovery.calls, ["start"])
            compare(page.deviceList.count, 0)
            verify(!page.nextButton.buttonEnabled)
            discovery.devices = [device(1, "Room A", "111", "10.0.0.1"), device(2, "<b>Room B</b>", "222", "10.0.0.2")]
            compare(page.deviceList.count, 2)
            waitForRendering(page)
            compare(findChild(row(0), "deviceName").text, "Room A")
            compare(findChild(row(1), "deviceName").text, "<b>Room B</b>")
            compare(findChild(row(1), "deviceName").textFormat, Text.PlainText)
            compare(row(1).semanticLabel, "<b>Room B</b> 222")
        }

        function test_selectionIsByIdentity() {
            discovery.devices = [device(1, "Room A", "111", "10.0.0.1")]
            waitForRendering(page)
            clickRow(0)
            verify(row(0).selected)
            verify(page.nextButton.buttonEnabled)
            // Discovery replaces the entry for the same address.
            discovery.devices = [device(7, "Room A2", "999", "10.0.0.1")]
            waitForRendering(page)
            verify(!row(0).selected)
            verify(page.nextButton.buttonEnabled)
            mouseClick(page.nextButton)
            compare(pc.connects.length, 1)
            compare(pc.connects[0][0].instance, 1)
            compare(pc.connects[0][1], "")
            compare(tracker.common.display_code, "111")
            compare(tracker.events, ["click_quick_connect/session"])
        }

        function test_nextIsBusyWhileConnecting() {
            discovery.devices = [device(1, "Room A", "111", "10.0.0.1")]
            waitForRendering(page)
            clickRow(0)
            pc.quickConnecting = true
            verify(!page.nextButton.buttonEnabled)
            mouseClick(page.nextButton)
            compare(pc.connects.length, 0)
            verify(findChild(page.nextButton, "busySpinner").visible)
            pc.quickConnecting = false
            verify(page.nextButton.buttonEnabled)
        }

        function test_oneTimePasswordFlow() {
            discovery.devices = [device(1, "Room A", "111", "10.0.0.1")]
            waitForRendering(page)
            clickRow(0)
            mouseClick(page.nextButton)
            pc.fail("authenticationRequired")
            tryVerify(function () { return page.otpDialog.opened })
            verify(page.otpDialogOpen)
            compare(page.otpDialog.errorText, "")
            verify(!findChild(page.otpDialog.contentItem, "otpError").visible)
            verify(!otpConnect().children[0].children[1].enabled, "Connect is disabled while empty")

            // Only digits can be typed.
            otpInput().forceActiveFocus()
            keyClick(Qt.Key_1); keyClick(Qt.Key_A); keyClick(Qt.Key_2); keyClick(Qt.Key_Minus); keyClick(Qt.Key_3)
            compare(otpInput().text, "123")
            // Enter does not submit.
            keyClick(Qt.Key_Return)
            compare(pc.connects.length, 1)
            mouseClick(otpConnect())
            compare(pc.connects.length, 2)
            compare(pc.connects[1][0].instance, 1)
            compare(pc.connects[1][1], "123")
            tryVerify(function () { return !page.otpDialog.visible })
            verify(!page.otpDialogOpen)

            // A wrong password: the dialog again, with the error.
            pc.fail("invalidOtp")
            tryVerify(function () { return page.otpDialog.opened })
            compare(page.otpDialog.errorText, Texts.v3_device_list_dialog_invalid_otp)
            verify(findChild(page.otpDialog.contentItem, "otpError").visible)
            compare(otpInput().text, "")
            compare(tracker.events, ["click_quick_connect/session", "enter_pin_code/session/intranet",
                                     "invalid_pin_code/session/intranet"])
            // Closing opens nothing more and resets nothing of the controller's.
            mouseClick(findChild(page.otpDialog.contentItem, "v3_qa_device_list_otp_close"))
            tryVerify(function () { return !page.otpDialog.visible })
            compare(pc.calls, [])
            wait(50)
            verify(!page.otpDialog.visible)
        }

        function test_otherErrorsShowNothing() {
            pc.fail("networkError")
            wait(50)
            verify(!page.otpDialog.visible)
            compare(pc.connectError, "networkError")
        }

        function test_sixteenDigitsAtMost() {
            page.openOtpDialog("")
            tryVerify(function () { return page.otpDialog.opened })
            otpInput().forceActiveFocus()
            for (let i = 0; i < 20; ++i)
                keyClick(Qt.Key_7)
            compare(otpInput().text.length, 16)
        }

        function test_rowHeightFollowsTheTextScale_data() {
            return [ { tag: "normal", scale: 1.0, height: 72 }, { tag: "large", scale: 1.5, height: 108 },
                     { tag: "xlarge", scale: 2.0, height: 187.2 } ]
        }
        function test_rowHeightFollowsTheTextScale(data) {
            AppStyle.textScale = data.scale
            discovery.devices = [device(1, "Room A", "111", "10.0.0.1")]
            waitForRendering(page)
            fuzzyCompare(row(0).height, data.height, 0.001)
        }

        function test_keyboard() {
            discovery.devices = [device(1, "Room A", "111", "10.0.0.1"), device(2, "Room B", "222", "10.0.0.2")]
            waitForRendering(page)
            row(1).children[0].children[0].forceActiveFocus()
            keyClick(Qt.Key_Space)
            verify(row(1).selected)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            verify(row(0).selected)
            page.nextButton.children[0].children[1].forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(pc.connects.length, 1)
            compare(pc.connects[0][0].instance, 1)
        }

        function test_closeAndEnd() {
            mouseClick(findChild(page, "v3_qa_device_list_close"))
            compare(views.idleCalls, 1)
            page.destroy()
            wait(0)
            compare(discovery.calls, ["start", "stop", "dispose"])
            compare(pc.calls, ["abandonQuickConnect"])
        }
    }
}
