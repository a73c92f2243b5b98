import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The action button of the app's dialogs: a pill with the given colours inside a
// FocusRingButton that carries its accessible name and automation identifier.
FocusRingButton {
    id: root

    property color backgroundColor: AppStyle.primary
    property color labelColor: "white"
    property string text
    property real labelPixelSize: 14
    readonly property alias button: button

    signal pressed()

    Button {
        id: button
        anchors.fill: parent
        focus: true
        focusPolicy: Qt.StrongFocus
        leftPadding: 20
        rightPadding: 20
        topPadding: 12
        bottomPadding: 12
        Accessible.ignored: true
        onClicked: root.pressed()
        Keys.onReturnPressed: root.pressed()
        Keys.onEnterPressed: root.pressed()

        background: Rectangle {
            radius: height / 2
            color: root.backgroundColor
        }

        contentItem: Text {
            text: root.text
            textFormat: Text.PlainText
            color: root.labelColor
            font.family: AppStyle.fontFamily
            font.pixelSize: AppStyle.scaled(root.labelPixelSize)
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
