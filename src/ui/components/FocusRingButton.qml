import QtQuick
import Quorvel

// Wraps one control: the control inside is the focus stop, and while it holds the
// keyboard focus a 2-pixel ring is drawn around it. The ring is always laid out
// (transparent when unfocused), so focusing never moves anything. The wrapper
// carries the control's accessible name and its automation identifier.
FocusScope {
    id: root

    property string semanticLabel
    property string automationId
    default property alias content: holder.data
    readonly property Item control: holder.children.length > 0 ? holder.children[0] : null
    readonly property bool ringVisible: root.activeFocus

    objectName: automationId
    activeFocusOnTab: false
    implicitWidth: (control ? control.implicitWidth : 0) + 2 * AppStyle.focusRingWidth
    implicitHeight: (control ? control.implicitHeight : 0) + 2 * AppStyle.focusRingWidth

    Accessible.role: Accessible.Button
    Accessible.name: semanticLabel
    Accessible.focusable: true

    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: AppStyle.focusRingWidth
    }

    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        radius: AppStyle.focusRingRadius
        color: "transparent"
        border.width: AppStyle.focusRingWidth
        border.color: root.ringVisible ? AppStyle.focusRing : "transparent"
    }
}
