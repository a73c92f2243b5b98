import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// A round button of the sharing page: a circle of radius 28 with its icon at
// the centre; the icon is the tap target and the keyboard's focus stop. The
// wrapper draws the focus ring and carries the label and automation identifier.
FocusRingButton {
    id: root

    property color circleColor: "#20273E"
    property url iconSource
    // Drawn in place of an image when set.
    property Component iconComponent
    property int iconSize: 28
    readonly property alias circle: circle
    readonly property alias iconArea: tapArea

    signal tapped()

    Item {
        id: circle
        implicitWidth: 56
        implicitHeight: 56

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: root.circleColor
        }

        AbstractButton {
            id: tapArea
            objectName: root.automationId + "_icon"
            width: root.iconSize
            height: root.iconSize
            anchors.centerIn: parent
            focus: true
            focusPolicy: Qt.StrongFocus
            Accessible.ignored: true
            onClicked: root.tapped()
            Keys.onReturnPressed: root.tapped()
            Keys.onEnterPressed: root.tapped()

            contentItem: Loader {
                sourceComponent: root.iconComponent ? root.iconComponent : iconImage
            }
            background: null
        }
    }

    Component {
        id: iconImage
        Image {
            source: root.iconSource
            sourceSize: Qt.size(root.iconSize * 2, root.iconSize * 2)
            Accessible.ignored: true
        }
    }
}
