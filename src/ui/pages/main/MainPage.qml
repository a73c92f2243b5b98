import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The idle page: display code and password, Next, the device-list entry. It
// shows what the presentation controller reports once each (a connect error
// under its field, the status dialogs, the end-of-share toast) and takes app
// links while it is shown.
FocusScope {
    id: page

    // The app-wide objects; tests put fakes in their place.
    property var presentController: PresentController
    property var viewStateNotifier: ViewStateNotifier
    property var sharingStateModel: SharingStateModel
    property var displayCodeStore: DisplayCodeStore
    property var eventTracker: EventTracker
    property var appLinks: AppLinkSource

    property string demoDisplayCode: "58213946702"
    property string demoPassword: "4729"

    property bool inputsValid: false
    property string displayCode: ""
    property string password: ""
    property bool codeFromSavedList: false
    property bool sessionFullDialogOpen: false
    property bool screenFullDialogOpen: false
    property bool moderatorExitedDialogOpen: false
    property bool moderatorOnDialogOpen: false
    // The status dialogs shown now, oldest first.
    property var statusDialogs: []
    // A connect started here (Next or a link) has not reported back yet.
    property bool connectInFlight: false

    readonly property alias codeInputs: codeInputs
    readonly property alias nextButton: nextButton
    readonly property alias deviceListButton: deviceListButton

    objectName: "v3_qa_main_page"

    function onReport(report) {
        codeFromSavedList = report.fromSavedList
        inputsValid = report.isValid
        displayCode = report.displayCode
        password = report.password
        nextButton.setEnabled(report.isValid)
    }

    function onSubmit() {
        if (inputsValid)
            nextButton.press()
    }

    function trackConnectIntent(code, picked) {
        eventTracker.track("enter_display_code", "menu", {}, picked ? "select" : "type")
        eventTracker.setCommonProperty("display_code", code)
        eventTracker.track("click_connect", "menu")
    }

    function onNextPressed() {
        // What the fields hold now is what is sent.
        displayCode = CodeInputRules.stripSpaces(codeInputs.codeField.text)
        password = codeInputs.passwordField.text
        inputsValid = CodeInputRules.valid(codeInputs.codeField.text, password)
        trackConnectIntent(displayCode, codeFromSavedList)
        if (!inputsValid) {
            nextButton.setBusy(false)
            return
        }
        if (connectInFlight)
            return
        presentController.presentEnd(false)
        if (displayCode === demoDisplayCode && password === demoPassword) {
            sharingStateModel.demoMode = true
            sharingStateModel.toDemoSelectRole()
            return
        }
        connectInFlight = true
        presentController.connect(displayCode, password)
    }

    function openDeviceList() {
        eventTracker.track("click_device_list", "menu")
        viewStateNotifier.toDeviceList()
    }

    function onAppLink(link) {
        const parsed = appLinks.quickConnect(link)
        if (parsed.displayCode === undefined)
            return
        quickConnectFromLink(parsed.displayCode, parsed.password)
    }

    function quickConnectFromLink(code, linkPassword) {
        if (connectInFlight) {
            appLinks.logIgnored("a connect is in flight")
            return
        }
        trackConnectIntent(code, false)
        presentController.presentEnd(false)
        connectInFlight = true
        nextButton.setBusy(true)
        presentController.connect(code, linkPassword)
    }

    // Runs once after the page has been built or rebuilt.
    function schedulePostFrame() {
        Qt.callLater(page.onPostFrame)
    }

    function onPostFrame() {
        const pc = presentController
        if (!pc)
            return
        if (pc.connectError !== undefined && pc.connectError !== "") {
            codeInputs.showConnectError(pc.connectError)
            nextButton.setEnabled(false)
            nextButton.setBusy(false)
            connectInFlight = false
            pc.clearConnectError()
        }
        if (pc.sessionFull && !sessionFullDialogOpen) {
            pc.sessionFull = false
            showStatusDialog("sessionFull")
        }
        if (pc.screenFull && !screenFullDialogOpen) {
            pc.screenFull = false
            showStatusDialog("screenFull")
        }
        if (pc.moderatorExited && !moderatorExitedDialogOpen) {
            pc.moderatorExited = false
            showStatusDialog("moderatorExited")
        }
        if (pc.joinedBeforeModerator && !moderatorOnDialogOpen) {
            pc.joinedBeforeModerator = false
            showStatusDialog("moderatorOn")
        }
        if (pc.remoteScreenBusy) {
            pc.remoteScreenBusy = false
            showStatusDialog("remoteScreenBusy")
        }
        if (pc.totalSharingTime !== undefined && pc.totalSharingTime !== "") {
            const value = pc.totalSharingTime
            ToastCenter.showShareEndedToast(Texts.v3_present_end_information, value)
            Announcer.announce(Texts.fill(Texts.v3_present_end_information, value))
            pc.totalSharingTime = ""
        }
    }

    readonly property var dialogTexts: ({
        "sessionFull": [Texts.v3_present_session_full, Texts.v3_present_session_full_description,
                        Texts.v3_present_session_full_action, "sessionFullDialogOpen"],
        "screenFull": [Texts.v3_present_screen_full, Texts.v3_present_screen_full_description,
                       Texts.v3_present_screen_full_action, "screenFullDialogOpen"],
        "moderatorExited": [Texts.v3_present_moderator_exited, Texts.v3_present_moderator_exited_description,
                            Texts.v3_present_moderator_exited_action, "moderatorExitedDialogOpen"],
        "moderatorOn": [Texts.v3_present_joined_before_moderator_on,
                        Texts.v3_present_joined_before_moderator_on_description,
                        Texts.v3_present_joined_before_moderator_on_action, "moderatorOnDialogOpen"],
        "remoteScreenBusy": [Texts.v3_receiver_remote_screen_busy_title,
                             Texts.v3_receiver_remote_screen_busy_description,
                             Texts.v3_receiver_remote_screen_busy_action, ""],
    })

    function showStatusDialog(kind) {
        const texts = dialogTexts[kind]
        const openFlag = texts[3]
        if (openFlag !== "")
            page[openFlag] = true
        const dialog = statusDialogComponent.createObject(page, {
            "objectName": "statusDialog_" + kind,
            "titleText": texts[0],
            "descriptionText": texts[1],
            "buttonText": texts[2],
        })
        dialog.closed.connect(() => {
            if (!page || !page.nextButton)
                return // the page is going
            page.statusDialogs = page.statusDialogs.filter(d => d !== dialog)
            if (openFlag !== "") {
                page[openFlag] = false
            } else {
                nextButton.setEnabled(false)
                nextButton.setBusy(false)
            }
            dialog.destroy()
            page.schedulePostFrame()
        })
        statusDialogs = statusDialogs.concat([dialog])
        dialog.open()
    }

    Component {
        id: statusDialogComponent
        StatusDialog {}
    }

    Connections {
        target: page.presentController
        ignoreUnknownSignals: true
        function onChanged() { page.schedulePostFrame() }
        function onConnectFinished(opened) { page.connectInFlight = false }
    }

    Connections {
        target: page.sharingStateModel
        ignoreUnknownSignals: true
        function onChanged() { page.schedulePostFrame() }
    }

    Connections {
        target: page.appLinks
        function onLinkReceived(link) { page.onAppLink(link) }
    }

    Component.onCompleted: {
        eventTracker.setMode("")
        appLinks.subscribe()
        schedulePostFrame()
    }
    Component.onDestruction: {
        if (appLinks)
            appLinks.unsubscribe()
    }

    // The wallpaper's maker logo sits 24 from the right and 16 from the bottom,
    // 193 x 60. Where the centred column would run into it (a narrow window),
    // the page keeps clear of the band it stands in.
    readonly property real columnHalfWidth: 150 + AppStyle.focusRingWidth
    readonly property bool columnMeetsMakerLogo: width / 2 + columnHalfWidth > width - 24 - 193
    readonly property real makerLogoBand: columnMeetsMakerLogo ? 16 + 60 + 4 : 0

    Flickable {
        id: scroller
        objectName: "mainPageScroller"
        anchors.fill: parent
        anchors.bottomMargin: page.makerLogoBand
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: AppScrollbar {
            policy: ScrollBar.AlwaysOn
        }

        Column {
            id: content
            width: 300
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(0, (scroller.contentHeight - implicitHeight) / 2)
            spacing: 0

            Image {
                objectName: "productLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                height: 48
                width: implicitWidth > 0 ? height * implicitWidth / implicitHeight : 0
                sourceSize.height: 96
                fillMode: Image.PreserveAspectFit
                source: "qrc:/assets/images/v3_ic_quorvel.svg"
                Accessible.ignored: true
            }

            Item { width: 1; height: 35 }
            Item { width: 1; height: scroller.height >= 480 ? 60 : 0 }

            FocusRingButton {
                id: deviceListButton
                width: 300 + 2 * AppStyle.focusRingWidth
                anchors.horizontalCenter: parent.horizontalCenter
                automationId: "v3_qa_device_list_button_device_list"
                semanticLabel: Texts.v3_lbl_device_list_button_device_list

                Button {
                    id: deviceListControl
                    anchors.fill: parent
                    implicitWidth: 300
                    implicitHeight: Math.max(48, deviceListLabel.implicitHeight + 24)
                    focusPolicy: Qt.StrongFocus
                    focus: true
                    Accessible.ignored: true
                    onClicked: page.openDeviceList()
                    Keys.onReturnPressed: page.openDeviceList()
                    Keys.onEnterPressed: page.openDeviceList()

                    background: Rectangle {
                        radius: height / 2
                        color: AppStyle.primary
                    }

                    contentItem: Item {
                        Row {
                            anchors.centerIn: parent
                            spacing: 8

                            Image {
                                width: 24
                                height: 24
                                sourceSize: Qt.size(48, 48)
                                anchors.verticalCenter: parent.verticalCenter
                                source: "qrc:/assets/images/ic_device_list_screen.svg"
                                Accessible.ignored: true
                            }

                            AppText {
                                id: deviceListLabel
                                anchors.verticalCenter: parent.verticalCenter
                                text: Texts.main_device_list
                                color: "white"
                                pixelSize: 14
                                weight: Font.Medium
                                font.letterSpacing: 0.28
                                lineHeight: 1.2
                                wrapMode: Text.NoWrap
                            }
                        }
                    }
                }
            }

            Item { width: 1; height: 16 }

            Row {
                width: 300
                spacing: 12

                Rectangle {
                    width: (300 - orText.width - 24) / 2
                    height: 1
                    color: "#D3D6E1"
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppText {
                    id: orText
                    text: Texts.v3_main_present_or
                    color: "#636D8A"
                    pixelSize: 15
                    lineHeight: 1.5
                    wrapMode: Text.NoWrap
                }
                Rectangle {
                    width: (300 - orText.width - 24) / 2
                    height: 1
                    color: "#D3D6E1"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Item { width: 1; height: 16 }

            CodeInputs {
                id: codeInputs
                objectName: "codeInputs"
                displayCodeStore: page.displayCodeStore
                onReport: (report) => page.onReport(report)
                onSubmit: page.onSubmit()
            }

            ActionButton {
                id: nextButton
                width: 300 + 2 * AppStyle.focusRingWidth
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.v3_main_present_action
                semanticLabel: Texts.v3_lbl_main_present_action
                automationId: "v3_qa_main_present_action"
                onPressed: page.onNextPressed()
            }
        }
    }
}
