import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// A single-line field with a stadium-shaped border and, when the page sets an
// error text, an error row below it. The length limit is enforced silently.
FocusScope {
    id: root

    property alias text: field.text
    property string hintText
    property string semanticLabel
    property string automationId
    property int maximumLength: -1
    property alias validator: field.validator
    property alias inputMethodHints: field.inputMethodHints
    property alias echoMode: field.echoMode
    property string errorText: ""
    readonly property alias field: field

    signal changed(string text)
    signal submitted(string text)
    signal tapped()

    function setErrorText(text) {
        errorText = text || ""
    }

    objectName: automationId
    implicitWidth: 300
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.EditableText
    Accessible.name: semanticLabel

    Column {
        id: column
        width: parent.width
        spacing: 4

        TextField {
            id: field
            width: parent.width
            focus: true
            activeFocusOnTab: true
            maximumLength: root.maximumLength >= 0 ? root.maximumLength : 32767
            placeholderText: root.hintText
            placeholderTextColor: AppStyle.secondaryText
            color: AppStyle.bodyText
            font.family: AppStyle.fontFamily
            font.pixelSize: AppStyle.scaled(14)
            leftPadding: 16
            rightPadding: 16
            topPadding: 12
            bottomPadding: 12
            Accessible.ignored: true
            onTextEdited: root.changed(text)
            onAccepted: root.submitted(text)

            background: Rectangle {
                objectName: "fieldBorder"
                implicitHeight: 48
                radius: height / 2
                color: "white"
                border.width: 2
                border.color: root.errorText !== "" ? AppStyle.error
                    : !field.enabled ? AppStyle.disabledBackground
                    : field.activeFocus ? AppStyle.focusedFieldBorder
                    : AppStyle.fieldBorder
            }

            TapHandler {
                onTapped: root.tapped()
            }
        }

        Row {
            objectName: "errorRow"
            visible: root.errorText !== ""
            spacing: 4

            Image {
                width: 16
                height: 16
                sourceSize: Qt.size(32, 32)
                source: "qrc:/assets/images/v3_ic_display_code_error.svg"
                Accessible.ignored: true
            }

            AppText {
                width: Math.min(implicitWidth, 250)
                text: root.errorText
                pixelSize: 12
                color: AppStyle.error
            }
        }
    }
}
