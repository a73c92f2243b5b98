import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The face of a role choice: a white 300 x 300 card with a soft shadow, the
// icon and the title, pressed and hovered shades; the whole card is one button.
// Enter and a click activate it (Space through the button's own click).
Button {
    id: root

    property string title
    property string iconSource

    signal activated()

    // The least height that shows the title whole beside a small icon.
    readonly property real minimumHeight: 2 * 12 + 48 + 16 + label.implicitHeight

    implicitWidth: 300
    implicitHeight: 300
    Accessible.ignored: true
    onClicked: root.activated()
    Keys.onReturnPressed: root.activated()
    Keys.onEnterPressed: root.activated()

    background: Item {
        SoftShadow {
            anchors.fill: parent
            radius: 24
            color: "#52151C32"
        }
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: root.down ? "#EEF0F6" : root.hovered ? "#F7F8FB" : "white"
            border.width: 1
            border.color: "#D3D6E1"
        }
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 16

            // A short card draws the icon smaller.
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                height: Math.max(48, Math.min(120, root.height - 2 * 12 - 16 - label.implicitHeight))
                width: height * 138 / 120
                sourceSize: Qt.size(276, 240)
                source: root.iconSource
                Accessible.ignored: true
            }

            AppText {
                id: label
                width: parent.width - 24
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                text: root.title
                pixelSize: 20
                weight: Font.Bold
                color: "#2A2A2A"
            }
        }
    }
}
