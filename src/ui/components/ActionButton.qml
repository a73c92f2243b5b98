import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The large pill-shaped action button. It starts disabled and not busy; the page
// enables it. A press sets busy before it reports, so a second press while busy
// does nothing. While busy a spinner turns once every 2 s in place of the label.
FocusRingButton {
    id: root

    property string text
    property bool buttonEnabled: false
    property bool busy: false
    readonly property alias button: button

    // The page's action.
    signal pressed()

    function setEnabled(flag) {
        buttonEnabled = flag
    }

    function setBusy(flag) {
        busy = flag
    }

    // Also used by pages to submit with Enter from a text field.
    function press() {
        if (busy)
            return
        setBusy(true)
        root.pressed()
    }

    Button {
        id: button
        anchors.fill: parent
        implicitWidth: 300
        implicitHeight: 48
        enabled: root.buttonEnabled
        focus: true
        focusPolicy: Qt.StrongFocus
        Accessible.ignored: true
        onClicked: root.press()
        Keys.onReturnPressed: root.press()
        Keys.onEnterPressed: root.press()

        background: Rectangle {
            radius: height / 2
            color: button.enabled ? AppStyle.primary : AppStyle.disabledBackground
        }

        contentItem: Item {
            AppText {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width)
                visible: !root.busy
                text: root.text
                pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                color: button.enabled ? "white" : AppStyle.disabledLabel
            }

            Image {
                objectName: "busySpinner"
                anchors.centerIn: parent
                width: 24
                height: 24
                sourceSize: Qt.size(48, 48)
                visible: root.busy
                source: "qrc:/assets/images/ic_spinner.svg"

                RotationAnimator on rotation {
                    running: root.busy
                    from: 0
                    to: 360
                    duration: 2000
                    loops: Animation.Infinite
                }
            }
        }
    }
}
