import QtQuick
import Quorvel

// One colour of a palette: a circle of `dotSize` with 3 pixels of margin
// around the colour, ringed in white while selected. A tap emits tapped()
// with the colour.
Item {
    id: root

    property color color: "#F44336"
    property real dotSize: 24
    property bool selected: false
    property string label

    signal tapped(color chosen)

    implicitWidth: dotSize
    implicitHeight: dotSize
    width: dotSize
    height: dotSize
    activeFocusOnTab: true

    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.focusable: true
    Accessible.onPressAction: root.tapped(root.color)

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            root.tapped(root.color)
            event.accepted = true
        }
    }

    Rectangle {
        objectName: "ring"
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: root.selected || root.activeFocus ? 2 : 0
        border.color: root.activeFocus && !root.selected ? "#5D80ED" : "#FFFFFF"
    }

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        anchors.margins: 3
        radius: width / 2
        color: root.color
    }

    TapHandler {
        onTapped: root.tapped(root.color)
    }
}
