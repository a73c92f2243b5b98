import QtQuick
import Quorvel

// The video area of the receive page: the wait text until the session has
// video, then the receiver's screen, fitted without cropping. Pointer and
// key input on an SFU session's picture goes to the receiver; any change of
// the area's size makes the next pointer event measure the picture again.
FocusScope {
    id: area

    property var presentController: PresentController
    property var videoSink: Media.remoteVideo
    property var remoteInput: Media.remoteInput

    readonly property bool hasVideo: presentController ? presentController.remoteScreenHasVideo : false
    readonly property bool multicast: presentController ? presentController.remoteScreenKind === "multicast" : false
    readonly property alias video: videoLoader.item

    objectName: "remoteScreenPage"

    function markStale() {
        if (remoteInput)
            remoteInput.markStale()
    }
    onWidthChanged: markStale()
    onHeightChanged: markStale()

    Rectangle {
        anchors.fill: parent
        color: area.hasVideo ? "black" : "white"
    }

    AppText {
        objectName: "remoteScreenWait"
        visible: !area.hasVideo
        anchors.centerIn: parent
        width: Math.min(implicitWidth, area.width)
        leftPadding: 5
        rightPadding: 5
        horizontalAlignment: Text.AlignHCenter
        text: Texts.remote_screen_wait
        pixelSize: 24
        color: "black"
    }

    Loader {
        id: videoLoader
        anchors.fill: parent
        focus: true
        active: area.hasVideo
        sourceComponent: area.multicast ? multicastView : sfuView
    }

    Component {
        id: sfuView
        RemoteVideoItem {
            objectName: "remoteVideo"
            focus: true
            sink: area.videoSink
            input: area.remoteInput
            Component.onCompleted: forceActiveFocus()
        }
    }

    Component {
        id: multicastView
        MulticastTextureView {
            sink: area.videoSink
        }
    }
}
