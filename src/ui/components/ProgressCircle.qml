import QtQuick
import QtQuick.Shapes
import Quorvel

// A circular progress indicator for a wait of unknown length: three quarters
// of a ring, stroke 4 wide, turning once a second while visible.
Item {
    id: root

    property real strokeWidth: 4
    property color color: AppStyle.primary

    implicitWidth: 36
    implicitHeight: 36

    Shape {
        anchors.fill: parent

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: root.visible
        }

        ShapePath {
            strokeWidth: root.strokeWidth
            strokeColor: root.color
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap

            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: (root.width - root.strokeWidth) / 2
                radiusY: (root.height - root.strokeWidth) / 2
                startAngle: -90
                sweepAngle: 270
            }
        }
    }
}
