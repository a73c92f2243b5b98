import QtQuick
import QtTest
import Quorvel

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: fakeControllerComponent
        QtObject {
            property bool moderatorMode: false
            property bool authorizationRequired: false
            property string reconnectState: "idle"
            property string joinIntent: "present"
            property int joins: 0
            signal changed()
            function joinWithGeneratedName() { joins++ }
        }
    }

    Component {
        id: fakeViewsComponent
        QtObject {
            property var calls: []
            function toModeratorName() { calls.push("moderatorName") }
            function toAuthorizeWait() { calls.push("authorizeWait") }
        }
    }

    Component {
        id: fakeTrackerComponent
        QtObject {
            property var events: []
            property string mode: "unset"
            function track(name, category) { events.push(name + "/" + category) }
            function setMode(m) { mode = m }
        }
    }

    Component {
        id: fakeToastsComponent
        QtObject {
            property var shown: []
            function showToastOnce(key, text) { shown.push([key, text]); return true }
        }
    }

    Component {
        id: pageComponent
        RoleSelectionPage {
            anchors.fill: parent
            focus: true
        }
    }

    TestCase {
        name: "RoleSelectionPage"
        when: windowShown

        property var pc
        property var views
        property var tracker
        property var toasts
        property var page

        function init() {
            pc = createTemporaryObject(fakeControllerComponent, root)
            views = createTemporaryObject(fakeViewsComponent, root)
            tracker = createTemporaryObject(fakeTrackerComponent, root)
            toasts = createTemporaryObject(fakeToastsComponent, root)
            page = createTemporaryObject(pageComponent, root, {
                presentController: pc, viewStateNotifier: views, eventTracker: tracker, toastCenter: toasts,
            })
            verify(page)
            page.forceActiveFocus()
        }

        function cleanup() {
            if (page)
                page.destroy()
            wait(0)
        }

        function test_choice_data() {
            const fail = Texts.main_feature_reconnect_fail_toast
            const reconnecting = Texts.main_feature_reconnecting_toast
            return [
                { tag: "share, moderator, reconnecting: name step, no toast", tile: "share", moderator: true,
                  reconnect: "reconnecting", auth: true, views: ["moderatorName"], joins: 0, toast: null },
                { tag: "share, reconnecting", tile: "share", moderator: false, reconnect: "reconnecting",
                  auth: false, views: [], joins: 0, toast: ["reconnecting", reconnecting] },
                { tag: "share, reconnect failed", tile: "share", moderator: false, reconnect: "fail",
                  auth: true, views: [], joins: 0, toast: ["fail", fail] },
                { tag: "share, plain: join, page stays", tile: "share", moderator: false, reconnect: "idle",
                  auth: false, views: [], joins: 1, toast: null },
                { tag: "share after a reconnect: join", tile: "share", moderator: false, reconnect: "success",
                  auth: false, views: [], joins: 1, toast: null },
                { tag: "share, host approval: join then wait", tile: "share", moderator: false,
                  reconnect: "idle", auth: true, views: ["authorizeWait"], joins: 1, toast: null },
                { tag: "receive, reconnect failed", tile: "receive", moderator: true, reconnect: "fail",
                  auth: false, views: [], joins: 0, toast: ["fail", fail] },
                { tag: "receive, moderator", tile: "receive", moderator: true, reconnect: "idle",
                  auth: false, views: ["moderatorName"], joins: 0, toast: null },
                { tag: "receive, plain", tile: "receive", moderator: false, reconnect: "success",
                  auth: true, views: ["moderatorName"], joins: 0, toast: null },
            ]
        }

        function test_choice(data) {
            pc.moderatorMode = data.moderator
            pc.reconnectState = data.reconnect
            pc.authorizationRequired = data.auth
            pc.joinIntent = data.tile === "share" ? "remoteScreen" : "present"
            mouseClick(data.tile === "share" ? page.shareTile : page.receiveTile)

            // Mode, event and intent are set whatever follows.
            const share = data.tile === "share"
            compare(tracker.mode, share ? "webrtc" : "cast_to_device")
            compare(tracker.events, [share ? "click_share/session" : "click_receive/session"])
            compare(pc.joinIntent, share ? "present" : "remoteScreen")
            compare(views.calls, data.views)
            compare(pc.joins, data.joins)
            compare(toasts.shown.length, data.toast ? 1 : 0)
            if (data.toast)
                compare(toasts.shown[0], data.toast)
        }

        function test_tiles_from_the_keyboard() {
            verify(page.shareTile.ringVisible)
            verify(!page.receiveTile.ringVisible)
            keyClick(Qt.Key_Tab)
            verify(page.receiveTile.ringVisible)
            verify(!page.shareTile.ringVisible)
            keyClick(Qt.Key_Return)
            compare(views.calls, ["moderatorName"])
            keyClick(Qt.Key_Backtab)
            verify(page.shareTile.ringVisible)
            keyClick(Qt.Key_Space)
            compare(pc.joins, 1)
            compare(page.shareTile.objectName, "v3_qa_select_role_share")
            compare(page.receiveTile.objectName, "v3_qa_select_role_receive")
        }
    }
}
