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
    // A key pressed in the field, before the field handles it.
    signal keyPressed(var event)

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
            // The page may take a key first by accepting it.
            Keys.onPressed: (event) => {
                event.accepted = false
                root.keyPressed(event)
            }
            maximumLength: root.maximumLength >= 0 ? root.maximumLength : 32767
            // The hint is drawn by the Text below, which shrinks it to fit.
            placeholderText: ""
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

            // The hint where the style draws its placeholder, shown while the
            // field is empty; a hint too long for the field at a large text size
            // is drawn smaller rather than cut off.
            Text {
                objectName: "fieldHint"
                x: field.leftPadding
                y: field.topPadding
                width: field.width - field.leftPadding - field.rightPadding
                height: field.height - field.topPadding - field.bottomPadding
                visible: !field.length && !field.preeditText
                text: root.hintText
                textFormat: Text.PlainText
                color: AppStyle.secondaryText
                font.family: AppStyle.fontFamily
                font.pixelSize: hintMetrics.advanceWidth <= width ? hintMetrics.font.pixelSize
                    : Math.max(8, Math.floor(hintMetrics.font.pixelSize * width / hintMetrics.advanceWidth))
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                Accessible.ignored: true

                TextMetrics {
                    id: hintMetrics
                    font.family: AppStyle.fontFamily
                    font.pixelSize: AppStyle.scaled(14)
                    text: root.hintText
                }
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
