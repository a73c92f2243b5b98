import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// Draws the toasts that ToastCenter asks for, one at a time (a new one replaces
// the shown one): a plain text toast halfway between the window's centre and
// its bottom edge, and the end-of-share toast bottom-centred, sliding in from
// the bottom. Each stays 3 s. Place one in the main window.
Item {
    id: root

    readonly property alias toast: toast
    property string kind: ""
    property string text: ""

    anchors.fill: parent
    z: 10000

    Connections {
        target: ToastCenter
        function onToastRequested(kind, text, durationMs) {
            root.kind = kind
            root.text = text
            hideTimer.interval = durationMs
            toast.open()
            hideTimer.restart()
        }
    }

    Timer {
        id: hideTimer
        onTriggered: toast.close()
    }

    Popup {
        id: toast
        objectName: "toast"
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        readonly property bool shareEnded: root.kind === "shareEnded"
        x: ((parent ? parent.width : 0) - width) / 2
        y: shareEnded ? (parent ? parent.height : 0) - height - 16
                      : (parent ? parent.height * 0.75 : 0) - height / 2
        padding: 0

        enter: Transition {
            NumberAnimation {
                property: "y"
                from: toast.parent ? toast.parent.height : 0
                duration: toast.shareEnded ? 1500 : 0
                easing.type: Easing.InOutQuad
            }
        }

        background: Rectangle {
            radius: 8
            color: toast.shareEnded ? AppStyle.darkPanel : "#9E9E9E"
        }

        contentItem: Loader {
            sourceComponent: toast.shareEnded ? shareEndedContent : textContent
        }
    }

    Component {
        id: textContent
        AppText {
            objectName: "toastText"
            leftPadding: 16
            rightPadding: 16
            topPadding: 10
            bottomPadding: 10
            width: Math.min(implicitWidth, root.width - 32)
            text: root.text
            color: "white"
        }
    }

    Component {
        id: shareEndedContent
        Item {
            implicitWidth: Math.max(320, row.implicitWidth + 32)
            implicitHeight: Math.min(150, Math.max(78, row.implicitHeight + 24))

            Row {
                id: row
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Text {
                    text: "\u24D8"
                    color: "white"
                    font.pixelSize: 24
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                }

                Text {
                    objectName: "toastText"
                    width: 246
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: "white"
                    font.family: AppStyle.fontFamily
                    font.pixelSize: AppStyle.scaled(14)
                    // Built from escaped spans: outside values stay text.
                    textFormat: Text.StyledText
                    text: root.text
                }
            }
        }
    }
}
