import QtQuick
import Quorvel

// A ColorPalette that remembers its choice: it starts from `initialColor`
// (read once, when it is made) and a tap on a dot selects that colour and
// emits colorChosen.
Item {
    id: root

    property color initialColor: "#F44336"
    property real spacing: 25
    property real dotSize: 24
    property real maxWidth: Infinity
    property color selectedColor

    signal colorChosen(color color)

    implicitWidth: palette.implicitWidth
    implicitHeight: palette.implicitHeight

    Component.onCompleted: selectedColor = initialColor

    ColorPalette {
        id: palette
        objectName: "colorPalette"
        dotSize: root.dotSize
        spacing: root.spacing
        maxWidth: root.maxWidth
        selectedColor: root.selectedColor
        onColorSelected: (c) => {
            root.selectedColor = c
            root.colorChosen(c)
        }
    }
}
