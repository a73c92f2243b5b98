import QtQuick
import Quorvel

// The receiver's multicast stream: nothing (an area of 0 by 0) until the
// first video size is known, then a box of the video's shape, centred, that
// shows the picture. A multicast stream has no back channel: no input goes
// anywhere.
Item {
    id: view

    property var sink
    readonly property real aspectRatio: sink ? sink.aspectRatio : 0

    objectName: "multicastTextureView"

    RemoteVideoItem {
        objectName: "multicastTexture"
        anchors.centerIn: parent
        width: view.aspectRatio > 0 ? Math.min(view.width, view.height * view.aspectRatio) : 0
        height: view.aspectRatio > 0 ? width / view.aspectRatio : 0
        sink: view.sink
        input: null
    }
}
