import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// Asks for the receiver's one-time password: a modal dialog that a tap
// outside does not close, with a title, a close icon and the password field.
Popup {
    id: dialog

    property string title: Texts.v3_device_list_dialog_title
    property string errorText: ""
    readonly property alias field: field

    signal submit(string password)
    signal closeRequested()

    objectName: "v3_qa_device_list_otp_dialog"
    modal: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(504 + 2 * 24, (parent ? parent.width : 552) - 16)
    height: Math.min(296 + 2 * 24, (parent ? parent.height : 344) - 16)
    padding: 24

    onOpened: {
        field.clear()
        field.takeFocus()
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 }
    }

    background: Item {
        SoftShadow {
            anchors.fill: parent
            radius: 24
            color: "#52151C32"
        }
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "white"
        }
    }

    contentItem: Item {
        Item {
            id: header
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: Math.max(closeButton.height, titleText.implicitHeight)

            AppText {
                id: titleText
                objectName: "otpDialogTitle"
                anchors.left: parent.left
                anchors.right: closeButton.left
                anchors.leftMargin: closeButton.width
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                pixelSize: 16
                weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
            }

            FocusRingButton {
                id: closeButton
                automationId: "v3_qa_device_list_otp_close"
                semanticLabel: Texts.v3_lbl_device_list_close
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter

                ToolButton {
                    anchors.fill: parent
                    implicitWidth: 28
                    implicitHeight: 28
                    focusPolicy: Qt.StrongFocus
                    Accessible.ignored: true
                    onClicked: dialog.closeRequested()
                    Keys.onReturnPressed: dialog.closeRequested()
                    Keys.onEnterPressed: dialog.closeRequested()
                    background: Item {}
                    contentItem: Item {
                        Image {
                            anchors.centerIn: parent
                            width: 14
                            height: 14
                            sourceSize: Qt.size(28, 28)
                            source: "qrc:/assets/images/ic_close.svg"
                        }
                    }
                }
            }
        }

        OneTimePasswordField {
            id: field
            anchors.top: header.bottom
            anchors.topMargin: 20
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            errorText: dialog.errorText
            onSubmit: function (password) { dialog.submit(password) }
        }
    }
}
