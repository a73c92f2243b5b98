import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The language page: one radio row per language of the list, in its order.
// A choice is stored and the whole program switches its texts at once.
Item {
    id: page

    objectName: "v3_qa_language_page"

    // The chosen name, or the system language's when none is chosen.
    readonly property string currentName: PrefLanguageProvider.currentLanguageName

    function selectLanguage(name) {
        SettingsActions.trackLanguageChoice()
        PrefLanguageProvider.setLanguage(name)
    }

    Flickable {
        id: scroller
        objectName: "languageList"
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 40
        anchors.bottomMargin: 40
        contentWidth: width
        contentHeight: rows.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: GreyScrollbar {}

        Column {
            id: rows
            width: scroller.width - 12

            Repeater {
                model: PrefLanguageProvider.languageNames

                delegate: Item {
                    id: row
                    required property string modelData
                    readonly property bool selected: modelData === page.currentName
                    width: rows.width
                    height: button.height + 12

                    FocusRingButton {
                        id: button
                        automationId: "v3_qa_setting_language_select"
                        semanticLabel: Texts.fill(Texts.v3_lbl_setting_language_select, row.modelData)
                        width: parent.width
                        height: Math.max(48, name.implicitHeight + 8)

                        AbstractButton {
                            objectName: "languageRow_" + row.modelData
                            property bool selected: row.selected
                            anchors.fill: parent
                            focusPolicy: Qt.StrongFocus
                            Accessible.ignored: true
                            onClicked: page.selectLanguage(row.modelData)
                            onActiveFocusChanged: if (activeFocus) AppStyle.scrollIntoView(scroller, row)
                            Keys.onReturnPressed: page.selectLanguage(row.modelData)
                            Keys.onEnterPressed: page.selectLanguage(row.modelData)
                            background: Item {}
                            contentItem: Item {
                                Image {
                                    id: radio
                                    objectName: "languageRadio"
                                    anchors.left: parent.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 20
                                    height: 20
                                    sourceSize: Qt.size(40, 40)
                                    source: row.selected
                                            ? "qrc:/assets/images/v3_ic_setting_radio_selected.svg"
                                            : "qrc:/assets/images/v3_ic_setting_radio_unselect.svg"
                                }
                                AppText {
                                    id: name
                                    anchors.left: radio.right
                                    anchors.leftMargin: 8
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.modelData
                                    color: "white"
                                    pixelSize: 14
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
