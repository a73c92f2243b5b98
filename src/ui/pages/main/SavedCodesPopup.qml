import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The saved display codes under the code field, newest first; four rows show
// and more scroll. A press outside the field and the list closes it.
Popup {
    id: popup

    property var codes: []

    signal picked(string code)
    signal removed(string code)

    objectName: "savedCodesPopup"
    x: 0
    y: 55
    width: 300
    height: Math.min(codes.length, 4) * 48 + 16
    padding: 8
    modal: false
    focus: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    background: Item {}

    contentItem: Rectangle {
        radius: 8
        color: "white"
        border.width: 1
        border.color: AppStyle.dialogShadow

        ListView {
            id: list
            objectName: "savedCodesList"
            anchors.fill: parent
            clip: true
            model: popup.codes
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: AppScrollbar {}

            delegate: Rectangle {
                id: row
                required property string modelData
                required property int index
                objectName: "savedCode_" + index
                width: ListView.view.width
                height: 48
                radius: 8
                color: rowArea.containsMouse ? AppStyle.scaffoldBackground : "white"

                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: popup.picked(row.modelData)
                }

                AppText {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: removeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: CodeInputRules.group(row.modelData)
                    pixelSize: 16
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }

                FocusRingButton {
                    id: removeButton
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    automationId: "v3_qa_main_display_code_remove"
                    semanticLabel: Texts.v3_lbl_main_display_code_remove

                    Button {
                        anchors.fill: parent
                        implicitWidth: 36
                        implicitHeight: 36
                        focusPolicy: Qt.StrongFocus
                        focus: true
                        Accessible.ignored: true
                        flat: true
                        text: "\u00D7"
                        font.pixelSize: 22
                        onClicked: popup.removed(row.modelData)
                    }
                }
            }
        }
    }
}
