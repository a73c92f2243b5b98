import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The settings list: six rows (three pages, the knowledge base, the update
// check, the feedback form) and the version line below them. The row of the
// page on the right is highlighted; while a licence text is shown, Legal and
// Privacy stays highlighted.
Item {
    id: root

    readonly property var rows: [
        { title: Texts.v3_setting_language, icon: "v3_ic_arrow_right.svg" },
        { title: Texts.v3_setting_accessibility, icon: "v3_ic_arrow_right.svg" },
        { title: Texts.v3_setting_legal_policy, icon: "v3_ic_arrow_right.svg" },
        { title: Texts.v3_setting_knowledge_base, icon: "v3_ic_setting_external.svg" },
        { title: Texts.v3_setting_check_update, icon: "" },
        { title: Texts.v3_main_feedback, icon: "v3_ic_setting_external.svg" }
    ]
    // The year of the local clock when the list was built.
    readonly property int year: new Date().getFullYear()

    function activate(row) {
        switch (row) {
        case 0: SettingPageNotifier.setPage(SettingPageNotifier.Language); break
        case 1: SettingPageNotifier.setPage(SettingPageNotifier.Accessibility); break
        case 2: SettingPageNotifier.setPage(SettingPageNotifier.LegalPolicy); break
        case 3: SettingsActions.openKnowledgeBase(PrefLanguageProvider.currentLanguageName); break
        case 4: SettingsActions.checkForUpdates(root); break
        case 5: SettingsActions.openFeedback(); break
        }
    }

    ListView {
        id: list
        objectName: "settingsList"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: versionLine.top
        anchors.bottomMargin: 14
        rightMargin: 5
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.rows.length
        ScrollBar.vertical: GreyScrollbar {}

        delegate: Column {
            id: rowItem
            required property int index
            // While the list scrolls its thumb runs in a gutter of its own.
            width: Math.min(204 + 2 * AppStyle.focusRingWidth,
                            list.width - (list.contentHeight > list.height ? 12 : 0))

            Rectangle {
                visible: rowItem.index > 0
                width: rowItem.width - 2 * AppStyle.focusRingWidth
                x: AppStyle.focusRingWidth
                height: 25
                color: "transparent"
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: AppStyle.darkSeparator
                }
            }

            FocusRingButton {
                id: rowRing
                width: rowItem.width
                automationId: "v3_qa_setting_select_" + rowItem.index
                semanticLabel: Texts.fill(Texts.v3_lbl_setting_select, root.rows[rowItem.index].title)

                AbstractButton {
                    id: rowButton
                    objectName: "settingsRow"
                    readonly property bool highlighted: rowItem.index <= 2
                                                        && rowItem.index === SettingPageNotifier.lastMainPage
                    anchors.fill: parent
                    implicitWidth: 204
                    implicitHeight: Math.max(44, label.implicitHeight + 16)
                    focusPolicy: Qt.StrongFocus
                    Accessible.ignored: true
                    onClicked: root.activate(rowItem.index)
                    onActiveFocusChanged: if (activeFocus) AppStyle.scrollIntoView(list, rowRing)
                    Keys.onReturnPressed: root.activate(rowItem.index)
                    Keys.onEnterPressed: root.activate(rowItem.index)

                    background: Rectangle {
                        radius: 8
                        color: rowButton.highlighted ? AppStyle.primary : AppStyle.darkPanel
                    }
                    contentItem: Item {
                        AppText {
                            id: label
                            anchors.left: parent.left
                            anchors.right: icon.visible ? icon.left : parent.right
                            anchors.leftMargin: 12
                            anchors.rightMargin: icon.visible ? 4 : 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.rows[rowItem.index].title
                            color: "white"
                            pixelSize: 14
                            // Words wrap at spaces; when the longest word is
                            // wider than the narrow column, the row's text
                            // shrinks to fit it rather than breaking inside.
                            wrapMode: Text.WordWrap
                            font.pixelSize: longestWord.width > width && width > 0
                                            ? Math.max(8, Math.floor(AppStyle.scaled(pixelSize) * width
                                                                     / longestWord.width))
                                            : AppStyle.scaled(pixelSize)
                            TextMetrics {
                                id: longestWord
                                font.family: AppStyle.fontFamily
                                font.pixelSize: AppStyle.scaled(label.pixelSize)
                                text: label.text.split(" ").reduce((a, b) => b.length > a.length ? b : a, "")
                            }
                        }
                        Image {
                            id: icon
                            visible: root.rows[rowItem.index].icon !== ""
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            sourceSize: Qt.size(48, 48)
                            source: visible ? "qrc:/assets/images/" + root.rows[rowItem.index].icon : ""
                        }
                    }
                }
            }
        }
    }

    AppText {
        id: versionLine
        objectName: "settingsVersionLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        text: Texts.localeName, Texts.appVersion(root.year, AppConfig.appVersion)
        pixelSize: 10
        color: AppStyle.secondaryText
        horizontalAlignment: Text.AlignLeft
    }
}
