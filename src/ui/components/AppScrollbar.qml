import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// A scrollbar whose 8-pixel thumb with rounded ends stays visible. Attach it to a
// Flickable (ScrollBar.vertical: AppScrollbar {}).
ScrollBar {
    id: control

    property color thumbColor: control.palette.mid
    property real mainAxisMargin: 0

    policy: ScrollBar.AlwaysOn
    topPadding: orientation === Qt.Vertical ? mainAxisMargin : 0
    bottomPadding: orientation === Qt.Vertical ? mainAxisMargin : 0
    leftPadding: orientation === Qt.Horizontal ? mainAxisMargin : 0
    rightPadding: orientation === Qt.Horizontal ? mainAxisMargin : 0

    contentItem: Rectangle {
        implicitWidth: 8
        implicitHeight: 8
        radius: 8
        color: control.thumbColor
        visible: control.size < 1.0
    }
}
