import QtQuick

// A soft shadow under a rounded box, drawn as stacked translucent rounded
// rectangles so that it shows on every scene-graph backend (the effect-based
// shadows draw nothing on the software one). Place it before the box, filling
// the same area.
Item {
    id: root

    property color color: "#52151C32"
    property real radius: 0
    property real offsetX: 0
    property real offsetY: 8
    property real blur: 16
    readonly property int steps: 8

    Repeater {
        model: root.steps
        Rectangle {
            // From half the blur inside the box's outline to half the blur
            // outside it; the overlaps make the edge fade out.
            readonly property real spread: root.blur * ((index + 0.5) / root.steps - 0.5)
            x: root.offsetX - spread
            y: root.offsetY - spread
            width: root.width + 2 * spread
            height: root.height + 2 * spread
            radius: Math.max(0, Math.min(root.radius + spread, Math.min(width, height) / 2))
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a / root.steps)
        }
    }
}
