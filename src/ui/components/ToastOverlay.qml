import QtQuick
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

    // A plain item, not a popup: it handles no input, so clicks and touches on
    // its box reach the controls underneath while it shows.
    Item {
        id: toast
        objectName: "toast"
        readonly property bool shareEnded: root.kind === "shareEnded"
        readonly property real restingY: shareEnded ? root.height - height - 16
                                                    : root.height * 0.75 - height / 2
        visible: false
        x: (root.width - width) / 2
        y: restingY
        width: content.implicitWidth
        height: content.implicitHeight

        function open() {
            visible = true
            slideIn.stop()
            if (shareEnded)
                slideIn.start()
            else
                y = Qt.binding(() => restingY)
        }
        function close() {
            slideIn.stop()
            visible = false
        }

        NumberAnimation {
            id: slideIn
            target: toast
            property: "y"
            from: root.height
            to: toast.restingY
            duration: 1500
            easing.type: Easing.InOutQuad
            onFinished: toast.y = Qt.binding(() => toast.restingY)
        }

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: toast.shareEnded ? AppStyle.darkPanel : "#9E9E9E"
        }

        Loader {
            id: content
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
            // The height limit is that of text scale 1 and grows with the text.
            implicitHeight: Math.min(AppStyle.scaled(150), Math.max(78, row.implicitHeight + 24))

            Row {
                id: row
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                Text {
                    id: icon
                    text: "\u24D8"
                    color: "white"
                    font.pixelSize: 24
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                }

                Text {
                    objectName: "toastText"
                    // 246 wide at text scale 1, and wider with larger text, so
                    // each line holds the same words at any text size; the toast
                    // stays 16 clear of the window's edges. Up to four lines: a
                    // translation may need a third so that the sharing time is
                    // not cut.
                    width: Math.min(AppStyle.scaled(246),
                                    root.width - 2 * 16 - 2 * 16 - icon.width - row.spacing)
                    maximumLineCount: 4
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
