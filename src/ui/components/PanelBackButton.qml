import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The back arrow of a panel. A press first gives up the focus, then reports;
// Enter and Select report as well.
FocusScope {
    id: root

    signal pressed()

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
            root.pressed()
            event.accepted = true
        }
    }

    ToolButton {
        id: button
        focus: true
        focusPolicy: Qt.StrongFocus
        implicitWidth: 40
        implicitHeight: 40
        onClicked: {
            button.focus = false
            root.pressed()
        }

        background: Rectangle {
            radius: 20
            color: button.visualFocus || button.activeFocus ? "#9E9E9E" : "transparent"
            opacity: button.visualFocus || button.activeFocus ? 0.5 : 1
        }

        contentItem: Image {
            source: "qrc:/assets/images/ic_arrow_back.svg"
            sourceSize: Qt.size(48, 48)
            fillMode: Image.PreserveAspectFit
            mirror: Qt.application.layoutDirection === Qt.RightToLeft
        }
    }
}
