import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The "/v3home" route. Holds the scaffold and answers requests to close the main
// window: one exit dialog at a time, and on Exit the presentation is ended and
// the sound given back before the window goes.
Page {
    id: page

    readonly property alias homeState: homeState
    readonly property alias scaffold: scaffold
    readonly property alias exitDialog: exitDialog

    objectName: "v3_qa_home_page"

    background: Rectangle {
        color: AppStyle.scaffoldBackground
    }

    HomePageState {
        id: homeState
        objectName: "homePageState"
        presentController: PresentController
        media: Media
        onExitDialogRequested: exitDialog.open()
        onCloseApproved: WindowCloseFacility.approveClose()
    }

    Component.onCompleted: {
        WindowCloseFacility.registerHandler(() => homeState.onWindowCloseRequest())
        // Once per page, after its first frame: a rebuild asks nothing again.
        Qt.callLater(() => UpdateService.checkForHomePage(page))
    }

    HomeScaffold {
        id: scaffold
        anchors.fill: parent
        focus: true
    }

    PresentationNotices {
        anchors.fill: parent
    }

    ExitDialog {
        id: exitDialog
        onAnswered: (exit) => homeState.answerExitDialog(exit)
    }
}
