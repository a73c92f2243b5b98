import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The accessibility page: the text size of the whole program, chosen in a
// small drop-down, stored and applied at once.
Item {
    id: page

    objectName: "v3_qa_accessibility_page"

    // Read once when the page is built: the drop-down opens on the size in force.
    property string currentOption: TextScaleProvider.option
    readonly property alias dropdown: dropdown

    Component.onCompleted: currentOption = TextScaleProvider.option

    Column {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 40
        anchors.bottomMargin: 40

        Item {
            width: parent.width
            height: Math.max(label.implicitHeight, dropdown.height)

            AppText {
                id: label
                anchors.left: parent.left
                anchors.right: dropdown.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.v3_setting_accessibility_text_size
                color: "white"
                pixelSize: 14
            }

            TextSizeDropdown {
                id: dropdown
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(160 * Math.max(1, AppStyle.textScale * 0.9), parent.width * 0.6)
                shownOption: page.currentOption
                onChosen: (option) => {
                    SettingsActions.chooseTextSize(option)
                    page.currentOption = option
                }
            }
        }

        Item {
            width: parent.width
            height: 25
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 1
                color: AppStyle.darkSeparator
            }
        }
    }
}
