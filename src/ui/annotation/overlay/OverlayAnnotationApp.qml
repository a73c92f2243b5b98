import QtQuick
import QtQuick.Window
import Quorvel

// The overlay annotation window: "Annotation App", US English only, whose
// only page is the overlay canvas. Frameless, on top and transparent; the
// start-up sizes and shows it.
Window {
    id: app
    objectName: "overlayAnnotationApp"
    title: "Annotation App"
    color: "transparent"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    visible: false

    OverlayAnnotationCanvas {
        anchors.fill: parent
    }
}
