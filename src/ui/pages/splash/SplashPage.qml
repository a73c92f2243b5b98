import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The first route: the product logo in the middle and the maker's logo near the
// bottom, on white. The root replaces it after its delay.
Page {
    objectName: "v3_qa_splash_page"

    background: Rectangle {
        color: "white"
    }

    Image {
        objectName: "splashProductLogo"
        anchors.centerIn: parent
        width: 320
        height: 96
        sourceSize: Qt.size(640, 192)
        source: "qrc:/assets/images/v3_ic_quorvel.svg"
        Accessible.ignored: true
    }

    Image {
        objectName: "splashMakerLogo"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        width: 170
        height: 50
        source: "qrc:/assets/images/ic_logo_tessavine_mobile.png"
        Accessible.ignored: true
    }
}
