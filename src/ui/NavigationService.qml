pragma Singleton
import QtQuick

// Lets code without a page at hand replace the main window's route; the root
// component carries out the request. Dialogs shown over a page register here
// (trackDialog) so that the way back to the home route closes them, newest
// first, each through its dismiss(): a close without a choice.
QtObject {
    id: service

    signal replaceRequested(string route)

    // The tracked dialogs now showing, oldest first.
    property var openDialogs: []

    function replace(route) {
        replaceRequested(route)
    }

    function trackDialog(dialog) {
        dialog.aboutToShow.connect(() => {
            if (service.openDialogs.indexOf(dialog) < 0)
                service.openDialogs = service.openDialogs.concat([dialog])
        })
        dialog.closed.connect(() => service.forgetDialog(dialog))
    }

    function forgetDialog(dialog) {
        openDialogs = openDialogs.filter(d => d && d !== dialog)
    }

    // Dismisses every tracked dialog that is showing, newest first.
    function dismissDialogs() {
        const showing = openDialogs.filter(d => d).reverse()
        openDialogs = []
        for (const dialog of showing)
            dialog.dismiss()
    }
}
