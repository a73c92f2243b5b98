import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The idle page: display code and password, Next, the device-list entry. It
// shows a failed connect under its field (the status dialogs and the
// end-of-share toast are PresentationNotices', which outlives this page) and
// takes app links while it is shown.
FocusScope {
    id: page

    // The app-wide objects; tests put fakes in their place.
    property var presentController: PresentController
    property var viewStateNotifier: ViewStateNotifier
    property var sharingStateModel: SharingStateModel
    property var displayCodeStore: DisplayCodeStore
    property var eventTracker: EventTracker
    property var appLinks: AppLinkSource

    property bool inputsValid: false
    property string displayCode: ""
    property string password: ""
    property bool codeFromSavedList: false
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
        if (sharingStateModel.startDemoFor(displayCode, password))
            return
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

    function onConnectFailed(code) {
        codeInputs.showConnectError(code)
        nextButton.setEnabled(false)
        nextButton.setBusy(false)
        connectInFlight = false
    }

    Connections {
        target: page.presentController
        ignoreUnknownSignals: true
        function onConnectFinished(opened) { page.connectInFlight = false }
        function onConnectFailed(code) { page.onConnectFailed(code) }
    }

    Connections {
        target: page.appLinks
        function onLinkReceived(link) { page.onAppLink(link) }
    }

    Component.onCompleted: {
        eventTracker.setMode("")
        appLinks.subscribe()
    }
    Component.onDestruction: {
        if (appLinks)
            appLinks.unsubscribe()
    }

    // Where the centred column would run into the wallpaper's maker logo (a
    // narrow window), the page keeps clear of the band it stands in.
    readonly property real makerLogoBand: AppStyle.makerLogoBand(width, 300 + 2 * AppStyle.focusRingWidth)

    // With large text in a small window, the control that takes the keyboard
    // focus (Next below the fold) is scrolled into view.
    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            const focused = page ? page.Window.activeFocusItem : null
            let up = focused
            while (up && up !== content)
                up = up.parent
            if (!up || !scroller)
                return
            const r = focused.mapToItem(content, 0, 0, focused.width, focused.height)
            if (r.y < scroller.contentY)
                scroller.contentY = Math.max(0, r.y - 8)
            else if (r.y + r.height > scroller.contentY + scroller.height)
                scroller.contentY = Math.min(scroller.contentHeight - scroller.height,
                                             r.y + r.height + 8 - scroller.height)
        }
    }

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

            // With large text in a small window the gaps close up and the
            // logo goes, so that Next stays in view above the fold.
            readonly property bool tight: 48 + 35 + deviceListButton.height + 2 * 16
                                          + orRow.height + codeInputs.height + nextButton.height > scroller.height

            Image {
                objectName: "productLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !content.tight
                height: visible ? 48 : 0
                width: implicitWidth > 0 ? height * implicitWidth / implicitHeight : 0
                sourceSize.height: 96
                fillMode: Image.PreserveAspectFit
                source: "qrc:/assets/images/v3_ic_quorvel.svg"
                Accessible.ignored: true
            }

            Item { width: 1; height: content.tight ? 0 : 35 }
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
                                // A long name wraps inside the pill, clear of its round ends.
                                width: Math.min(implicitWidth, deviceListControl.width - 2 * 10 - 24 - 8)
                                horizontalAlignment: Text.AlignHCenter
                                text: Texts.main_device_list
                                color: "white"
                                pixelSize: 14
                                weight: Font.Medium
                                font.letterSpacing: 0.28
                                lineHeight: 1.2
                            }
                        }
                    }
                }
            }

            Item { width: 1; height: content.tight ? 4 : 16 }

            Row {
                id: orRow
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

            Item { width: 1; height: content.tight ? 4 : 16 }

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
