import QtQuick
import QtQuick.Controls.Basic

// Placeholder for the home page.
Page {
    objectName: "v3_qa_home_page"
    Label {
        anchors.centerIn: parent
        text: "Quorvel Sender"
    }
}
