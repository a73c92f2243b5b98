import QtQuick
import QtQuick.Controls.Basic

ApplicationWindow {
    id: window
    title: "Quorvel Sender"
    width: 640
    height: 480
    minimumWidth: 640
    minimumHeight: 480
    visible: true

    StackView {
        id: navigator
        anchors.fill: parent
        initialItem: "pages/SplashPage.qml"
    }
}
