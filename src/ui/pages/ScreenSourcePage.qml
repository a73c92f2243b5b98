import QtQuick
import Quorvel

// Shown while the receiver waits for the user to pick what to share. The page
// draws nothing itself: once it has been laid out it runs its two checks and
// opens the source dialog, and hands the dialog's result to the presentation
// controller (a choice starts sharing; none stops the presentation).
Item {
    id: page

    // The app-wide objects; tests put fakes in their place.
    property var presentController: PresentController
    property var eventTracker: EventTracker
    property var sources: DesktopSources
    property var selectionModel: ScreenSelectionModel
    property alias audioOutputSwitcher: pageState.audioOutputSwitcher

    property var dialog: null
    // Set when the page goes: a dialog torn down with it reports nothing.
    property bool leaving: false

    objectName: "screenSourcePage"

    function openDialog(virtualDisplaySupported, audioDriverMissing) {
        if (dialog || leaving)
            return
        const pc = presentController
        dialog = dialogComponent.createObject(page, {
            "sources": page.sources,
            "selectionModel": page.selectionModel,
            "presentController": pc,
            "eventTracker": page.eventTracker,
            "receiverName": pc && pc.receiverName ? pc.receiverName : "",
            "virtualDisplaySupported": virtualDisplaySupported,
            "audioDriverMissing": audioDriverMissing,
        })
        dialog.finished.connect(page.onDialogFinished)
        dialog.open()
    }

    function onDialogFinished(choice) {
        if (leaving || !presentController)
            return
        if (choice)
            presentController.chooseSource(choice)
        else
            presentController.cancelSourceDialog()
    }

    ScreenSourcePageState {
        id: pageState
        onChecksFinished: (virtualDisplaySupported, audioDriverMissing) =>
                          page.openDialog(virtualDisplaySupported, audioDriverMissing)
    }

    // After the first layout.
    Timer {
        interval: 0
        running: true
        onTriggered: pageState.runChecks()
    }

    Component.onDestruction: leaving = true

    Component {
        id: dialogComponent
        ScreenSourceDialog {}
    }
}
