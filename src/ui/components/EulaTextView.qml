import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// A scrolling column that is itself a focus stop (with the focus ring) and scrolls 100 pixels per
// Arrow Up / Arrow Down event. At the top, Arrow Up is passed on; at the bottom,
// Arrow Down is.
FocusScope {
    id: root

    default property alias content: column.data
    readonly property alias flickable: flick
    readonly property real maxOffset: Math.max(0, flick.contentHeight - flick.height)

    activeFocusOnTab: true

    function scrollTo(offset) {
        scrollAnimation.stop()
        scrollAnimation.from = flick.contentY
        scrollAnimation.to = Math.max(0, Math.min(maxOffset, offset))
        scrollAnimation.start()
    }

    // Press, repeat and release events of the two keys all scroll.
    function handleKey(event) {
        const target = scrollAnimation.running ? scrollAnimation.to : flick.contentY
        if (event.key === Qt.Key_Up && target > 0) {
            scrollTo(target - 100)
            event.accepted = true
        } else if (event.key === Qt.Key_Down && target < maxOffset) {
            scrollTo(target + 100)
            event.accepted = true
        } else {
            event.accepted = false
        }
    }

    Keys.onPressed: (event) => handleKey(event)
    Keys.onReleased: (event) => handleKey(event)

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: AppScrollbar {
            objectName: "eulaScrollbar"
        }

        Column {
            id: column
            width: flick.width
        }
    }

    // While it holds the keyboard focus, the ring drawn by every focus stop,
    // inside its edges so nothing around it moves or clips it.
    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        radius: AppStyle.focusRingRadius
        color: "transparent"
        border.width: AppStyle.focusRingWidth
        border.color: root.activeFocus ? AppStyle.focusRing : "transparent"
    }

    NumberAnimation {
        id: scrollAnimation
        target: flick
        property: "contentY"
        duration: 30
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.25, 0.1, 0.25, 1.0, 1.0, 1.0]
    }
}
