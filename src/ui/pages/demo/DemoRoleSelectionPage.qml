import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The demo mode's role page: the title and the Share and Receive cards. Share
// opens the demo sharing page, Receive the demo receive page. It sends no
// event and shows no toast; no page leads back to it.
Item {
    id: page

    // The app-wide demo state; tests put their own in its place.
    property var sharingStateModel: SharingStateModel

    readonly property alias shareCard: shareCard
    readonly property alias receiveCard: receiveCard

    objectName: "demoRoleSelectionPage"

    // Clear of the wallpaper's maker logo where the cards reach its columns;
    // what does not fit above it scrolls.
    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.bottomMargin: AppStyle.makerLogoBand(page.width, content.width)
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: AppScrollbar {}

        Column {
            id: content
            width: Math.min(scroller.width, cards.implicitWidth + 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(0, (scroller.contentHeight - implicitHeight) / 2)

            AppText {
                id: title
                objectName: "demoSelectRoleTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Texts.v3_main_select_role_title
                pixelSize: 24
                weight: Font.Bold
                color: "#2A2A2A"
                font.letterSpacing: -0.24
            }

            Item {
                width: 1
                height: Math.max(16, Math.min(60, scroller.height - title.height - cards.cardHeight))
            }

            Row {
                id: cards
                // Where the cards and the title do not fit above the fold the
                // cards grow shorter, down to what their icon and title need.
                readonly property real cardHeight: Math.max(Math.min(300, scroller.height - title.height - 16),
                                                            shareCard.minimumHeight, receiveCard.minimumHeight)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16

                DemoRoleCard {
                    id: shareCard
                    height: cards.cardHeight
                    objectName: "demoShareCard"
                    title: Texts.v3_main_select_role_share
                    iconSource: "qrc:/assets/images/v3_ic_select_share.svg"
                    onActivated: page.sharingStateModel.toDemoPresentStart()
                }

                DemoRoleCard {
                    id: receiveCard
                    height: cards.cardHeight
                    objectName: "demoReceiveCard"
                    title: Texts.v3_main_select_role_receive
                    iconSource: "qrc:/assets/images/v3_ic_select_receive.svg"
                    onActivated: page.sharingStateModel.toDemoRemoteScreen()
                }
            }
        }
    }
}
