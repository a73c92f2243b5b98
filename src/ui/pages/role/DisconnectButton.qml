import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The moderator wait page's 240 x 50 white pill with the "Disconnect" label.
FocusRingButton {
    id: root

    property string text

    signal activated()

    Button {
        id: button
        anchors.fill: parent
        implicitWidth: 240
        implicitHeight: Math.max(50, label.implicitHeight + 16)
        focusPolicy: Qt.StrongFocus
        focus: true
        Accessible.ignored: true
        onClicked: root.activated()
        Keys.onReturnPressed: root.activated()
        Keys.onEnterPressed: root.activated()

        background: Item {
            SoftShadow {
                anchors.fill: parent
                radius: height / 2
                color: Qt.rgba(0x3C / 255, 0x5A / 255, 0xAA / 255, 0.2)
            }
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: button.down ? "#EEF0F6" : "white"
                border.width: 1
                border.color: "#3C5AAA"
            }
        }

        contentItem: Item {
            AppText {
                id: label
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width)
                horizontalAlignment: Text.AlignHCenter
                text: root.text
                pixelSize: 16
                color: "#3C5AAA"
            }
        }
    }
}
