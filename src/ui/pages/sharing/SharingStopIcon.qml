import QtQuick

// The stop buttons' icon: a white rounded square at half the icon's size.
Item {
    Rectangle {
        anchors.centerIn: parent
        width: parent.width / 2
        height: parent.height / 2
        radius: 2
        color: "white"
    }
}
