import QtQuick
import QtQuick.Window
import Quorvel

// The annotation window: a frameless, transparent window above the others,
// shown full screen on the shared monitor by the start-up, holding only the
// annotation canvas.
Window {
    id: app

    required property var controller

    title: "Annotation App"
    color: "transparent"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    visible: false

    readonly property alias canvas: canvas

    AnnotationCanvas {
        id: canvas
        anchors.fill: parent
        controller: app.controller
        focus: true
    }
}
