import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// Cancel and Share of the source dialog: 240 x 48 pills, filled or outlined.
FocusRingButton {
    id: root

    property string text
    property color fillColor: "transparent"
    property color borderColor: "transparent"
    property color labelColor: "white"
    property bool buttonEnabled: true
    readonly property alias button: button

    signal pressed()

    Button {
        id: button
        anchors.fill: parent
        implicitWidth: 240
        implicitHeight: Math.max(48, label.implicitHeight + 16)
        enabled: root.buttonEnabled
        focus: true
        focusPolicy: Qt.StrongFocus
        Accessible.ignored: true
        onClicked: root.pressed()
        Keys.onReturnPressed: root.pressed()
        Keys.onEnterPressed: root.pressed()

        background: Rectangle {
            radius: height / 2
            color: root.fillColor
            border.width: root.borderColor.a > 0 ? 1 : 0
            border.color: root.borderColor
        }

        contentItem: Item {
            AppText {
                id: label
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width)
                text: root.text
                pixelSize: 16
                weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                color: root.labelColor
            }
        }
    }
}
