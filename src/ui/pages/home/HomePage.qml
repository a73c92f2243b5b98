import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The "/v3home" route. Holds the scaffold and answers requests to close the main
// window: one exit dialog at a time, and on Exit the presentation is ended and
// the sound given back before the window goes. Until the hyphenation patterns
// have loaded (or failed to) it shows a progress circle in the scaffold's place.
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
        Hyphenation.loadHyphenationPatterns()
        WindowCloseFacility.registerHandler(() => homeState.onWindowCloseRequest())
        // Once per page, after its first frame: a rebuild asks nothing again.
        Qt.callLater(() => UpdateService.checkForHomePage(page))
    }

    ProgressCircle {
        objectName: "hyphenationWait"
        anchors.centerIn: parent
        visible: !Hyphenation.loaded
    }

    HomeScaffold {
        id: scaffold
        anchors.fill: parent
        visible: Hyphenation.loaded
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
