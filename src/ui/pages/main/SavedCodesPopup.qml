import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The saved display codes under the code field, in the order of the model
// (DisplayCodeStore.codes: newest first, role "code"); four rows show and more
// scroll. It opens in the page's column, pushing the fields below it down, so
// it never covers the password field and takes none of its clicks.
//
// The code field passes its keys to handleKey: while open, Down and Up move the
// highlight (Down opens a closed list), Enter or Return picks the highlighted row and Escape closes.
FocusScope {
    id: popup

    property var model: null
    // The model's rows, by its count property (DisplayCodeStore.codes has one).
    readonly property int count: model ? model.count : 0
    readonly property bool opened: shown && count > 0
    readonly property alias currentIndex: list.currentIndex
    property bool shown: false

    signal picked(string code)
    signal removed(string code)

    function open() {
        list.currentIndex = -1
        shown = true
    }

    function close() {
        shown = false
    }

    function codeAt(index) {
        const row = index >= 0 && index < count ? list.itemAtIndex(index) : null
        return row ? row.code : ""
    }

    objectName: "savedCodesPopup"
    width: 300
    // Closed, it is 0 high and its card hidden.
    height: opened ? Math.min(count, 4) * 48 + 16 : 0
    clip: true

    // A key from the code field or from the list: accepted when used.
    function handleKey(event) {
        if (!popup.opened) {
            // Down opens the list, as a tap on the field does.
            event.accepted = event.key === Qt.Key_Down && popup.count > 0
            if (event.accepted)
                popup.open()
            return
        }
        switch (event.key) {
        case Qt.Key_Down:
            list.currentIndex = Math.min(list.currentIndex + 1, popup.count - 1)
            list.positionViewAtIndex(list.currentIndex, ListView.Contain)
            break
        case Qt.Key_Up:
            list.currentIndex = Math.max(list.currentIndex - 1, 0)
            list.positionViewAtIndex(list.currentIndex, ListView.Contain)
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (list.currentIndex < 0) {
                event.accepted = false
                return
            }
            popup.picked(popup.codeAt(list.currentIndex))
            break
        case Qt.Key_Escape:
            popup.close()
            break
        default:
            event.accepted = false
            return
        }
        event.accepted = true
    }

    Keys.onPressed: (event) => handleKey(event)

    Rectangle {
        anchors.fill: parent
        anchors.margins: 8
        visible: popup.opened
        radius: 8
        color: "white"
        border.width: 1
        border.color: AppStyle.dialogShadow

        ListView {
            id: list
            objectName: "savedCodesList"
            anchors.fill: parent
            clip: true
            model: popup.model
            currentIndex: -1
            keyNavigationEnabled: false
            highlightFollowsCurrentItem: false
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: AppScrollbar {}

            delegate: Rectangle {
                id: row
                required property string code
                required property int index
                objectName: "savedCode_" + index
                width: ListView.view.width
                height: 48
                radius: 8
                color: rowArea.containsMouse || ListView.isCurrentItem ? AppStyle.scaffoldBackground : "white"

                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: popup.picked(row.code)
                }

                AppText {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: removeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: CodeInputRules.group(row.code)
                    pixelSize: 16
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }

                FocusRingButton {
                    id: removeButton
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    automationId: "v3_qa_main_display_code_remove"
                    semanticLabel: Texts.v3_lbl_main_display_code_remove

                    Button {
                        anchors.fill: parent
                        implicitWidth: 36
                        implicitHeight: 36
                        focusPolicy: Qt.StrongFocus
                        focus: true
                        Accessible.ignored: true
                        flat: true
                        text: "\u00D7"
                        font.pixelSize: 22
                        onClicked: popup.removed(row.code)
                        Keys.onReturnPressed: popup.removed(row.code)
                        Keys.onEnterPressed: popup.removed(row.code)
                    }
                }
            }
        }
    }
}
