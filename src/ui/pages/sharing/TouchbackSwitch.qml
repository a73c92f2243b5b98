import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The sharing page's touchback switch: whether the receiver's user may control
// this PC by touching the receiver's display. It starts from the current
// session's setting (on at the start of every session, off without a
// session), and a tap flips it and sets the session's.
Rectangle {
    id: root

    property var media: Media
    property var eventTracker: EventTracker
    // The switch's state ("enabled" of the design; Item.enabled is taken).
    property bool switchedOn: false
    readonly property alias button: button

    implicitWidth: row.implicitWidth + 2 * 24
    implicitHeight: Math.max(66, row.implicitHeight + 2 * 16)
    radius: height / 2
    color: "#20273E"
    border.width: 1
    border.color: "#3C455D"

    function toggle() {
        if (eventTracker)
            eventTracker.track("click_touchback", "session", {}, switchedOn ? "on" : "off")
        switchedOn = !switchedOn
        if (media)
            media.setTouchbackEnabled(switchedOn)
    }

    Component.onCompleted: switchedOn = media ? media.touchbackEnabled : false

    Connections {
        target: root.media
        function onTouchbackEnabledChanged() { root.switchedOn = root.media.touchbackEnabled }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 16

        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: Texts.v3_present_touch_back_allow
            color: "white"
            pixelSize: 18
            wrapMode: Text.NoWrap
        }

        FocusRingButton {
            id: button
            anchors.verticalCenter: parent.verticalCenter
            automationId: "v3_touch_back_button"
            semanticLabel: root.switchedOn ? Texts.v3_lbl_touch_back_on : Texts.v3_lbl_touch_back_off

            AbstractButton {
                objectName: "v3_touch_back_switch"
                implicitWidth: 56
                implicitHeight: 48
                focus: true
                focusPolicy: Qt.StrongFocus
                Accessible.ignored: true
                onClicked: root.toggle()
                Keys.onReturnPressed: root.toggle()
                Keys.onEnterPressed: root.toggle()

                contentItem: Image {
                    objectName: "v3_touch_back_image"
                    source: root.switchedOn ? "qrc:/assets/images/v3_ic_switch_on.svg"
                                            : "qrc:/assets/images/v3_ic_switch_off.svg"
                    sourceSize: Qt.size(88, 48)
                    fillMode: Image.PreserveAspectFit
                    Accessible.ignored: true
                }
                background: null
            }
        }
    }
}
