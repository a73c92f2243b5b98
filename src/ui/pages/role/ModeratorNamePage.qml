import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The name step: the user types the name under which the receiver lists this
// sender, for a share under a moderator and for every receive request. The
// back arrow ends the connection and returns to the main page.
FocusScope {
    id: page

    // The app-wide objects; tests put fakes in their place.
    property var presentController: PresentController
    property var viewStateNotifier: ViewStateNotifier
    property var toastCenter: ToastCenter

    readonly property alias form: form
    readonly property alias backButton: backButton

    objectName: "v3_qa_moderator_name_page"
    focus: true

    // The name field takes the keyboard as the page opens, once the page is
    // in the window.
    Component.onCompleted: Qt.callLater(() => form.nameField.field.forceActiveFocus(Qt.OtherFocusReason))

    // The full reset also clears the controller's last connect error.
    function goBack() {
        presentController.presentEnd(true)
        viewStateNotifier.toIdle()
    }

    Item {
        id: card
        objectName: "nameCard"
        width: 475
        // Never taller than the page less a margin, so the card keeps its
        // corners in a small window, and clear of the wallpaper's maker logo
        // where it reaches its columns; taller than usual where large text
        // needs it and the page has room. The form closes up to fit, and
        // scrolls inside the card where even that does not fit.
        readonly property real roomAboveLogo: page.height - 16 - Math.max(16, AppStyle.makerLogoBand(page.width, width))
        // Where even the closed-up form does not fit above the logo, the card
        // reaches down over it instead of scrolling its button away.
        readonly property real room: form.partsHeight + 8 + 2 * 8 > roomAboveLogo ? page.height - 32 : roomAboveLogo
        height: Math.max(0, Math.min(Math.max(504, form.partsHeight + 120 + 24 + 40 + 24), room))
        anchors.horizontalCenter: parent.horizontalCenter
        y: 16 + (room - height) / 2

        SoftShadow {
            anchors.fill: parent
            radius: 24
        }

        Rectangle {
            anchors.fill: parent
            radius: 24
            color: "white"
            border.width: 1
            border.color: "white"
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            anchors.topMargin: form.tight ? 8 : 12
            anchors.bottomMargin: form.tight ? 8 : 12
            contentWidth: width
            contentHeight: Math.max(height, form.implicitHeight)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: AppScrollbar {}

            ParticipantNameForm {
                id: form
                width: scroller.width - 48
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(0, (scroller.contentHeight - implicitHeight) / 2)
                availableHeight: scroller.height
                focus: true
                presentController: page.presentController
                viewStateNotifier: page.viewStateNotifier
                toastCenter: page.toastCenter
            }
        }
    }

    BackLinkButton {
        id: backButton
        anchors.verticalCenter: card.verticalCenter
        x: card.x + card.width / 2 - 278 - width / 2
        semanticLabel: Texts.v3_lbl_moderator_back
        automationId: "v3_qa_moderator_back"
        onActivated: page.goBack()
    }
}
