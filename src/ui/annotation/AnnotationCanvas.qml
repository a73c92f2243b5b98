import QtQuick
import Quorvel

// The annotation window's only page: a transparent drawing surface over the
// whole window and the draggable toolbar at its top-left corner. The stroke
// list and the tool state live in the surface; the window hides to the tray,
// shows again on a click on the tray icon, and closes, through its own
// controller. Nothing goes to the main window.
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

    readonly property alias surface: surface
    readonly property alias toolbar: toolbar
    readonly property alias draggable: draggable
    readonly property bool hidePending: hideTimer.running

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
    // a tray the window stays as it is: it could not be brought back.
    function minimizeToTray() {
        tray.destroyIcon()
        if (!tray.createIcon(trayIconSource)) {
            console.warn("Annotation: no system tray here; the window stays shown")
            trayMinimizeFailed()
            return
        }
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
        onTriggered: if (canvas.controller) canvas.controller.hide()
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

    DraggableToolbar {
        id: draggable
        objectName: "annotationToolbarHolder"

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
