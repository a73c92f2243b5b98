import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The "close" icon of the update dialogs, top right of their header.
FocusRingButton {
    id: root

    signal pressed()

    ToolButton {
        anchors.fill: parent
        implicitWidth: 28
        implicitHeight: 28
        focusPolicy: Qt.StrongFocus
        Accessible.ignored: true
        onClicked: root.pressed()
        Keys.onReturnPressed: root.pressed()
        Keys.onEnterPressed: root.pressed()
        background: Item {}
        contentItem: Item {
            Image {
                anchors.centerIn: parent
                width: 12
                height: 12
                sourceSize: Qt.size(24, 24)
                source: "qrc:/assets/images/ic_close.svg"
            }
        }
    }
}
