import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel

// The outcome of an update check ("userChoose", "forceUpgrade", "noUpdate" or
// "noNetwork"), offering or forcing the update. Only its own controls close
// it: a click outside and Escape do nothing, so a forced update stays until
// the user chooses Update.
Dialog {
    id: dialog

    property string checkResult: "noUpdate"
    readonly property bool offersChoice: checkResult === "userChoose"
    readonly property bool offersUpdate: checkResult === "userChoose" || checkResult === "forceUpgrade"
    readonly property bool busy: UpdateService.updating

    // Update was chosen; the host runs the updater.
    signal updateChosen()

    objectName: "updateDialog"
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
        implicitWidth: 436 + 48
        implicitHeight: title.y + title.implicitHeight + 8

        UpdateCloseIcon {
            id: closeIcon
            visible: dialog.offersChoice
            automationId: "v3_qa_setting_update_close"
            semanticLabel: Texts.v3_lbl_setting_update_close
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            onPressed: dialog.close()
        }

        AppText {
            id: title
            objectName: "updateDialogTitle"
            y: dialog.offersChoice ? closeIcon.y + closeIcon.height : 24
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            text: dialog.offersUpdate ? Texts.v3_setting_software_update
                                      : Texts.v3_setting_software_update_no_available
            pixelSize: 24
            weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
        }
    }

    contentItem: Flickable {
        id: box
        implicitWidth: 436
        implicitHeight: 128
        clip: true
        contentHeight: description.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: AppScrollbar {}

        AppText {
            id: description
            objectName: "updateDialogDescription"
            width: box.width
            pixelSize: 14
            text: {
                switch (dialog.checkResult) {
                case "userChoose": return Texts.v3_setting_software_update_description
                case "forceUpgrade": return Texts.v3_setting_software_update_force_description
                case "noNetwork": return Texts.v3_setting_software_update_no_internet_description
                default: return Texts.v3_setting_software_update_no_available_description
                }
            }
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
                id: laterButton
                visible: dialog.offersChoice
                automationId: "v3_qa_setting_software_update_deny_action"
                semanticLabel: Texts.v3_lbl_setting_software_update_deny_action
                text: Texts.v3_setting_software_update_deny_action
                backgroundColor: "transparent"
                labelColor: AppStyle.focusRing
                onPressed: dialog.close()
            }

            DialogActionButton {
                id: updateButton
                visible: dialog.offersUpdate
                enabled: !dialog.busy
                automationId: "v3_qa_setting_software_update_now_action"
                semanticLabel: Texts.v3_lbl_setting_software_update_now_action
                text: Texts.v3_setting_software_update_positive_action
                onPressed: {
                    if (!dialog.busy)
                        dialog.updateChosen()
                }
            }

            DialogActionButton {
                id: okButton
                visible: !dialog.offersUpdate
                automationId: "v3_qa_setting_software_update_no_available"
                semanticLabel: Texts.v3_lbl_setting_software_update_no_available
                text: Texts.v3_setting_software_update_no_available_action
                backgroundColor: "transparent"
                labelColor: AppStyle.focusRing
                onPressed: dialog.close()
            }
        }
    }

    onOpened: (offersUpdate ? updateButton : okButton).forceActiveFocus()
}
