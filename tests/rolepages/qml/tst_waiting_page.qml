import QtQuick
import QtTest
import Qt.labs.lottieqt
import Quorvel

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: fakeControllerComponent
        QtObject {
            property bool moderatorMode: false
            property string authorizationCode: "0042"
            property var calls: []
            signal changed()
            function presentEnd(fullReset) { calls.push("presentEnd(" + fullReset + ")") }
        }
    }

    Component {
        id: fakeTrackerComponent
        QtObject {
            property var events: []
            function track(name, category) { events.push(name + "/" + category) }
        }
    }

    Component {
        id: pageComponent
        WaitingPage {
            anchors.fill: parent
            focus: true
        }
    }

    TestCase {
        name: "WaitingPage"
        when: windowShown

        property var pc
        property var tracker
        property var page

        function init() {
            pc = createTemporaryObject(fakeControllerComponent, root)
            tracker = createTemporaryObject(fakeTrackerComponent, root)
        }

        function makePage(moderator) {
            pc.moderatorMode = moderator
            page = createTemporaryObject(pageComponent, root, { presentController: pc, eventTracker: tracker })
            verify(page)
            page.forceActiveFocus()
        }

        function cleanup() {
            if (page)
                page.destroy()
            wait(0)
        }

        function disconnectButton() { return findChild(page, "v3_qa_moderator_disconnect") }

        function test_variants_data() {
            return [
                { tag: "host approval", moderator: false, message: Texts.v3_main_authorize_wait },
                { tag: "moderator", moderator: true, message: Texts.v3_main_moderator_wait },
            ]
        }

        function test_variants(data) {
            makePage(data.moderator)
            compare(findChild(page, "waitingMessage").text, data.message)
            compare(findChild(page, "approvalCodeBox").visible, !data.moderator)
            compare(disconnectButton().visible, data.moderator)
            if (!data.moderator)
                compare(findChild(page, "approvalCode").text, "0042")
            // The page follows the controller while it is shown.
            pc.moderatorMode = !data.moderator
            compare(disconnectButton().visible, !data.moderator)
            compare(findChild(page, "approvalCodeBox").visible, data.moderator)
        }

        function test_disconnect_by_click_and_by_keyboard() {
            makePage(true)
            compare(disconnectButton().semanticLabel, Texts.v3_lbl_moderator_disconnect)
            mouseClick(disconnectButton())
            compare(tracker.events, ["click_disconnect/session"])
            compare(pc.calls, ["presentEnd(true)"])
            verify(disconnectButton().ringVisible)
            keyClick(Qt.Key_Return)
            compare(pc.calls.length, 2)
        }

        // The spinner must be in the keyframe form the player animates: a file
        // it cannot animate loads but shows the same picture on every frame.
        function test_spinner_loops_and_moves() {
            makePage(false)
            const spinner = page.spinner
            tryCompare(spinner, "status", LottieAnimation.Ready)
            compare(spinner.loops, LottieAnimation.Infinite)
            // Only the spinner moves, so whole-page pictures tell the frames apart.
            spinner.gotoAndStop(0)
            spinner.visible = false
            const without = grabImage(page)
            spinner.visible = true
            tryVerify(() => !grabImage(page).equals(without))
            wait(100)
            const first = grabImage(page)
            spinner.gotoAndStop(20)
            tryVerify(() => !grabImage(page).equals(first))
        }
    }
}
