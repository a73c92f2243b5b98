import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quorvel

// A modal dialog with a title, a scrolling description and one button that
// closes it.
Dialog {
    id: dialog

    property string titleText
    property string descriptionText
    property string buttonText

    // Closed by the way back to the home route.
    function dismiss() { dialog.close() }

    Component.onCompleted: NavigationService.trackDialog(dialog)

    modal: true
    anchors.centerIn: parent
    width: 504
    height: 332
    padding: 16
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 }
    }

    background: Rectangle {
        color: "white"
        radius: 24
    }

    contentItem: ColumnLayout {
        spacing: 0

        AppText {
            Layout.fillWidth: true
            text: dialog.titleText
            pixelSize: 24
            weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
        }

        Item { Layout.preferredHeight: 16 }

        Flickable {
            id: descriptionFlick
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: description.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: AppScrollbar {}

            AppText {
                id: description
                width: descriptionFlick.width - 12
                text: dialog.descriptionText
                pixelSize: 14
                color: AppStyle.secondaryText
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AppStyle.fieldBorder
        }

        Item { Layout.preferredHeight: 16 }

        DialogActionButton {
            objectName: "statusDialogButton"
            Layout.alignment: Qt.AlignRight
            text: dialog.buttonText
            labelPixelSize: 16
            semanticLabel: dialog.buttonText
            focus: true
            onPressed: dialog.close()
        }
    }
}
