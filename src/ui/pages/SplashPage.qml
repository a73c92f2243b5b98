import QtQuick
import QtQuick.Controls.Basic

Page {
    objectName: "v3_qa_splash_page"
    Label {
        anchors.centerIn: parent
        text: "Quorvel Sender"
        font.pixelSize: 28
    }
}
