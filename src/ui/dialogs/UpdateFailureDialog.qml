import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel

// Why an update could not start: the reason's name and its description. A
// click outside, Escape, the close icon and OK close it.
Dialog {
    id: dialog

    property string reason
    property string description: "null"

    objectName: "updateFailureDialog"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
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
            automationId: "v3_qa_setting_software_update_fail_close"
            semanticLabel: Texts.v3_lbl_setting_software_update_fail_close
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            onPressed: dialog.close()
        }

        AppText {
            id: title
            y: closeIcon.y + closeIcon.height
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            text: Texts.v3_setting_software_update
            horizontalAlignment: Text.AlignHCenter
        }
    }

    contentItem: Flickable {
        id: box
        implicitWidth: 436
        implicitHeight: 128
        clip: true
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: AppScrollbar {}

        AppText {
            id: body
            objectName: "updateFailureBody"
            width: box.width
            text: Texts.main_update_error_type + dialog.reason + " \n"
                  + Texts.main_update_error_detail + dialog.description
        }
    }

    footer: Item {
        implicitHeight: okButton.implicitHeight + 24
        implicitWidth: okButton.implicitWidth + 48

        DialogActionButton {
            id: okButton
            anchors.right: parent.right
            anchors.rightMargin: 24
            automationId: "v3_qa_setting_software_update_fail_ok"
            semanticLabel: Texts.v3_lbl_setting_software_update_fail_ok
            text: Texts.device_list_enter_pin_ok
            backgroundColor: "transparent"
            labelColor: AppStyle.focusRing
            onPressed: dialog.close()
        }
    }

    onOpened: okButton.forceActiveFocus()
}
