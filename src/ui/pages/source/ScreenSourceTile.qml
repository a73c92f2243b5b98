import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// One screen or window in the source dialog's grid: its picture (an empty box
// until there is one) and its name, a thick border when selected. The name is
// outside text (a window title) and is shown as plain text.
FocusRingButton {
    id: tile

    property string sourceId
    // The name as shown: long ones are cut by the dialog.
    property string shownName
    property string thumbnail
    property bool selected: false

    signal tapped(string sourceId)

    automationId: "v3_qa_select_screen_source_name_" + shownName
    semanticLabel: Texts.fill(Texts.v3_lbl_select_screen_source_name, shownName)

    Button {
        id: button
        anchors.fill: parent
        padding: 8
        focus: true
        focusPolicy: Qt.StrongFocus
        Accessible.ignored: true
        onClicked: tile.tapped(tile.sourceId)
        Keys.onReturnPressed: tile.tapped(tile.sourceId)
        Keys.onEnterPressed: tile.tapped(tile.sourceId)
        Keys.onSpacePressed: tile.tapped(tile.sourceId)

        background: Item {}

        contentItem: Item {
            Item {
                id: picture
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: label.top
                anchors.bottomMargin: 8

                Image {
                    objectName: "sourceThumbnail"
                    anchors.fill: parent
                    anchors.margins: 4
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    cache: false
                    source: tile.thumbnail
                    Accessible.ignored: true
                }

                Rectangle {
                    objectName: "selectionBorder"
                    anchors.fill: parent
                    radius: 8
                    color: "transparent"
                    border.width: 4
                    border.color: tile.selected ? AppStyle.primary : "transparent"
                }
            }

            AppText {
                id: label
                objectName: "sourceName"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                text: tile.shownName
                pixelSize: 16
                weight: tile.selected ? Font.Bold : Font.Normal
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
        }
    }
}
