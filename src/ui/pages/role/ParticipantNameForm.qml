import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Quorvel

// The name step's form: icon, title and subtitle for the join intent, the name
// field (at most 20 characters, blank input removed as it is typed), the limit
// note and the submit button. Submit (button or Enter) hands the name, as
// typed, to the controller's setName.
FocusScope {
    id: form

    property var presentController
    property var viewStateNotifier
    property var toastCenter
    // How long a "Field required" note stays.
    property int fieldRequiredMs: 5000

    readonly property bool receiving: presentController && presentController.joinIntent === "remoteScreen"
    readonly property alias nameField: nameField
    readonly property alias actionButton: actionButton
    // Where the "Field required" notes go: the window's overlay layer.
    readonly property Item noteLayer: T.Overlay.overlay

    function onNameChanged(text) {
        const edit = RoleStepRules.nameEdited(text)
        if (edit.cleared) {
            nameField.text = ""
            nameField.field.cursorPosition = 0
        }
        actionButton.setEnabled(edit.buttonEnabled)
    }

    function onNameSubmitted() {
        if (actionButton.buttonEnabled)
            submit()
    }

    function submit() {
        const pc = presentController
        const text = nameField.text
        const state = pc.reconnectState
        switch (RoleStepRules.nameSubmitAction(viewStateNotifier.viewStateName, text,
                                               pc.hasDecodedDisplayCode(), state)) {
        case "fieldRequired":
            showFieldRequiredPopup()
            break
        case "reconnectToast":
            toastCenter.showToastOnce(state, state === "fail" ? Texts.main_feature_reconnect_fail_toast
                                                              : Texts.main_feature_reconnecting_toast)
            break
        case "setName":
            pc.setName(text)
            return
        }
        // The page stays: the button takes presses again.
        actionButton.setBusy(false)
    }

    function showFieldRequiredPopup() {
        return OverlayNotes.showFieldRequired(noteLayer, nameField, Texts.moderator_fill_out, fieldRequiredMs)
    }

    // The height the form has to show itself in; where its parts do not fit
    // at their full size the gaps close up and the icon shrinks, or goes.
    property real availableHeight: 100000
    readonly property real partsHeight: title.height + 8 + subtitle.height + fieldColumn.height
                                        + 12 - AppStyle.focusRingWidth + actionButton.height
    readonly property bool tight: partsHeight + 120 + 24 + 40 > availableHeight
    readonly property real iconHeight: tight ? Math.min(120, availableHeight - partsHeight - 8 - 8) : 120

    implicitWidth: 300 + 2 * AppStyle.focusRingWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width

        Image {
            objectName: "nameStepIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: form.iconHeight >= 40
            height: visible ? form.iconHeight : 0
            width: height * 138 / 120
            sourceSize: Qt.size(276, 240)
            source: form.receiving ? "qrc:/assets/images/v3_ic_select_receive.svg"
                                   : "qrc:/assets/images/v3_ic_select_share.svg"
            Accessible.ignored: true
        }

        Item { width: 1; height: !form.tight ? 24 : form.iconHeight >= 40 ? 8 : 0 }

        AppText {
            id: title
            objectName: "nameStepTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: form.receiving ? Texts.v3_main_receive_app_title : Texts.v3_main_moderator_app_title
            pixelSize: 20
            weight: Font.Bold
            color: "#2A2A2A"
        }

        Item { width: 1; height: 8 }

        AppText {
            id: subtitle
            objectName: "nameStepSubtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: form.receiving ? Texts.v3_main_receive_app_subtitle : Texts.v3_main_moderator_app_subtitle
            pixelSize: 16
            color: "#2A2A2A"
            font.letterSpacing: -0.16
        }

        Item { width: 1; height: form.tight ? 8 : 40 }

        Column {
            id: fieldColumn
            width: 300
            height: Math.max(84, implicitHeight)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10

            AppTextField {
                id: nameField
                width: parent.width
                focus: true
                hintText: Texts.v3_main_moderator_input_hint
                semanticLabel: Texts.v3_lbl_main_moderator_input_hint
                automationId: "v3_qa_main_moderator_input_hint"
                maximumLength: 20
                onChanged: (text) => form.onNameChanged(text)
                onSubmitted: form.onNameSubmitted()
            }

            Row {
                objectName: "nameLimitNote"
                width: parent.width
                spacing: 4

                Image {
                    width: 16
                    height: 16
                    sourceSize: Qt.size(32, 32)
                    source: "qrc:/assets/images/v3_ic_error_black.svg"
                    Accessible.ignored: true
                }

                AppText {
                    width: parent.width - 20
                    text: Texts.v3_main_moderator_input_limit
                    pixelSize: 12
                    color: "#2A2A2A"
                }
            }
        }

        Item { width: 1; height: 12 - AppStyle.focusRingWidth }

        ActionButton {
            id: actionButton
            width: 300 + 2 * AppStyle.focusRingWidth
            anchors.horizontalCenter: parent.horizontalCenter
            text: form.receiving ? Texts.v3_main_receive_app_action : Texts.v3_main_moderator_action
            semanticLabel: form.receiving ? Texts.v3_lbl_main_receive_app_action
                                          : Texts.v3_lbl_main_moderator_action
            automationId: form.receiving ? "v3_qa_main_receive_app_action" : "v3_qa_main_moderator_action"
            onPressed: form.submit()
        }
    }
}
