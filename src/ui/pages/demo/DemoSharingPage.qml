import QtQuick
import Quorvel

// The demo mode's sharing page: the real sharing page's look (black, the
// elapsed time, pause and stop) on the demo's own timer. Pause freezes the
// count and resumes it without a reset; stop leaves demo mode. Nothing is
// captured, sent or tracked.
FocusScope {
    id: page

    // The app-wide objects; tests put their own in their place.
    property var sharingStateModel: SharingStateModel
    property var sharingTime: SharingTime

    readonly property bool sharingActive: sharingTime.sharingActive
    readonly property alias timerText: timerText
    readonly property alias pauseButton: pauseButton
    readonly property alias stopButton: stopButton

    objectName: "demoSharingPage"

    Component.onCompleted: pauseButton.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, controls.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: controls
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(0, (scroller.contentHeight - implicitHeight) / 2)
            spacing: 24

            SharingTimerText {
                id: timerText
                anchors.horizontalCenter: parent.horizontalCenter
                sharingTime: page.sharingTime
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                // The circles stand 16 apart; each ring takes its width on both sides.
                spacing: 16 - 2 * AppStyle.focusRingWidth

                SharingCircleButton {
                    id: pauseButton
                    automationId: "demoSharingPause"
                    semanticLabel: page.sharingActive ? Texts.v3_lbl_sharing_pause_off
                                                      : Texts.v3_lbl_sharing_pause_on
                    circleColor: page.sharingActive ? "#20273E" : "white"
                    iconSource: page.sharingActive ? "qrc:/assets/images/v3_ic_sharing_pause_off.svg"
                                                   : "qrc:/assets/images/v3_ic_sharing_pause_on.svg"
                    onTapped: page.sharingStateModel.togglePause()
                }

                SharingCircleButton {
                    id: stopButton
                    automationId: "demoSharingStop"
                    semanticLabel: Texts.v3_lbl_sharing_stop
                    circleColor: "#DB0025"
                    iconComponent: SharingStopIcon {}
                    onTapped: page.sharingStateModel.stopDemoSharing()
                }
            }
        }
    }
}
