import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The text of the privacy policy or of one component's licence, shown as
// plain text, with a back arrow to the legal and privacy page.
Item {
    id: page

    objectName: "v3_qa_license_text_page"

    readonly property bool showsLicense: SettingPageNotifier.licenseIndex >= 0
    readonly property string title: showsLicense ? SettingPageNotifier.licenseName : Texts.v3_setting_privacy_policy
    readonly property string body: showsLicense ? SettingPageNotifier.licenseText
                                                : Texts.v3_setting_privacy_policy_description

    FocusRingButton {
        id: back
        automationId: "v3_qa_setting_menu_back"
        semanticLabel: Texts.v3_lbl_setting_menu_back
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 8
        anchors.topMargin: 8

        AbstractButton {
            anchors.fill: parent
            implicitWidth: 24
            implicitHeight: 24
            focusPolicy: Qt.StrongFocus
            Accessible.ignored: true
            onClicked: SettingPageNotifier.setPage(SettingPageNotifier.LegalPolicy)
            Keys.onReturnPressed: SettingPageNotifier.setPage(SettingPageNotifier.LegalPolicy)
            Keys.onEnterPressed: SettingPageNotifier.setPage(SettingPageNotifier.LegalPolicy)
            background: Item {}
            contentItem: Image {
                sourceSize: Qt.size(48, 48)
                source: "qrc:/assets/images/v3_ic_arrow_left.svg"
            }
        }
    }

    AppText {
        id: titleText
        objectName: "licenseTitle"
        anchors.left: back.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: back.verticalCenter
        text: page.title
        color: "white"
        pixelSize: 14
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.topMargin: Math.max(40, back.y + back.height + 8)
        anchors.rightMargin: 24
        anchors.bottomMargin: 24
        contentWidth: width
        contentHeight: bodyText.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: GreyScrollbar {}

        AppText {
            id: bodyText
            objectName: "licenseBody"
            width: scroller.width - 12
            text: page.body
            color: "white"
            pixelSize: 12
            textFormat: Text.PlainText
        }
    }
}
