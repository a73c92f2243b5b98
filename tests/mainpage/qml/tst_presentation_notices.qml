import QtQuick
import QtTest
import Quorvel

// The controller's one-shot reports become dialogs and toasts over whatever
// page is shown.
Item {
    id: root
    width: 800
    height: 600

    Component {
        id: fakeControllerComponent
        QtObject {
            signal notice(string kind)
            signal sharingEnded(string totalTime)
            signal channelReconnect(string state)
        }
    }

    Component {
        id: fakeAnnouncerComponent
        QtObject {
            property var said: []
            function announce(text) { said.push(text) }
        }
    }

    Component {
        id: noticesComponent
        PresentationNotices { anchors.fill: parent }
    }

    SignalSpy {
        id: toastSpy
        target: ToastCenter
        signalName: "toastRequested"
    }

    TestCase {
        name: "PresentationNotices"
        when: windowShown

        property var pc
        property var announcer
        property var notices

        function init() {
            pc = createTemporaryObject(fakeControllerComponent, root)
            announcer = createTemporaryObject(fakeAnnouncerComponent, root)
            notices = createTemporaryObject(noticesComponent, root, { presentController: pc, announcer: announcer })
            toastSpy.clear()
        }

        function cleanup() {
            if (notices)
                notices.destroy()
            wait(0)
        }

        function openDialogs() {
            return notices.statusDialogs.filter(d => d.opened).map(d => d.objectName)
        }

        function findDialog(kind) {
            const found = notices.statusDialogs.filter(d => d.objectName === "statusDialog_" + kind)
            return found.length > 0 ? found[0] : null
        }

        function test_each_kind_has_its_texts_data() {
            return [
                { tag: "sessionFull", title: Texts.v3_present_session_full },
                { tag: "screenFull", title: Texts.v3_present_screen_full },
                { tag: "moderatorExited", title: Texts.v3_present_moderator_exited },
                { tag: "moderatorOn", title: Texts.v3_present_joined_before_moderator_on },
                { tag: "remoteScreenBusy", title: Texts.v3_receiver_remote_screen_busy_title },
            ]
        }

        function test_each_kind_has_its_texts(data) {
            pc.notice(data.tag)
            tryVerify(() => findDialog(data.tag) !== null)
            const dialog = findDialog(data.tag)
            tryVerify(() => dialog.opened)
            compare(dialog.titleText, data.title)
            dialog.close()
            tryVerify(() => findDialog(data.tag) === null)
        }

        function test_two_kinds_stack_the_newest_on_top() {
            pc.notice("sessionFull")
            pc.notice("remoteScreenBusy")
            tryVerify(() => findDialog("remoteScreenBusy") !== null && findDialog("remoteScreenBusy").opened)
            const session = findDialog("sessionFull")
            const busy = findDialog("remoteScreenBusy")
            verify(session.opened)
            const layer = busy.contentItem.parent.parent
            const order = Array.from(layer.children)
            verify(order.indexOf(busy.contentItem.parent) > order.indexOf(session.contentItem.parent))

            busy.close()
            tryVerify(() => findDialog("remoteScreenBusy") === null)
            session.close()
            tryVerify(() => openDialogs().length === 0)
        }

        function test_a_kind_reported_while_its_dialog_is_open_follows_it() {
            pc.notice("moderatorExited")
            tryVerify(() => findDialog("moderatorExited") !== null)
            const first = findDialog("moderatorExited")
            tryVerify(() => first.opened)
            pc.notice("moderatorExited")
            wait(0)
            compare(notices.statusDialogs.length, 1)
            first.close()
            tryVerify(() => findDialog("moderatorExited") !== null && findDialog("moderatorExited") !== first
                      && findDialog("moderatorExited").opened)
            pc.notice("no-such-kind")
            compare(notices.statusDialogs.length, 1)
        }

        function test_the_way_home_closes_them_but_not_a_notice_that_came_with_it() {
            pc.notice("screenFull")
            tryVerify(() => findDialog("screenFull") !== null && findDialog("screenFull").opened)
            // A refused join: the notice, then the end of the presentation
            // and the way home, in one turn of the event loop.
            pc.notice("sessionFull")
            NavigationService.dismissDialogs()
            tryVerify(() => findDialog("screenFull") === null)
            tryVerify(() => findDialog("sessionFull") !== null && findDialog("sessionFull").opened)
            compare(openDialogs(), ["statusDialog_sessionFull"])
            findDialog("sessionFull").close()
            tryVerify(() => openDialogs().length === 0)
        }

        function test_sharing_end_is_a_toast_and_an_announcement() {
            pc.sharingEnded("00:05:07")
            compare(toastSpy.count, 1)
            compare(toastSpy.signalArguments[0][0], "shareEnded")
            verify(toastSpy.signalArguments[0][1].indexOf("Total sharing time <font color=\"#5d80ed\">00:05:07</font>.") >= 0)
            compare(announcer.said.length, 1)
            verify(announcer.said[0].indexOf("00:05:07") >= 0)
        }

        function test_a_failed_reconnect_is_the_control_reconnect_fail_toast() {
            pc.channelReconnect("fail")
            compare(toastSpy.count, 1)
            compare(toastSpy.signalArguments[0][1], Texts.main_feature_reconnect_fail_toast)
            pc.channelReconnect("reconnecting")
            compare(toastSpy.count, 1)
        }
    }
}
