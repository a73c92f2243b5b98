import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel

// The "/v3eula" route: the licence agreement in a card over the wallpaper, shown
// until the user agrees once. Closing the window from here asks first. Until the
// hyphenation patterns have loaded (or failed to) only a progress circle shows.
Page {
    id: page

    // The agreement text, read whole; empty until it has loaded (or when it fails).
    readonly property alias eulaText: eulaState.eulaText
    readonly property alias eulaState: eulaState
    readonly property alias exitDialog: exitDialog

    objectName: "v3_qa_eula_page"

    background: Rectangle {
        color: AppStyle.scaffoldBackground
    }

    EulaPageState {
        id: eulaState
    }

    function onAccept() {
        EventTracker.track("click_eula", "system", {}, "accept")
        EulaPreference.accept()
        NavigationService.replace("/v3home")
    }

    function onDecline() {
        EventTracker.track("click_eula", "system", {}, "decline")
        WindowCloseFacility.closeWindow()
    }

    function confirmWindowClose() {
        exitDialog.open()
    }

    Component.onCompleted: {
        Hyphenation.loadHyphenationPatterns()
        WindowCloseFacility.registerHandler(confirmWindowClose)
        eulaState.loadEulaText()
    }

    ProgressCircle {
        objectName: "hyphenationWait"
        anchors.centerIn: parent
        visible: !Hyphenation.loaded
    }

    WallpaperBackground {
        visible: Hyphenation.loaded
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Rectangle {
        id: card
        objectName: "eulaCard"
        visible: Hyphenation.loaded
        anchors.centerIn: parent
        width: Math.min(546, page.width - 16)
        height: Math.min(504, page.height - 16)
        radius: 16
        color: "white"

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            AppText {
                Layout.fillWidth: true
                Layout.margins: 24
                text: Texts.v3_eula_title
                pixelSize: 20
                weight: Font.DemiBold
                color: AppStyle.eulaTitle
                horizontalAlignment: Text.AlignHCenter
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: AppStyle.fieldBorder
            }

            Item { Layout.preferredHeight: 8 }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true

                AppText {
                    anchors.centerIn: parent
                    visible: page.eulaText === ""
                    text: Texts.v3_eula_title
                    pixelSize: 16
                }

                EulaTextView {
                    id: eulaView
                    objectName: "eulaTextView"
                    anchors.fill: parent
                    visible: page.eulaText !== ""
                    focus: true
                    // The text shows only once it and the hyphenation patterns
                    // have loaded; then it takes the keyboard, so that the
                    // first Tab leads on to the buttons as on a page shown at once.
                    onVisibleChanged: if (visible) forceActiveFocus()

                    AppText {
                        objectName: "eulaText"
                        x: 24
                        width: eulaView.width - 48
                        text: page.eulaText
                        pixelSize: 16
                        horizontalAlignment: Text.AlignLeft
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: AppStyle.fieldBorder
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 30
                Layout.rightMargin: 30
                Layout.topMargin: 16
                Layout.bottomMargin: 40
                spacing: 8

                FocusRingButton {
                    objectName: "eulaDisagreeButton"
                    semanticLabel: Texts.v3_eula_disagree

                    Button {
                        id: disagree
                        anchors.fill: parent
                        implicitWidth: Math.max(108, contentItem.implicitWidth + 48)
                        implicitHeight: Math.max(48, contentItem.implicitHeight + 16)
                        focusPolicy: Qt.StrongFocus
                        Accessible.ignored: true
                        onClicked: page.onDecline()
                        Keys.onReturnPressed: page.onDecline()
                        Keys.onEnterPressed: page.onDecline()
                        background: Rectangle {
                            radius: 25
                            color: "white"
                            border.width: 1
                            border.color: AppStyle.primary
                        }
                        contentItem: AppText {
                            text: Texts.v3_eula_disagree
                            pixelSize: 16
                            weight: Font.Medium
                            color: AppStyle.primary
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }

                FocusRingButton {
                    objectName: "eulaAgreeButton"
                    semanticLabel: Texts.v3_eula_agree

                    Button {
                        id: agree
                        anchors.fill: parent
                        implicitWidth: Math.max(108, contentItem.implicitWidth + 48)
                        implicitHeight: Math.max(48, contentItem.implicitHeight + 16)
                        focusPolicy: Qt.StrongFocus
                        Accessible.ignored: true
                        onClicked: page.onAccept()
                        Keys.onReturnPressed: page.onAccept()
                        Keys.onEnterPressed: page.onAccept()
                        background: Rectangle {
                            radius: 25
                            color: AppStyle.primary
                        }
                        contentItem: AppText {
                            text: Texts.v3_eula_agree
                            pixelSize: 16
                            weight: Font.Medium
                            color: "white"
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
        }
    }

    ExitDialog {
        id: exitDialog
        onAnswered: (exit) => {
            if (exit)
                WindowCloseFacility.approveClose()
        }
    }
}
