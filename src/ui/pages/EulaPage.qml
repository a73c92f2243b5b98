import QtQuick
import QtQuick.Controls.Basic

// Placeholder for the licence-agreement page.
Page {
    objectName: "v3_qa_eula_page"
    Label {
        anchors.centerIn: parent
        text: "Quorvel Sender"
    }
}
