import QtQuick
import Quorvel

// What the presentation controller reports once, shown over whatever page is
// up: a status dialog for each notice (session full, screen full, moderator
// gone, joined before the moderator, remote screen busy) and the total
// sharing time as a toast when sharing ends, the remote-screen toasts, and
// the control channel's failed reconnect. It lives as long as the home
// route, so a notice that arrives while another page is shown is not lost.
// Dialogs of different kinds stack, the newest on top; a notice of a kind
// whose dialog is open is shown again once that dialog closes. The dialogs
// close with the others when a presentation ends and the app returns home;
// notices reported in the same turn of the event loop show after that turn,
// so a notice that comes with the end (a refused join) outlives the way home.
Item {
    id: notices

    // The app-wide objects; tests put fakes in their place.
    property var presentController: PresentController
    property var toasts: ToastCenter
    property var announcer: Announcer

    // The status dialogs shown now, oldest first.
    property var statusDialogs: []
    // Kinds whose dialog is open, and kinds to show again when it closes.
    property var openKinds: ({})
    property var pendingKinds: ({})
    // Kinds reported in this turn of the event loop, in their order.
    property var queuedKinds: []

    readonly property var dialogTexts: ({
        "sessionFull": [Texts.v3_present_session_full, Texts.v3_present_session_full_description,
                        Texts.v3_present_session_full_action],
        "screenFull": [Texts.v3_present_screen_full, Texts.v3_present_screen_full_description,
                       Texts.v3_present_screen_full_action],
        "moderatorExited": [Texts.v3_present_moderator_exited, Texts.v3_present_moderator_exited_description,
                            Texts.v3_present_moderator_exited_action],
        "moderatorOn": [Texts.v3_present_joined_before_moderator_on,
                        Texts.v3_present_joined_before_moderator_on_description,
                        Texts.v3_present_joined_before_moderator_on_action],
        "remoteScreenBusy": [Texts.v3_receiver_remote_screen_busy_title,
                             Texts.v3_receiver_remote_screen_busy_description,
                             Texts.v3_receiver_remote_screen_busy_action],
    })

    function isOpen(kind) { return openKinds[kind] === true }

    function showStatusDialog(kind) {
        const texts = dialogTexts[kind]
        if (texts === undefined)
            return
        if (isOpen(kind)) {
            pendingKinds[kind] = true
            return
        }
        openKinds[kind] = true
        const dialog = statusDialogComponent.createObject(notices, {
            "objectName": "statusDialog_" + kind,
            "titleText": texts[0],
            "descriptionText": texts[1],
            "buttonText": texts[2],
        })
        dialog.closed.connect(() => {
            if (!notices)
                return // going away with the home page
            notices.statusDialogs = notices.statusDialogs.filter(d => d !== dialog)
            delete notices.openKinds[kind]
            dialog.destroy()
            if (notices.pendingKinds[kind] === true) {
                delete notices.pendingKinds[kind]
                Qt.callLater(notices.showStatusDialog, kind)
            }
        })
        statusDialogs = statusDialogs.concat([dialog])
        dialog.open()
    }

    function queueStatusDialog(kind) {
        queuedKinds = queuedKinds.concat([kind])
        Qt.callLater(notices.showQueuedDialogs)
    }

    function showQueuedDialogs() {
        const kinds = queuedKinds
        queuedKinds = []
        for (const kind of kinds)
            showStatusDialog(kind)
    }

    function showSharingEnded(totalTime) {
        toasts.showShareEndedToast(Texts.v3_present_end_information, totalTime)
        announcer.announce(Texts.fill(Texts.v3_present_end_information, totalTime))
    }

    Component {
        id: statusDialogComponent
        StatusDialog {}
    }

    Connections {
        target: notices.presentController
        ignoreUnknownSignals: true
        function onNotice(kind) { notices.queueStatusDialog(kind) }
        function onSharingEnded(totalTime) { notices.showSharingEnded(totalTime) }
        function onChannelReconnect(state) {
            if (state === "fail")
                notices.toasts.showToastOnce(state, Texts.main_feature_reconnect_fail_toast)
        }
        function onRemoteScreenToast(code) {
            notices.toasts.showTextToast(code === "toast_enable_remote_screen" ? Texts.toast_enable_remote_screen
                                                                                : Texts.remote_screen_connect_error)
        }
    }
}
