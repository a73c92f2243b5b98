pragma Singleton
import QtQuick

// Intercepts requests to close the main window. With no handler registered the
// window closes at once; otherwise the handler is called and the window stays
// until the handler calls approveClose().
QtObject {
    id: facility

    // function(): called for each close request.
    property var handler: null
    property var window: null
    property bool closeApproved: false

    function registerHandler(fn) {
        handler = fn
    }

    // Called from the window's closing signal; true lets the window close now.
    function allowClose() {
        if (closeApproved || !handler)
            return true
        handler()
        return false
    }

    function approveClose() {
        closeApproved = true
        if (window)
            window.close()
    }

    // Asks the window to close, going through the registered handler.
    function closeWindow() {
        if (window)
            window.close()
    }
}
