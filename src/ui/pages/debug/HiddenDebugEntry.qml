import QtQuick
import Quorvel

// An invisible area at the bottom-right corner of the idle home page: five taps
// in a row open the debug page. A rebuild of the home page starts the count anew.
MouseArea {
    id: root

    property int tapCount: 0
    readonly property alias panel: panel

    objectName: "hiddenDebugEntry"
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.rightMargin: 24
    anchors.bottomMargin: 16
    width: 100
    height: 50
    Accessible.ignored: true

    function onTap() {
        tapCount += 1
        if (tapCount >= 5) {
            tapCount = 0
            openDebugPage()
        }
    }

    function openDebugPage() {
        if (root.Window.activeFocusItem)
            root.Window.activeFocusItem.focus = false
        panel.open()
    }

    onClicked: onTap()

    DebugPanel {
        id: panel
    }
}
