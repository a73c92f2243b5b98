import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// What the main window shows while the screen or a window is shared: the
// elapsed sharing time, pause or resume, and stop, on black. For diagnosis it
// prints the outgoing video's statistics over the page, and it announces the
// WebRTC connection's recovery with toasts.
//
// When a whole screen is shared the receiver's user sees this page: pausing
// hands the pause and stop buttons' rectangles on the shared screen to the
// session, so that a touch on them resumes or stops while paused.
FocusScope {
    id: page

    property bool moderatorMode: false

    // The app-wide objects; tests put fakes in their place.
    property var presentController: PresentController
    property var sharingTime: SharingTime
    property var eventTracker: EventTracker
    property var media: Media
    property var windows: Windows
    property var toasts: ToastCenter
    property var screenSelection: ScreenSelectionModel
    property var rules: SharingPageRules

    // The statistics overlay's text; shown while the debug switch is on.
    property string statsText: ""
    property bool debugOverlayOn: false
    // A whole screen is shared (set once, never back), and an annotation
    // window was open when the page started.
    property bool annotationAvailable: false
    property bool annotationOpen: false

    readonly property bool sharingActive: sharingTime.sharingActive
    readonly property alias timerText: timerText
    readonly property alias pauseButton: pauseButton
    readonly property alias stopButton: stopButton
    readonly property alias annotationButton: annotationButton
    readonly property alias statsOverlay: statsOverlay
    readonly property alias touchbackSwitch: touchbackSwitch
    // The boxes whose screen rectangles the pause hands over: the pause
    // button's whole circle and the stop button's icon area.
    readonly property Item pauseKey: pauseButton.circle
    readonly property Item stopKey: stopButton.iconArea

    objectName: "v3_qa_sharing_page"

    // The controller ends the presentation, or goes back to the moderator's
    // wait page.
    function onStop() {
        eventTracker.track("click_stop", "session")
        presentController.stopByUser()
    }

    function togglePause() {
        const resume = !sharingTime.sharingActive
        eventTracker.track(resume ? "click_resume" : "click_pause", "session")
        const screenIndex = screenSelection.screenIndex
        const sharedScreen = media.screenGeometry(screenIndex)
        const pauseRect = rules.screenRect(pauseKey, sharedScreen)
        const stopRect = rules.screenRect(stopKey, sharedScreen)
        // The controller stops and restarts the sharing time with the call.
        if (resume)
            presentController.resumePresent()
        else
            presentController.pausePresent(pauseRect, stopRect)
    }

    // Whether an annotation window is open, learnt once at the start.
    function checkAnnotationWindow() {
        const open = windows.subWindowIds().length > 0
        if (open !== annotationOpen)
            Qt.callLater(() => { page.annotationOpen = open })
    }

    // The annotation button: after 100 ms the main window is minimised and
    // the annotation window opened or shown on the shared screen
    // (Windows.annotationWindow follows).
    function onAnnotationTap() {
        annotationDelay.restart()
    }

    Timer {
        id: annotationDelay
        interval: 100
        onTriggered: page.windows.openAnnotationWindow(page.screenSelection.screenIndex)
    }

    function onStatsSample(sample) {
        debugOverlayOn = media.debugOverlayOn()
        if (!debugOverlayOn) {
            statsText = ""
            return
        }
        statsText = rules.statsText(sample)
    }

    function onReconnectState(state) {
        if (state === "reconnecting")
            toasts.showToastOnce(state, Texts.main_webrtc_reconnecting_toast)
        else if (state === "success")
            toasts.showToastOnce(state, Texts.main_webrtc_reconnect_success_toast)
        else if (state === "fail")
            toasts.showToastOnce(state, Texts.main_webrtc_reconnect_fail_toast)
    }

    Connections {
        target: page.media
        function onWebrtcReconnect(state) { page.onReconnectState(state) }
    }

    Connections {
        target: page.windows
        function onAnnotationWindow(code) {
            if (code !== "failed")
                page.eventTracker.track("click_annotation", "annotation")
        }
    }

    Connections {
        target: page.media ? page.media.stats : null
        function onChanged() {
            if (page.media.stats.hasSample)
                page.onStatsSample(page.media.stats.latest)
        }
    }

    Component.onCompleted: {
        if (screenSelection.sourceType === "screen")
            annotationAvailable = true
        checkAnnotationWindow()
        debugOverlayOn = media.debugOverlayOn()
        onReconnectState(media.webrtcReconnectState)
        pauseButton.forceActiveFocus()
    }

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
                // The buttons' circles stand 16 apart; each ring takes its
                // width on both sides.
                spacing: 16 - 2 * AppStyle.focusRingWidth

                SharingCircleButton {
                    id: annotationButton
                    visible: page.annotationAvailable
                    automationId: "v3_qa_enable_sharing_annotation"
                    // The catalogue has no label of its own for this button: it carries the
                    // stop button's, as the program always has.
                    semanticLabel: Texts.v3_lbl_sharing_stop
                    circleColor: "#20273E"
                    iconSource: page.annotationOpen ? "qrc:/assets/images/v3_ic_annotation_expand.svg"
                                                    : "qrc:/assets/images/v3_ic_sharing_pen.svg"
                    onTapped: page.onAnnotationTap()
                }

                SharingCircleButton {
                    id: pauseButton
                    automationId: "v3_qa_sharing_pause_" + (page.sharingActive ? "off" : "on")
                    semanticLabel: page.sharingActive ? Texts.v3_lbl_sharing_pause_off
                                                      : Texts.v3_lbl_sharing_pause_on
                    circleColor: page.sharingActive ? "#20273E" : "white"
                    iconSource: page.sharingActive ? "qrc:/assets/images/v3_ic_sharing_pause_off.svg"
                                                   : "qrc:/assets/images/v3_ic_sharing_pause_on.svg"
                    onTapped: page.togglePause()
                }

                SharingCircleButton {
                    id: stopButton
                    automationId: "v3_qa_sharing_stop"
                    semanticLabel: Texts.v3_lbl_sharing_stop
                    circleColor: "#DB0025"
                    iconComponent: SharingStopIcon {}
                    onTapped: page.onStop()
                }
            }
        }
    }

    // Only while a whole screen is shared: a window never gets touchback.
    TouchbackSwitch {
        id: touchbackSwitch
        objectName: "touchbackSwitch"
        visible: page.media ? page.media.isScreenSource : false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        media: page.media
        eventTracker: page.eventTracker
    }

    Text {
        id: statsOverlay
        objectName: "sharingStatsOverlay"
        x: 30
        y: 30
        visible: page.debugOverlayOn
        text: page.statsText
        color: "#F44336"
        font.pixelSize: 30
        textFormat: Text.PlainText
        enabled: false
    }
}
