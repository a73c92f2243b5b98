import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The display-code and password fields of the main page. Every accepted edit
// sends a report {isValid, fromSavedList, displayCode, password}; Enter in the
// password field submits. A tap on the code field, or Down in it, offers the
// saved codes.
Column {
    id: root

    property var displayCodeStore: DisplayCodeStore
    property var announcer: Announcer
    property bool codePickedFromList: false
    readonly property bool savedCodesOpen: savedCodes.opened
    readonly property alias codeField: codeField
    readonly property alias passwordField: passwordField
    readonly property alias savedCodesPopup: savedCodes
    property string lastCodeText: ""

    signal report(var report)
    signal submit(string password)

    width: 300
    spacing: 0

    function showConnectError(error) {
        const onCode = {
            "instanceNotFound": Texts.v3_main_instance_not_found_or_offline,
            "rateLimitExceeded": Texts.v3_main_connect_rate_limited,
            "networkError": Texts.v3_main_connect_network_error,
            "invalidDisplayCode": Texts.v3_main_display_code_invalid,
        }
        const onPassword = {
            "invalidOtp": Texts.v3_main_password_invalid,
            "unknownError": Texts.v3_main_connect_unknown_error,
            "authenticationRequired": Texts.v3_main_password_invalid,
        }
        const onCodeField = onCode[error] !== undefined
        const text = onCodeField ? onCode[error]
                                 : onPassword[error] !== undefined ? onPassword[error]
                                                                    : Texts.v3_main_connect_unknown_error
        if (onCodeField)
            codeField.setErrorText(text)
        else
            passwordField.setErrorText(text)
        announcer.announce(text)
    }

    function sendReport(isValid, fromSavedList) {
        root.report({
            "isValid": isValid,
            "fromSavedList": fromSavedList,
            "displayCode": isValid || CodeInputRules.codeAccepted(codeField.text)
                           ? CodeInputRules.stripSpaces(codeField.text) : "",
            "password": passwordField.text,
        })
    }

    function onCodeEdited() {
        const edited = codeField.text.replace(/[\r\n]/g, "")
        const formatted = CodeInputRules.format(lastCodeText, edited, codeField.field.cursorPosition,
                                                codeField.field.inputMethodComposing)
        if (formatted.text !== codeField.text)
            codeField.text = formatted.text
        codeField.field.cursorPosition = formatted.caret
        lastCodeText = codeField.text
        onDisplayCodeChanged(codeField.text)
    }

    function onDisplayCodeChanged(text) {
        if (!CodeInputRules.codeAccepted(text)) {
            codeField.setErrorText(Texts.v3_main_display_code_error)
            savedCodes.close()
            root.report({ "isValid": false, "fromSavedList": false, "displayCode": "", "password": "" })
            return
        }
        codePickedFromList = false
        codeField.setErrorText("")
        sendReport(CodeInputRules.valid(text, passwordField.text), false)
    }

    function onPasswordChanged(password) {
        const text = password.replace(/[\r\n]/g, "")
        if (text !== passwordField.text)
            passwordField.text = text
        if (!CodeInputRules.passwordAccepted(text)) {
            passwordField.setErrorText(Texts.v3_main_otp_error)
            // The password that would be sent is the one in the field: with a
            // non-digit in it the inputs are not valid.
            sendReport(false, codePickedFromList)
            return
        }
        passwordField.setErrorText("")
        sendReport(CodeInputRules.valid(codeField.text, text), codePickedFromList)
    }

    function showSavedCodes() {
        if (savedCodes.opened || savedCodes.count === 0)
            return
        savedCodes.open()
    }

    // The list belongs to the code field: it closes once the focus is
    // neither in the field nor in the list (its remove buttons).
    function closeSavedCodesWithoutFocus() {
        if (!codeField.field.activeFocus && !savedCodes.activeFocus)
            savedCodes.close()
    }

    function pickSavedCode(code) {
        codePickedFromList = true
        codeField.text = CodeInputRules.group(CodeInputRules.stripSpaces(code))
        lastCodeText = codeField.text
        codeField.setErrorText("")
        savedCodes.close()
        // The Next button follows the picked code at once.
        sendReport(CodeInputRules.valid(codeField.text, passwordField.text), true)
    }

    function removeSavedCode(code) {
        if (displayCodeStore)
            displayCodeStore.remove(code)
        savedCodes.close()
    }

    AppTextField {
        id: codeField
        width: parent.width
        hintText: Texts.v3_main_display_code
        semanticLabel: Texts.v3_lbl_main_display_code
        automationId: "v3_qa_main_display_code"
        inputMethodHints: Qt.ImhDigitsOnly
        focus: true
        onChanged: root.onCodeEdited()
        onSubmitted: passwordField.field.forceActiveFocus()
        onTapped: root.showSavedCodes()
        onKeyPressed: (event) => savedCodes.handleKey(event)

        Connections {
            target: codeField.field
            function onActiveFocusChanged() {
                if (codeField.field.activeFocus)
                    codeField.field.selectAll()
                else
                    Qt.callLater(root.closeSavedCodesWithoutFocus)
            }
        }
    }

    SavedCodesPopup {
        id: savedCodes
        model: root.displayCodeStore ? root.displayCodeStore.codes : null
        onPicked: (code) => root.pickSavedCode(code)
        onRemoved: (code) => root.removeSavedCode(code)
        onActiveFocusChanged: {
            if (!activeFocus)
                Qt.callLater(root.closeSavedCodesWithoutFocus)
        }
    }

    // An error row under a field stands in the gap below it, so the page does
    // not jump when one appears.
    Item { width: 1; height: Math.max(0, 20 - (codeField.height - codeField.field.height)) }

    AppTextField {
        id: passwordField
        width: parent.width
        hintText: Texts.v3_main_password
        semanticLabel: Texts.v3_lbl_main_password
        automationId: "v3_qa_main_password"
        maximumLength: 4
        inputMethodHints: Qt.ImhDigitsOnly
        onChanged: (text) => root.onPasswordChanged(text)
        onSubmitted: (text) => root.submit(text)

        Connections {
            target: passwordField.field
            function onActiveFocusChanged() {
                if (passwordField.field.activeFocus) {
                    passwordField.field.selectAll()
                    savedCodes.close()
                }
            }
        }
    }

    Item { width: 1; height: Math.max(0, 20 - (passwordField.height - passwordField.field.height)) }
}
