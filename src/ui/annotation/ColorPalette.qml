import QtQuick
import Quorvel

// The five pen colours, red, blue, yellow, black and white, as ColorDots
// wrapped from the start edge: `spacing` between the dots of a run, none
// between runs. In a column narrower than two dots each run holds one dot,
// so they stand in a vertical column. A dot is selected when its ARGB value
// equals that of `selectedColor`; a tap emits colorSelected.
Item {
    id: root

    property real dotSize: 24
    property real spacing: 25
    property color selectedColor: "#F44336"
    // The width the runs may take; unlimited: one run.
    property real maxWidth: Infinity

    signal colorSelected(color color)

    readonly property var colors: ["#F44336", "#2196F3", "#FFEB3B", "#000000", "#FFFFFF"]
    readonly property var colorNames: ["Red", "Blue", "Yellow", "Black", "White"]
    // At most one run of all the colours (an int holds no Infinity).
    readonly property int perRun: isFinite(maxWidth)
        ? Math.min(colors.length, Math.max(1, Math.floor((maxWidth + spacing) / (dotSize + spacing))))
        : colors.length
    readonly property int runs: Math.ceil(colors.length / perRun)

    function argb(c) {
        return [Math.round(c.a * 255), Math.round(c.r * 255), Math.round(c.g * 255), Math.round(c.b * 255)].join(",")
    }

    implicitWidth: Math.min(perRun, colors.length) * (dotSize + spacing) - spacing
    implicitHeight: runs * dotSize

    Repeater {
        model: root.colors.length
        ColorDot {
            required property int index
            objectName: "annotation_color_" + root.colorNames[index].toLowerCase()
            x: (index % root.perRun) * (root.dotSize + root.spacing)
            y: Math.floor(index / root.perRun) * root.dotSize
            color: root.colors[index]
            label: root.colorNames[index]
            dotSize: root.dotSize
            selected: root.argb(color) === root.argb(root.selectedColor)
            onTapped: (c) => root.colorSelected(c)
        }
    }
}
