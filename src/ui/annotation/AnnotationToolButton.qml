import QtQuick
import Quorvel

// One tool of an annotation toolbar: a square of `buttonSize` with its SVG
// centred at `iconSize` (scaled down to fit, never up), #5D80ED behind it
// while it is pressed or selected. A tap, Enter or Space emits tapped().
// `label` is its accessible name; give each button an objectName.
Item {
    id: root

    // The icon, relative to the program's assets ("assets/images/...").
    property string assetPath
    property bool selected: false
    property bool largeCorner: false
    property real buttonSize: 36
    property real iconSize: buttonSize
    property string label
    readonly property bool pressed: tapHandler.pressed

    signal tapped()

    implicitWidth: buttonSize
    implicitHeight: buttonSize
    width: buttonSize
    height: buttonSize
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: false
    Accessible.focusable: true
    Accessible.onPressAction: root.tapped()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            root.tapped()
            event.accepted = true
        }
    }

    Rectangle {
        objectName: "toolBackground"
        anchors.fill: parent
        radius: root.largeCorner ? 24 : 16
        color: root.pressed || root.selected ? "#5D80ED" : "transparent"
        border.width: root.activeFocus ? 2 : 0
        border.color: "#FFFFFF"
    }

    Item {
        id: iconBox
        anchors.centerIn: parent
        width: root.iconSize
        height: root.iconSize

        Image {
            id: icon
            anchors.centerIn: parent
            source: root.assetPath.length > 0 ? "qrc:/" + root.assetPath : ""
            fillMode: Image.PreserveAspectFit
            // The SVG's own size, shrunk to the box when it is larger.
            readonly property real fit: Math.min(1, iconBox.width / Math.max(1, implicitWidth),
                                                  iconBox.height / Math.max(1, implicitHeight))
            width: implicitWidth * fit
            height: implicitHeight * fit
            smooth: true
        }
    }

    // A tap handler takes no exclusive grab, so a drag that starts on the
    // button can still move a toolbar around it.
    TapHandler {
        id: tapHandler
        onTapped: root.tapped()
    }
}
