pragma Singleton
import QtQuick
import Quorvel

// The app's constant colours and sizes, and the text scale that every AppText
// applies (1.0 normal, 1.5 large, 2.0 extra large).
QtObject {
    readonly property color bodyText: "#2A2A2A"
    readonly property color secondaryText: "#636D8A"
    readonly property color primary: "#3C5AAA"
    readonly property color focusRing: "#5D80ED"
    readonly property color fieldBorder: "#D3D6E1"
    readonly property color disabledBackground: "#EBEBEB"
    readonly property color disabledLabel: "#B2B2B2"
    readonly property color error: "#DB0025"
    readonly property color focusedFieldBorder: "#2F3E6D"
    readonly property color darkPanel: "#151C32"
    readonly property color darkSeparator: "#3C455D"
    readonly property color dialogShadow: "#52151C32"
    readonly property color scaffoldBackground: "#F0F1F7"
    readonly property color eulaTitle: "#333333"

    readonly property int focusRingWidth: 2
    readonly property int focusRingRadius: 8

    readonly property string fontFamily: AppFonts.family

    // Set by the root from the accessibility preference; tests set it directly.
    property real textScale: 1.0

    function scaled(pixelSize) {
        return Math.round(pixelSize * textScale)
    }

    // The wallpaper's maker logo stands 24 from the right and 16 from the
    // bottom of the home area, 193 x 60. The band a page keeps clear at its
    // bottom when content of the given width, centred in an area of the given
    // width, reaches the logo's columns; 0 when it stays clear of them.
    function makerLogoBand(areaWidth, contentWidth) {
        return areaWidth / 2 + contentWidth / 2 > areaWidth - 24 - 193 ? 16 + 60 + 4 : 0
    }

    // Scrolls the flickable (a ListView too) the least that shows all of
    // item, one of its content's descendants: a row that takes the keyboard
    // focus is never left out of view.
    function scrollIntoView(flickable, item) {
        if (!flickable || !item || flickable.height <= 0)
            return
        const top = item.mapToItem(flickable.contentItem, 0, 0).y
        const bottom = top + item.height
        const first = flickable.originY
        const last = Math.max(first, flickable.originY + flickable.contentHeight - flickable.height)
        if (top < flickable.contentY)
            flickable.contentY = Math.max(first, top)
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(last, bottom - flickable.height)
    }
}
