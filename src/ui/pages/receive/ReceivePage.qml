import QtQuick
import Quorvel

// The receiver's screen inside the main window (view states remoteScreen and
// moderatorShare): the video area, a dark frame along the window's edges,
// the control bar, and a light frame over it all. Its stop ends the
// reception: the plain page closes the session and the channel, the page of
// a moderator's invitation stops the remote screen and waits again.
FocusScope {
    id: page

    property bool moderatorInvited: false

    // The app-wide objects; tests put fakes in their place.
    property var presentController: PresentController
    property var eventTracker: EventTracker
    property var videoSink: Media.remoteVideo
    property var remoteInput: Media.remoteInput

    readonly property alias controlBar: controlBar
    readonly property alias remoteScreen: remoteScreen

    objectName: "receivePage"
    focus: true

    function exit() {
        eventTracker.track("click_exit", "session")
        if (moderatorInvited)
            presentController.stopRemoteScreen()
        else
            presentController.closeRemoteScreen()
    }

    // "%s" filled by plain replacement: a name is never read as a pattern.
    function receiveFrom(name) {
        return Texts.v3_main_receive_app_receive_from.split("%s").join(name)
    }

    RemoteScreenPage {
        id: remoteScreen
        anchors.fill: parent
        focus: true
        presentController: page.presentController
        videoSink: page.videoSink
        remoteInput: page.remoteInput
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 6
        border.color: "#2A2A2A"
    }

    ReceiveControlBar {
        id: controlBar
        anchors.fill: parent
        centerX: page.width / 2
        title: page.receiveFrom(page.presentController ? page.presentController.receiverName : "")
        onStop: page.exit()
        // Minimise or expand from the keyboard hides the focused button: the
        // keys go back to the picture.
        onExpandedChanged: {
            if (!remoteScreen.activeFocus)
                remoteScreen.forceActiveFocus(Qt.OtherFocusReason)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 4
        border.color: "#3AC9CC"
    }
}
