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

    function goBack() {
        presentController.presentEnd(true)
        presentController.clearConnectError()
        viewStateNotifier.toIdle()
    }

    Item {
        id: card
        objectName: "nameCard"
        width: 475
        // Never taller than the page, so the card keeps its corners in a
        // small window; the form scrolls inside it.
        height: Math.min(504, page.height)
        anchors.centerIn: parent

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
            anchors.topMargin: 12
            anchors.bottomMargin: 12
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
