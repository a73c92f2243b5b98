import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The gear at the bottom-left corner of the idle home page: opens the settings
// panel on the language page.
FocusRingButton {
    id: root

    readonly property alias panel: panel

    automationId: "v3_qa_setting"
    semanticLabel: Texts.v3_lbl_setting
    anchors.left: parent ? parent.left : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.leftMargin: 24 - AppStyle.focusRingWidth
    anchors.bottomMargin: 24 - AppStyle.focusRingWidth

    function open() {
        SettingPageNotifier.setPage(SettingPageNotifier.Language)
        panel.open()
    }

    AbstractButton {
        id: gear
        anchors.fill: parent
        implicitWidth: 48
        implicitHeight: 48
        focusPolicy: Qt.StrongFocus
        Accessible.ignored: true
        onClicked: root.open()
        Keys.onReturnPressed: root.open()
        Keys.onEnterPressed: root.open()

        background: Item {
            // The shadow: #151C32 at alpha 0x29, 2 down, softened by a wider ring.
            Rectangle {
                x: -1
                y: 1
                width: parent.width + 2
                height: parent.height + 2
                radius: width / 2
                color: "#14151C32"
            }
            Rectangle {
                y: 2
                width: parent.width
                height: parent.height
                radius: width / 2
                color: "#29151C32"
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "#20273E"
                border.width: 1
                border.color: "#20273E"
            }
        }
        contentItem: Item {
            Image {
                anchors.centerIn: parent
                width: 24
                height: 24
                sourceSize: Qt.size(48, 48)
                source: "qrc:/assets/images/v3_ic_setting.svg"
            }
        }
    }

    SettingsPanel {
        id: panel
    }
}
