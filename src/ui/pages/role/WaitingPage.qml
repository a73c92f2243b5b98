import QtQuick
import QtQuick.Controls.Basic
import Qt.labs.lottieqt
import Quorvel

// Waits for the receiver: under a moderator until it invites this sender
// (with a Disconnect button), under host approval until the host approves
// (showing the four-digit code the host compares). The controller leads on.
FocusScope {
    id: page

    // The app-wide objects; tests put fakes in their place.
    property var presentController: PresentController
    property var eventTracker: EventTracker

    readonly property bool moderatorMode: presentController ? presentController.moderatorMode : false
    readonly property alias spinner: spinner

    objectName: "v3_qa_waiting_page"

    function disconnect() {
        eventTracker.track("click_disconnect", "session")
        presentController.presentEnd(true)
    }

    Item {
        id: card
        objectName: "waitingCard"
        width: Math.min(504, page.width - 32)
        height: Math.min(332, page.height - 32)
        anchors.centerIn: parent

        SoftShadow {
            anchors.fill: parent
            radius: 24
        }

        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "white"
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            contentWidth: width
            contentHeight: Math.max(height, content.implicitHeight)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: AppScrollbar {}

            Column {
                id: content
                width: parent.width
                y: Math.max(0, (scroller.contentHeight - implicitHeight) / 2)

                AppText {
                    objectName: "waitingMessage"
                    x: 24
                    width: parent.width - 48
                    horizontalAlignment: Text.AlignHCenter
                    text: page.moderatorMode ? Texts.v3_main_moderator_wait : Texts.v3_main_authorize_wait
                    pixelSize: 16
                    color: "#2A2A2A"
                }

                Item { width: 1; height: 32 }

                LottieAnimation {
                    id: spinner
                    objectName: "waitingSpinner"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 115
                    height: 115
                    source: "qrc:/assets/lottie_files/kxdsl-spinner-sty1.json"
                    loops: LottieAnimation.Infinite
                    autoPlay: true
                    Accessible.ignored: true
                }

                Item { width: 1; height: 40 }

                Item {
                    objectName: "approvalCodeBox"
                    visible: !page.moderatorMode
                    width: 240
                    height: Math.max(48, codeText.implicitHeight + 12)
                    anchors.horizontalCenter: parent.horizontalCenter

                    SoftShadow {
                        anchors.fill: parent
                        radius: height / 2
                        color: Qt.rgba(0x5D / 255, 0x80 / 255, 0xED / 255, 0.2)
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: "white"
                        border.width: 1
                        border.color: "#5D80ED"
                    }
                    AppText {
                        id: codeText
                        objectName: "approvalCode"
                        anchors.centerIn: parent
                        text: page.presentController ? page.presentController.authorizationCode : ""
                        pixelSize: 16
                        color: "#2A2A2A"
                        wrapMode: Text.NoWrap
                    }
                }

                DisconnectButton {
                    id: disconnectButton
                    visible: page.moderatorMode
                    focus: page.moderatorMode
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Texts.v3_main_moderator_disconnect
                    semanticLabel: Texts.v3_lbl_moderator_disconnect
                    automationId: "v3_qa_moderator_disconnect"
                    onActivated: page.disconnect()
                }

                Item { width: 1; height: page.moderatorMode ? 5 : 0 }
            }
        }
    }
}
