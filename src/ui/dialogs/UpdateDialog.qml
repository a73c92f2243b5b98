import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel

// The outcome of an update check ("userChoose", "forceUpgrade", "noUpdate",
// "noNetwork" or "notConfigured"), offering or forcing the update. Only its
// own controls close it: a click outside and Escape do nothing, so a forced
// update stays until the user chooses Update. Where no updater is installed a
// forced update cannot be made here: the dialog says what to do and offers
// Exit, so that nobody is held in front of it.
Dialog {
    id: dialog

    property string checkResult: "noUpdate"
    // No updater beside the program (the host sets it when it opens the dialog).
    property bool updaterMissing: false
    readonly property bool offersChoice: checkResult === "userChoose"
    readonly property bool offersUpdate: checkResult === "userChoose" || checkResult === "forceUpgrade"
    readonly property bool offersExit: checkResult === "forceUpgrade" && updaterMissing
    readonly property bool busy: UpdateService.updating

    // Update was chosen; the host runs the updater.
    signal updateChosen()
    // Exit was chosen from a forced update that cannot be made here.
    signal exitChosen()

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
            text: dialog.offersUpdate || dialog.checkResult === "notConfigured"
                  ? Texts.v3_setting_software_update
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
                case "forceUpgrade":
                    return dialog.offersExit ? Texts.v3_setting_software_update_force_no_updater_description
                                             : Texts.v3_setting_software_update_force_description
                case "notConfigured": return Texts.v3_setting_software_update_not_configured_description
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
                id: exitButton
                visible: dialog.offersExit
                enabled: !dialog.busy
                automationId: "v3_qa_setting_software_update_exit_action"
                semanticLabel: Texts.v3_lbl_exit_action_exit
                text: Texts.v3_exit_action_exit
                backgroundColor: "transparent"
                labelColor: AppStyle.focusRing
                onPressed: dialog.exitChosen()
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
