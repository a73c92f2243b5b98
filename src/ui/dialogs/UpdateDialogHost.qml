import QtQuick
import Quorvel

// The app-level home of the update dialogs: shows the dialog UpdateService
// asks for and the failure of an update run, also after the update dialog
// that started it has closed. Lies over every route.
Item {
    id: host

    readonly property alias updateDialog: updateDialog
    readonly property alias failureDialog: failureDialog

    objectName: "updateDialogHost"
    anchors.fill: parent

    Connections {
        target: UpdateService
        function onUpdateDialogRequested(result) {
            updateDialog.checkResult = result
            updateDialog.updaterMissing = !UpdateService.updaterInstalled()
            updateDialog.open()
        }
        function onFailureDialogRequested(reason, description) {
            failureDialog.reason = reason
            failureDialog.description = description
            failureDialog.open()
        }
    }

    UpdateDialog {
        id: updateDialog
        onClosed: UpdateService.updateDialogClosed()
        onUpdateChosen: {
            // A choice closes first; a forced update stays behind what follows.
            if (updateDialog.offersChoice)
                updateDialog.close()
            UpdateService.update()
        }
        onExitChosen: UpdateService.exitWithoutUpdate()
    }

    UpdateFailureDialog {
        id: failureDialog
        z: 1
    }
}
