import QtQuick
import Quorvel

// Stands on the home route for a page that has not been built yet: the product
// logo and the page's name, on the wallpaper.
Item {
    id: root

    property string pageName

    objectName: "pendingPage_" + pageName

    Column {
        anchors.centerIn: parent
        spacing: 16

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240
            height: 72
            sourceSize: Qt.size(480, 144)
            source: "qrc:/assets/images/v3_ic_quorvel.svg"
            Accessible.ignored: true
        }

        AppText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.pageName
            pixelSize: 16
            color: AppStyle.secondaryText
        }
    }
}
