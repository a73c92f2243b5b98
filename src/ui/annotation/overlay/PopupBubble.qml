import QtQuick
import Quorvel

// A pop-up bubble: its content over a BubblePainter of the content's size
// (a rounded box with a pointer at the middle of its bottom edge).
Item {
    id: root

    default property alias content: contentBox.data

    implicitWidth: contentBox.childrenRect.width
    implicitHeight: contentBox.childrenRect.height
    width: implicitWidth
    height: implicitHeight

    BubblePainter {
        objectName: "bubblePainter"
        anchors.fill: parent
    }

    Item {
        id: contentBox
        anchors.fill: parent
    }

    // Taps on the bubble itself do not reach the drawing surface below it.
    MouseArea {
        anchors.fill: parent
        z: -1
    }
}
