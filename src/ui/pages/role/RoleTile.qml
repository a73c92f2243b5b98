import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// One choice of the role page: a white 300 x 300 card with the icon and the
// title. The whole card is one button; Enter, Space and a click activate it.
FocusRingButton {
    id: root

    property string title
    property string iconSource
    readonly property alias button: button

    signal activated()

    RoleCardButton {
        id: button
        anchors.fill: parent
        focus: true
        focusPolicy: Qt.StrongFocus
        title: root.title
        iconSource: root.iconSource
        onActivated: root.activated()
    }
}
