import QtQuick
import Quorvel

// The annotation window's only page: a transparent drawing surface over the
// whole window and the draggable toolbar at its top-left corner. The stroke
// list and the tool state live in the surface; the window hides to the tray,
// shows again on a click on the tray icon, and closes, through its own
// controller. Where the desktop has no tray the window still hides, after a
// notice that says how to bring it back (the sharing page's annotation button
// shows the open window again). Nothing goes to the main window.
Item {
    id: canvas

    // The window's hold on itself (SubWindowController) and the tray; tests
    // put fakes in their place.
    property QtObject controller: null
    property QtObject tray: AnnotationSystemTray {}
    property QtObject eventTracker: EventTracker
    property string trayIconSource: "qrc:/assets/images/ic_logo_quorvel_icon.ico"
    // Waits of the tray actions, in ms.
    property int hideDelay: 200
    property int showSettle: 100
    // How long the notice shows before a window without a tray hides, in ms.
    property int noTrayNoticeMs: 3000

    readonly property alias surface: surface
    readonly property alias toolbar: toolbar
    readonly property alias draggable: draggable
    readonly property bool hidePending: hideTimer.running
    readonly property alias noTrayNotice: noTrayNotice

    signal trayMinimizeFailed()

    objectName: "annotationCanvas"

    function track(name) {
        if (eventTracker)
            eventTracker.track(name, "annotation")
    }

    function selectPen() {
        track("click_pen")
        surface.eraser = false
    }
    function selectEraser() {
        track("click_eraser")
        surface.eraser = true
    }
    function clearStrokes() {
        track("click_clean")
        surface.clear()
    }
    function chooseColor(c) {
        track("click_pen")
        surface.eraser = false
        surface.penColor = c
    }
    function chooseWidth(w) {
        surface.strokeWidth = w
    }

    // Replaces any tray icon with a new one, then hides the window. Without
    // a tray the notice says how to bring the window back, and the window
    // hides when the notice has been read.
    function minimizeToTray() {
        tray.destroyIcon()
        noTrayNotice.visible = false
        if (!tray.createIcon(trayIconSource)) {
            console.warn("Annotation: no system tray here; the window hides, and the sharing page's "
                         + "annotation button shows it again")
            trayMinimizeFailed()
            noTrayNotice.visible = true
            hideTimer.interval = noTrayNoticeMs
            hideTimer.restart()
            return
        }
        hideTimer.interval = hideDelay
        hideTimer.restart()
    }

    function close() {
        hideTimer.stop()
        tray.destroyIcon()
        if (controller)
            controller.close()
    }

    Timer {
        id: hideTimer
        interval: canvas.hideDelay
        onTriggered: {
            noTrayNotice.visible = false
            if (canvas.controller)
                canvas.controller.hide()
        }
    }
    Timer {
        id: settleTimer
        interval: canvas.showSettle
        onTriggered: surface.update()
    }

    Connections {
        target: canvas.tray
        function onTrayEvent(text) {
            if (text !== "click")
                return
            if (canvas.controller)
                canvas.controller.show()
            settleTimer.restart()
        }
    }

    AnnotationSurface {
        id: surface
        objectName: "annotationSurface"
        anchors.fill: parent
    }

    // The notice of a hide without a tray: a plain item that takes no input,
    // halfway between the centre and the bottom edge, like the main window's
    // toasts.
    Rectangle {
        id: noTrayNotice
        objectName: "annotationNoTrayNotice"
        visible: false
        width: Math.min(noTrayText.implicitWidth, canvas.width - 32)
        height: noTrayText.implicitHeight
        x: (canvas.width - width) / 2
        y: canvas.height * 0.75 - height / 2
        radius: 8
        color: "#9E9E9E"

        AppText {
            id: noTrayText
            objectName: "annotationNoTrayText"
            width: Math.min(implicitWidth, canvas.width - 32)
            leftPadding: 16
            rightPadding: 16
            topPadding: 10
            bottomPadding: 10
            wrapMode: Text.Wrap
            color: "white"
            text: Texts.v3_annotation_hidden_without_tray
        }
    }

    DraggableToolbar {
        id: draggable
        objectName: "annotationToolbarHolder"
        // Out of the notice's way: the window hides when the notice ends.
        visible: !noTrayNotice.visible

        AnnotationToolbar {
            id: toolbar
            objectName: "annotationToolbar"
            eraser: surface.eraser
            penColor: surface.penColor
            strokeWidth: surface.strokeWidth
            onPenSelected: canvas.selectPen()
            onEraserSelected: canvas.selectEraser()
            onClearRequested: canvas.clearStrokes()
            onColorChosen: (c) => canvas.chooseColor(c)
            onWidthChosen: (w) => canvas.chooseWidth(w)
            onMinimizeRequested: canvas.minimizeToTray()
            onCloseRequested: canvas.close()
        }
    }
}
