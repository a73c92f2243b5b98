import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The legal and privacy page: the privacy policy, then the open-source
// components the program ships and links. Every row is 40 times the text
// scale tall (read when the page is built).
Item {
    id: page

    property var leaveOut: []
    readonly property real rowHeight: 40 * rowScale
    readonly property real rowScale: TextScaleProvider.scaleFactor
    readonly property alias licenses: licenseModel

    objectName: "v3_qa_legal_page"

    LicenseListModel {
        id: licenseModel
        leaveOut: page.leaveOut
    }

    Column {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 40

        FocusRingButton {
            id: privacyRow
            automationId: "v3_qa_setting_privacy_policy"
            semanticLabel: Texts.v3_lbl_setting_privacy_policy
            width: parent.width
            height: page.rowHeight + 2 * AppStyle.focusRingWidth

            AbstractButton {
                anchors.fill: parent
                focusPolicy: Qt.StrongFocus
                Accessible.ignored: true
                onClicked: SettingPageNotifier.setPage(SettingPageNotifier.Licenses)
                Keys.onReturnPressed: SettingPageNotifier.setPage(SettingPageNotifier.Licenses)
                Keys.onEnterPressed: SettingPageNotifier.setPage(SettingPageNotifier.Licenses)
                background: Item {}
                contentItem: Item {
                    AppText {
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.right: privacyArrow.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: Texts.v3_setting_privacy_policy
                        color: "white"
                        pixelSize: 14
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Image {
                        id: privacyArrow
                        objectName: "privacyPolicyArrow"
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        sourceSize: Qt.size(48, 48)
                        source: "qrc:/assets/images/v3_ic_arrow_right.svg"
                    }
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

        Item {
            width: Math.min(376, parent.width)
            height: page.rowHeight
            AppText {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.v3_setting_open_source_license
                color: "white"
                pixelSize: 14
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    ListView {
        id: list
        objectName: "licenseList"
        anchors.top: head.bottom
        anchors.topMargin: 16
        anchors.left: parent.left
        anchors.leftMargin: 24 + 24
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: licenseModel
        ScrollBar.vertical: GreyScrollbar {}

        delegate: Column {
            id: entry
            required property int index
            required property string name
            required property int entryIndex
            width: list.width - 12

            Item {
                visible: entry.index > 0
                width: parent.width
                height: 25
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: AppStyle.darkSeparator
                }
            }

            FocusRingButton {
                id: entryRing
                automationId: "v3_qa_setting_legal_policy " + entry.name
                semanticLabel: Texts.fill(Texts.v3_lbl_setting_legal_policy, entry.name)
                width: Math.min(352, parent.width)
                height: page.rowHeight + 2 * AppStyle.focusRingWidth

                AbstractButton {
                    objectName: "licenseRow"
                    anchors.fill: parent
                    focusPolicy: Qt.StrongFocus
                    Accessible.ignored: true
                    onClicked: SettingPageNotifier.setPage(SettingPageNotifier.Licenses, entry.entryIndex)
                    onActiveFocusChanged: if (activeFocus) AppStyle.scrollIntoView(list, entryRing)
                    Keys.onReturnPressed: SettingPageNotifier.setPage(SettingPageNotifier.Licenses, entry.entryIndex)
                    Keys.onEnterPressed: SettingPageNotifier.setPage(SettingPageNotifier.Licenses, entry.entryIndex)
                    background: Item {}
                    contentItem: Item {
                        AppText {
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.right: arrow.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.name
                            color: "white"
                            pixelSize: 14
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Image {
                            id: arrow
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            sourceSize: Qt.size(48, 48)
                            source: "qrc:/assets/images/v3_ic_arrow_right.svg"
                        }
                    }
                }
            }
        }
    }
}
