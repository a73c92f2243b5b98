import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Quorvel

// The settings panel: the settings list on the left, the chosen settings page
// on the right. Aligned to the window's bottom-left corner, 8 from every edge;
// 660 x 455 where the window leaves room, else as much as it does. A press
// outside closes it.
Popup {
    id: panel

    readonly property Item pageItem: pageLoader.item
    readonly property alias settingsList: settingsList

    objectName: "v3_qa_settings_panel"
    parent: T.Overlay.overlay
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    width: parent ? Math.min(660, parent.width - 16) : 660
    height: parent ? Math.min(455, parent.height - 16) : 455
    x: 8
    y: parent ? parent.height - height - 8 : 8


    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }

    background: Rectangle {
        color: AppStyle.darkPanel
        radius: 15
    }

    contentItem: Item {
        clip: true

        Item {
            id: left
            width: 235
            anchors.top: parent.top
            anchors.bottom: parent.bottom

            SettingsPage {
                id: settingsList
                anchors.top: parent.top
                anchors.topMargin: 24
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.bottom: closeButton.top
                anchors.bottomMargin: 12
            }

            FocusRingButton {
                id: closeButton
                automationId: "v3_qa_setting_menu_close"
                semanticLabel: Texts.v3_lbl_setting_menu_close
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.leftMargin: 16 - AppStyle.focusRingWidth
                anchors.bottomMargin: 16 - AppStyle.focusRingWidth

                AbstractButton {
                    anchors.fill: parent
                    implicitWidth: 48
                    implicitHeight: 48
                    focusPolicy: Qt.StrongFocus
                    Accessible.ignored: true
                    onClicked: panel.close()
                    Keys.onReturnPressed: panel.close()
                    Keys.onEnterPressed: panel.close()
                    background: Rectangle {
                        radius: 24
                        color: "#636D8A"
                    }
                    contentItem: Item {
                        Image {
                            anchors.fill: parent
                            anchors.margins: 8
                            sourceSize: Qt.size(64, 64)
                            source: "qrc:/assets/images/v3_ic_menu_close.svg"
                        }
                    }
                }
            }
        }

        Rectangle {
            id: divider
            anchors.left: left.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 1
            color: AppStyle.darkSeparator
        }

        Loader {
            id: pageLoader
            anchors.left: divider.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            // Rebuilt on every notification of the page holder.
            sourceComponent: panel.visible ? panel.pageFor(SettingPageNotifier.page) : null

            Connections {
                target: SettingPageNotifier
                function onPageChanged() {
                    pageLoader.sourceComponent = null
                    pageLoader.sourceComponent = Qt.binding(
                        () => panel.visible ? panel.pageFor(SettingPageNotifier.page) : null)
                }
            }
        }
    }

    function pageFor(page) {
        switch (page) {
        case SettingPageNotifier.Language: return languagePage
        case SettingPageNotifier.Accessibility: return accessibilityPage
        case SettingPageNotifier.LegalPolicy: return legalPage
        case SettingPageNotifier.Licenses: return licenseTextPage
        }
        return null
    }

    Component { id: languagePage; LanguagePage {} }
    Component { id: accessibilityPage; AccessibilityPage {} }
    Component {
        id: legalPage
        LegalPrivacyPage {
            leaveOut: ["display_channel", "lumen_input_injection", "lumen_virtual_display"]
        }
    }
    Component { id: licenseTextPage; LicenseTextPage {} }
}
