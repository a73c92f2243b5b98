import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel

// "Do you really want to quit?" Exit answers true, Cancel and the close icon
// false. Only these three close it: a click outside and Escape leave it open.
// The way back to the home route closes it too, answering false.
Dialog {
    id: dialog

    // The answer of one showing.
    signal answered(bool exit)

    function answer(exit) {
        dialog.close()
        dialog.answered(exit)
    }

    // Closed by the way back to the home route: the window stays.
    function dismiss() { dialog.answer(false) }

    Component.onCompleted: NavigationService.trackDialog(dialog)

    objectName: "exitDialog"
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    padding: 24
    topPadding: 16

    background: Rectangle {
        color: "white"
        radius: 28
    }

    header: Item {
        implicitHeight: title.implicitHeight + 16 + 8
        implicitWidth: 436 + 48

        FocusRingButton {
            id: closeButton
            automationId: "v3_exit_close"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8

            ToolButton {
                id: closeIcon
                anchors.fill: parent
                implicitWidth: 28
                implicitHeight: 28
                focusPolicy: Qt.StrongFocus
                Accessible.name: Texts.v3_lbl_v3_exit_close
                onClicked: dialog.answer(false)
                Keys.onReturnPressed: dialog.answer(false)
                Keys.onEnterPressed: dialog.answer(false)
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

        AppText {
            id: title
            anchors.top: parent.top
            anchors.topMargin: 16
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 40
            anchors.rightMargin: 40
            text: Texts.v3_exit_title
            pixelSize: 24
            weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
        }
    }

    contentItem: Item {
        implicitWidth: 436
        implicitHeight: 128

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: AppStyle.fieldBorder
        }
    }

    footer: Item {
        implicitHeight: actions.implicitHeight + 24
        implicitWidth: actions.implicitWidth + 48

        RowLayout {
            id: actions
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            spacing: 8

            Item { Layout.fillWidth: true }

            DialogActionButton {
                id: exitButton
                automationId: "v3_qa_exit_action_exit"
                semanticLabel: Texts.v3_lbl_exit_action_exit
                text: Texts.v3_exit_action_exit
                backgroundColor: "transparent"
                labelColor: AppStyle.focusRing
                onPressed: dialog.answer(true)
            }

            DialogActionButton {
                id: cancelButton
                automationId: "v3_qa_exit_action_cancel"
                semanticLabel: Texts.v3_lbl_exit_action_cancel
                text: Texts.v3_exit_action_cancel
                onPressed: dialog.answer(false)
            }
        }
    }

    onOpened: cancelButton.forceActiveFocus()
}
