import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The name page's round back button: a white 48 x 48 circle with a shadow and
// the back arrow.
FocusRingButton {
    id: root

    signal activated()

    Button {
        id: button
        anchors.fill: parent
        implicitWidth: 48
        implicitHeight: 48
        focusPolicy: Qt.StrongFocus
        focus: true
        Accessible.ignored: true
        onClicked: root.activated()
        Keys.onReturnPressed: root.activated()
        Keys.onEnterPressed: root.activated()

        background: Item {
            SoftShadow {
                anchors.fill: parent
                radius: width / 2
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "white"
                border.width: 1
                border.color: "white"
            }
        }

        contentItem: Item {
            Image {
                anchors.centerIn: parent
                width: 24
                height: 24
                sourceSize: Qt.size(48, 48)
                source: "qrc:/assets/images/v3_ic_arrow_back.svg"
                Accessible.ignored: true
            }
        }
    }
}
