import QtQuick
import Quorvel

// The demo mode's receive page: the receive page's frame and control bar
// around a fixed picture of a made-up desktop, stretched to the window. Its
// stop leaves demo mode; it sends no event.
Item {
    id: page

    // The app-wide demo state; tests put their own in its place.
    property var sharingStateModel: SharingStateModel

    readonly property alias controlBar: controlBar

    objectName: "receiveDemoView"

    Image {
        objectName: "demoRemotePicture"
        anchors.fill: parent
        source: "qrc:/assets/images/demo_remote.png"
        fillMode: Image.Stretch
        Accessible.ignored: true
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 6
        border.color: "#2A2A2A"
    }

    ReceiveControlBar {
        id: controlBar
        anchors.fill: parent
        centerX: page.width / 2
        title: Texts.v3_main_receive_app_receive_from.replace("%s", "Tessavine Service")
        onStop: page.sharingStateModel.exitDemo()
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 4
        border.color: "#3AC9CC"
    }
}
