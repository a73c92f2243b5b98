import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The one-time password input and its Connect button, in a column at most
// 300 wide that scrolls when the text is large. Only digits can be typed (at
// most 16); Enter does not submit. The password is handed on, never logged.
Flickable {
    id: root

    property string errorText: ""
    readonly property bool hasText: input.text.length > 0
    readonly property alias input: input
    readonly property alias connectButton: connectButton

    signal submit(string password)

    function clear() {
        input.clear()
    }

    function takeFocus() {
        input.forceActiveFocus()
    }

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: AppScrollbar {}

    Column {
        id: column
        width: Math.min(300, root.width - 16)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        Item {
            width: parent.width
            height: inputBox.height + 24

            Rectangle {
                id: inputBox
                objectName: "otpInputBox"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: Math.max(56, input.implicitHeight + 16)
                radius: height / 2
                color: "white"
                border.width: 1
                border.color: root.errorText.length > 0 ? AppStyle.error : "#4C71D2"

                // The halo, 4 pixels around the border.
                Rectangle {
                    z: -1
                    anchors.fill: parent
                    anchors.margins: -4
                    radius: height / 2
                    color: root.errorText.length > 0 ? "#FFD9DF" : "#E9EAF0"
                }

                TextInput {
                    id: input
                    objectName: "v3_qa_device_list_otp_input"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: AppStyle.fontFamily
                    font.pixelSize: AppStyle.scaled(16)
                    color: AppStyle.bodyText
                    clip: true
                    maximumLength: 16
                    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                    inputMethodHints: Qt.ImhDigitsOnly
                    Accessible.role: Accessible.EditableText
                    Accessible.name: Texts.device_list_enter_pin
                    activeFocusOnTab: true
                }

                AppText {
                    objectName: "otpHint"
                    anchors.left: input.left
                    anchors.right: input.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !input.activeFocus && input.text.length === 0
                    text: Texts.device_list_enter_pin
                    pixelSize: 16
                    font.letterSpacing: 0.11
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    color: AppStyle.disabledLabel
                }
            }
        }

        Row {
            objectName: "otpError"
            width: parent.width
            spacing: 4
            visible: root.errorText.length > 0

            Image {
                id: errorIcon
                width: 16
                height: 16
                sourceSize: Qt.size(32, 32)
                source: "qrc:/assets/images/ic_device_list_error.svg"
            }

            AppText {
                objectName: "otpErrorText"
                width: parent.width - errorIcon.width - 4
                text: root.errorText
                pixelSize: 12
                font.letterSpacing: 0.24
                color: AppStyle.error
            }
        }

        Item {
            width: parent.width
            height: connectButton.height + 24

            FocusRingButton {
                id: connectButton
                automationId: "v3_qa_device_list_otp_connect"
                semanticLabel: Texts.v3_device_list_dialog_connect
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: Math.max(48, connectLabel.implicitHeight + 16) + 2 * AppStyle.focusRingWidth

                SoftShadow {
                    anchors.fill: parent
                    radius: height / 2
                    color: root.hasText ? "#7A3C5AAA" : "#52151C32"
                    offsetY: root.hasText ? 16 : 4
                    blur: root.hasText ? 24 : 8
                }

                Button {
                    id: connectControl
                    anchors.fill: parent
                    enabled: root.hasText
                    focusPolicy: Qt.StrongFocus
                    Accessible.ignored: true
                    onClicked: root.submit(input.text)
                    Keys.onReturnPressed: root.submit(input.text)
                    Keys.onEnterPressed: root.submit(input.text)

                    background: Rectangle {
                        radius: height / 2
                        color: connectControl.enabled ? AppStyle.primary : AppStyle.disabledBackground
                    }

                    contentItem: Item {
                        AppText {
                            id: connectLabel
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width)
                            text: Texts.v3_device_list_dialog_connect
                            pixelSize: 16
                            weight: Font.Medium
                            font.letterSpacing: 0.07
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                            color: connectControl.enabled ? "white" : AppStyle.disabledLabel
                        }
                    }
                }
            }
        }
    }
}
