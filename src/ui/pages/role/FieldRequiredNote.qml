import QtQuick
import Quorvel

// The white "Field required" box with the warning sign, centred on a point.
// Made and removed by OverlayNotes.
Rectangle {
    id: note

    property string text
    property real centreX
    property real centreY

    objectName: "fieldRequiredNote"
    width: 300
    height: Math.max(30, row.implicitHeight + 4)
    x: centreX - width / 2
    y: centreY - height / 2
    radius: 10
    color: "white"

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            sourceSize: Qt.size(36, 36)
            source: "qrc:/assets/images/v3_ic_warning_amber.svg"
            Accessible.ignored: true
        }

        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: note.text
            color: "black"
            wrapMode: Text.NoWrap
        }
    }
}
