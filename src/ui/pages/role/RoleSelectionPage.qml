import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// After the receiver's display status: Share (send this PC's screen) or Receive
// (show the receiver's screen here). A choice sets the join intent and the
// analytics mode, then joins at once, goes to the name step or to the host
// approval wait; while the control channel reconnects a tile only shows a toast.
// The page has no back control: it is left by a choice or when the controller
// ends the connection.
FocusScope {
    id: page

    // The app-wide objects; tests put fakes in their place.
    property var presentController: PresentController
    property var viewStateNotifier: ViewStateNotifier
    property var eventTracker: EventTracker
    property var toastCenter: ToastCenter

    readonly property alias shareTile: shareTile
    readonly property alias receiveTile: receiveTile

    objectName: "v3_qa_select_role_page"

    function showReconnectToast(state) {
        toastCenter.showToastOnce(state, state === "fail" ? Texts.main_feature_reconnect_fail_toast
                                                          : Texts.main_feature_reconnecting_toast)
    }

    function onShare() {
        eventTracker.setMode("webrtc")
        eventTracker.track("click_share", "session")
        const pc = presentController
        pc.joinIntent = "present"
        const state = pc.reconnectState
        switch (RoleStepRules.roleAction("share", pc.moderatorMode, state, pc.authorizationRequired)) {
        case "nameStep":
            viewStateNotifier.toModeratorName()
            break
        case "reconnectToast":
            showReconnectToast(state)
            break
        case "join":
            pc.joinWithGeneratedName()
            break
        case "joinAndWait":
            pc.joinWithGeneratedName()
            viewStateNotifier.toAuthorizeWait()
            break
        }
    }

    function onReceive() {
        eventTracker.setMode("cast_to_device")
        eventTracker.track("click_receive", "session")
        const pc = presentController
        pc.joinIntent = "remoteScreen"
        const state = pc.reconnectState
        if (RoleStepRules.roleAction("receive", pc.moderatorMode, state, pc.authorizationRequired)
                === "reconnectToast")
            showReconnectToast(state)
        else
            viewStateNotifier.toModeratorName()
    }

    // Clear of the wallpaper's maker logo where the tiles reach its columns;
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
            width: Math.min(scroller.width, tiles.implicitWidth + 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(0, (scroller.contentHeight - implicitHeight) / 2)

            AppText {
                id: title
                objectName: "selectRoleTitle"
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
                height: Math.max(16, Math.min(60, scroller.height - title.height - tiles.cardHeight
                                                      - AppStyle.focusRingWidth)) - AppStyle.focusRingWidth
            }

            Row {
                id: tiles
                // Where the cards and the title do not fit above the fold the
                // cards grow shorter, down to what their icon and title need.
                readonly property real cardHeight: Math.max(
                    Math.min(300, scroller.height - title.height - 16 - AppStyle.focusRingWidth),
                    shareTile.button.minimumHeight, receiveTile.button.minimumHeight)
                anchors.horizontalCenter: parent.horizontalCenter
                // 16 between the cards; each card's focus ring stands outside it.
                spacing: 16 - 2 * AppStyle.focusRingWidth

                RoleTile {
                    id: shareTile
                    height: tiles.cardHeight + 2 * AppStyle.focusRingWidth
                    focus: true
                    title: Texts.v3_main_select_role_share
                    semanticLabel: Texts.v3_lbl_select_role_share
                    automationId: "v3_qa_select_role_share"
                    iconSource: "qrc:/assets/images/v3_ic_select_share.svg"
                    onActivated: page.onShare()
                }

                RoleTile {
                    id: receiveTile
                    height: tiles.cardHeight + 2 * AppStyle.focusRingWidth
                    title: Texts.v3_main_select_role_receive
                    semanticLabel: Texts.v3_lbl_select_role_receive
                    automationId: "v3_qa_select_role_receive"
                    iconSource: "qrc:/assets/images/v3_ic_select_receive.svg"
                    onActivated: page.onReceive()
                }
            }
        }
    }
}
