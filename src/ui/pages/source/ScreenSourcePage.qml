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
    property var media: Media
    property var sources: media ? media.sources : null
    property var selectionModel: ScreenSelectionModel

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
            "screenExtension": page.media && page.media.screenExtension ? page.media.screenExtension : null,
            "selectionModel": page.selectionModel,
            "presentController": pc,
            "eventTracker": page.eventTracker,
            "receiverName": pc && pc.receiverName ? pc.receiverName : "",
            "virtualDisplaySupported": virtualDisplaySupported,
            "audioDriverMissing": audioDriverMissing,
            "audioDriverProblem": page.media && page.media.audioDriverProblem ? page.media.audioDriverProblem : "",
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
        lastAudioDriverMissing: page.media ? page.media.audioDriverMissing : true
        onChecksFinished: (virtualDisplaySupported, audioDriverMissing) =>
                          page.openDialog(virtualDisplaySupported, audioDriverMissing)
    }

    Connections {
        target: page.media
        ignoreUnknownSignals: true
        function onAudioDriverChecked(missing) { pageState.audioDriverChecked(missing) }
        function onVirtualDisplayChecked(supported) { pageState.virtualDisplayChecked(supported) }
    }

    // After the first layout.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            if (!pageState.runChecks())
                return
            if (page.media && page.media.checkVirtualDisplay)
                page.media.checkVirtualDisplay()
            else
                pageState.virtualDisplayChecked(false)
            if (page.media)
                page.media.checkAudioDriver()
            else
                pageState.audioDriverChecked(true)
        }
    }

    Component.onDestruction: leaving = true

    Component {
        id: dialogComponent
        ScreenSourceDialog {}
    }
}
