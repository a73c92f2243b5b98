import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Quorvel

// Quick connect: the receivers that local-network discovery finds, one to
// pick, and Next to connect to it straight by its address. When the receiver
// asks for a one-time password (or refuses one) the page asks for it in a
// dialog and connects again with it. Discovery runs while the page exists;
// leaving the page stops it, empties the list and drops an attempt still
// waiting for its outcome.
FocusScope {
    id: page

    // The app-wide objects; tests put fakes in their place.
    property var discovery: DeviceDiscovery
    property var presentController: PresentController
    property var viewStateNotifier: ViewStateNotifier
    property var eventTracker: EventTracker

    // The picked receiver (a receiverDevice value), held by its identity.
    property var selectedDevice: null
    property bool otpDialogOpen: false
    readonly property bool connecting: presentController ? presentController.quickConnecting === true : false
    readonly property var devices: discovery ? discovery.devices : []
    // 72 at text scale 1, 108 at 1.5, 187.2 at 2.
    readonly property real rowHeight: 72 * AppStyle.textScale * (AppStyle.textScale >= 2 ? 1.3 : 1)

    readonly property alias deviceList: deviceList
    readonly property alias nextButton: nextButton
    readonly property alias otpDialog: otpDialog

    objectName: "v3_qa_device_list_page"

    function isSelected(device) {
        return selectedDevice !== null && device.instance === selectedDevice.instance
    }

    function select(device) {
        selectedDevice = device
    }

    function close() {
        viewStateNotifier.toIdle()
    }

    function onNext() {
        if (!selectedDevice || connecting)
            return
        eventTracker.setCommonProperty("display_code", selectedDevice.displayCode)
        eventTracker.track("click_quick_connect", "session")
        presentController.quickConnect(selectedDevice, "")
    }

    // A failed quick connect: the password dialog when the receiver asks for
    // a password or refused the one given; other failures show nothing here.
    function onConnectFailed(error) {
        if (otpDialogOpen)
            return
        if (error === "invalidOtp") {
            eventTracker.track("invalid_pin_code", "session", { "connectivity": "intranet" })
            openOtpDialog(Texts.v3_device_list_dialog_invalid_otp)
        } else if (error === "authenticationRequired") {
            openOtpDialog("")
        }
    }

    function openOtpDialog(errorText) {
        otpDialogOpen = true
        otpDialog.errorText = errorText
        otpDialog.open()
    }

    function onOtpSubmit(password) {
        eventTracker.track("enter_pin_code", "session", { "connectivity": "intranet" })
        if (selectedDevice)
            presentController.quickConnect(selectedDevice, password)
        otpDialog.close()
        otpDialogOpen = false
    }

    function onOtpClose() {
        otpDialog.close()
        otpDialogOpen = false
    }

    Connections {
        target: page.presentController
        ignoreUnknownSignals: true
        function onConnectFailed(code) { page.onConnectFailed(code) }
    }

    Component.onCompleted: Qt.callLater(function () {
        if (page.discovery)
            page.discovery.startDiscovery()
    })

    Component.onDestruction: {
        if (discovery) {
            discovery.stopDiscovery()
            discovery.dispose()
        }
        if (presentController)
            presentController.abandonQuickConnect()
    }

    Item {
        id: card
        objectName: "deviceListCard"
        width: Math.min(504, page.width - 16)
        height: Math.min(452, page.height - 16)
        anchors.centerIn: parent

        SoftShadow {
            anchors.fill: parent
            radius: 24
            color: "#28151C32"
            offsetY: 8
            blur: 16
        }

        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "white"
        }

        Item {
            id: header
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.topMargin: 22
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            height: Math.max(closeButton.height, title.implicitHeight)

            AppText {
                id: title
                objectName: "deviceListTitle"
                anchors.left: parent.left
                anchors.right: closeButton.left
                anchors.leftMargin: closeButton.width
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.main_device_list
                pixelSize: 20
                weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
            }

            FocusRingButton {
                id: closeButton
                automationId: "v3_qa_device_list_close"
                semanticLabel: Texts.v3_lbl_device_list_close
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter

                ToolButton {
                    anchors.fill: parent
                    implicitWidth: 28
                    implicitHeight: 28
                    focusPolicy: Qt.StrongFocus
                    Accessible.ignored: true
                    onClicked: page.close()
                    Keys.onReturnPressed: page.close()
                    Keys.onEnterPressed: page.close()
                    background: Item {}
                    contentItem: Item {
                        Image {
                            anchors.centerIn: parent
                            width: 14
                            height: 14
                            sourceSize: Qt.size(28, 28)
                            source: "qrc:/assets/images/ic_close.svg"
                        }
                    }
                }
            }
        }

        Rectangle {
            id: topLine
            anchors.top: header.bottom
            anchors.topMargin: 22
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            height: 1
            color: AppStyle.fieldBorder
        }

        ListView {
            id: deviceList
            objectName: "deviceList"
            anchors.top: topLine.bottom
            anchors.bottom: bottomLine.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: page.devices
            ScrollBar.vertical: AppScrollbar {}

            delegate: FocusRingButton {
                id: row
                required property var modelData
                required property int index
                readonly property bool selected: page.isSelected(modelData)

                width: deviceList.width - 8
                height: page.rowHeight
                automationId: "v3_qa_device_list_item_" + index
                semanticLabel: modelData.name + " " + modelData.displayCode

                AbstractButton {
                    id: rowButton
                    anchors.fill: parent
                    focusPolicy: Qt.StrongFocus
                    Accessible.ignored: true
                    onClicked: page.select(row.modelData)
                    Keys.onReturnPressed: page.select(row.modelData)
                    Keys.onEnterPressed: page.select(row.modelData)
                    Keys.onSpacePressed: page.select(row.modelData)
                    Keys.onUpPressed: row.nextItemInFocusChain(false).forceActiveFocus()
                    Keys.onDownPressed: row.nextItemInFocusChain(true).forceActiveFocus()

                    background: Rectangle {
                        objectName: "rowBackground"
                        radius: 16
                        color: row.selected ? AppStyle.primary : "transparent"
                    }

                    contentItem: Item {
                        Image {
                            id: icon
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 32
                            height: 32
                            sourceSize: Qt.size(64, 64)
                            // White on the selected row's blue, blue on white.
                            source: row.selected ? "qrc:/assets/images/ic_device_list_screen.svg"
                                                 : "qrc:/assets/images/ic_device_list_screen_unselected.svg"
                        }

                        Column {
                            anchors.left: icon.right
                            anchors.leftMargin: 8
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            anchors.topMargin: 8
                            anchors.bottomMargin: 8

                            AppText {
                                objectName: "deviceName"
                                width: parent.width
                                height: parent.height / 2
                                text: row.modelData.name
                                pixelSize: 16
                                weight: Font.Medium
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                                color: row.selected ? "white" : AppStyle.bodyText
                            }

                            AppText {
                                objectName: "deviceCode"
                                width: parent.width
                                height: parent.height / 2
                                text: row.modelData.displayCode
                                pixelSize: 16
                                weight: Font.Medium
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                                color: row.selected ? "white" : AppStyle.bodyText
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: bottomLine
            anchors.bottom: nextButton.top
            anchors.bottomMargin: 16
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            height: 1
            color: AppStyle.fieldBorder
        }

        FocusRingButton {
            id: nextButton
            readonly property bool buttonEnabled: page.selectedDevice !== null && !page.connecting
            automationId: "v3_qa_device_list_next"
            semanticLabel: Texts.v3_lbl_device_list_next
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 32
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(240, card.width - 2 * 22 - 12)
            height: Math.max(48, nextLabel.implicitHeight + 16) + 2 * AppStyle.focusRingWidth

            SoftShadow {
                anchors.fill: parent
                radius: height / 2
                color: nextButton.buttonEnabled ? "#A3151C32" : "#28151C32"
                offsetY: 16
                blur: 24
            }

            Button {
                id: nextControl
                anchors.fill: parent
                enabled: nextButton.buttonEnabled
                focusPolicy: Qt.StrongFocus
                Accessible.ignored: true
                onClicked: page.onNext()
                Keys.onReturnPressed: page.onNext()
                Keys.onEnterPressed: page.onNext()

                background: Rectangle {
                    radius: height / 2
                    color: nextControl.enabled ? AppStyle.primary : AppStyle.disabledBackground
                }

                contentItem: Item {
                    AppText {
                        id: nextLabel
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.width)
                        visible: !page.connecting
                        text: Texts.v3_device_list_next
                        pixelSize: 16
                        weight: Font.Medium
                        font.letterSpacing: 0.07
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        color: nextControl.enabled ? "white" : AppStyle.disabledLabel
                    }

                    Image {
                        objectName: "busySpinner"
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        sourceSize: Qt.size(48, 48)
                        visible: page.connecting
                        source: "qrc:/assets/images/ic_spinner.svg"

                        RotationAnimator on rotation {
                            running: page.connecting
                            from: 0
                            to: 360
                            duration: 2000
                            loops: Animation.Infinite
                        }
                    }
                }
            }
        }
    }

    OneTimePasswordDialog {
        id: otpDialog
        parent: T.Overlay.overlay
        onSubmit: function (password) { page.onOtpSubmit(password) }
        onCloseRequested: page.onOtpClose()
    }
}
