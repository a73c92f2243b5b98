import QtQml
import Quorvel

// The annotation window's tray icon, on the platform's tray through
// Qt.labs.platform. createIcon() answers false where there is no tray (no
// tray host, or the platform offers none): the canvas then keeps its window
// shown. Clicks on the icon arrive as trayEvent("click").
QtObject {
    id: root

    property var icon: null
    property int iconsCreated: 0

    signal trayEvent(string text)

    function destroyIcon() {
        if (icon) {
            icon.hide()
            icon.destroy()
            icon = null
        }
        return true
    }

    function createIcon(source) {
        let made = null
        try {
            made = Qt.createQmlObject('import Qt.labs.platform; SystemTrayIcon {}', root, "AnnotationSystemTray")
        } catch (e) {
            console.warn("Annotation: the system tray cannot be used: " + e)
            return false
        }
        if (!made || !made.available) {
            if (made)
                made.destroy()
            return false
        }
        made.icon.source = source
        made.activated.connect((reason) => {
            // Trigger (a click) and double click both bring the window back.
            root.trayEvent(reason === 3 || reason === 2 ? "click" : "other")
        })
        made.show()
        icon = made
        iconsCreated += 1
        return true
    }
}
