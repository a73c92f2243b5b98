import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Quorvel

// The frame of the debug page: a grey panel at the bottom-left of the window
// (20 from the left, 140 from the bottom) that a press outside does not
// close; its back arrow does.
Popup {
    id: panel

    readonly property Item page: loader.item

    objectName: "debugPanel"
    parent: T.Overlay.overlay
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    readonly property bool wide: parent && parent.width > parent.height
    width: parent ? Math.max(240, parent.width * (wide ? 0.25 : 0.45)) : 300
    height: parent ? Math.min(parent.height - 150, Math.max(280, parent.height * (wide ? 0.6 : 0.35))) : 300
    x: 20
    y: parent ? Math.max(10, parent.height - height - 140) : 10


    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }

    background: Rectangle {
        color: "#4E4E4E"
        radius: 15
    }

    onOpened: DebugSwitchPageState.openPage()
    onClosed: DebugSwitchPageState.pageClosed()

    contentItem: Item {
        Item {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.topMargin: 5
            height: Math.max(36, parent.height / 8 - 10)

            PanelBackButton {
                id: back
                objectName: "debugBack"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                transformOrigin: Item.Left
                scale: Math.min(1.2, parent.height / 40)
                onPressed: panel.close()
            }
            Text {
                anchors.left: back.right
                anchors.leftMargin: 4 + back.width * (back.scale - 1)
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "Debug Switch"
                color: "white"
                font.family: AppStyle.fontFamily
                font.weight: Font.Bold
                font.pixelSize: 20
                fontSizeMode: Text.Fit
                minimumPixelSize: 8
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignLeft
            }
        }

        Loader {
            id: loader
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.topMargin: 10
            anchors.bottomMargin: 5
            active: panel.visible
            sourceComponent: DebugSwitchPage {}
        }
    }
}
