import QtQuick
import QtQuick.Controls.Basic
import Qt.labs.lottieqt
import Quorvel

// The Screen extension tab: what sharing a virtual extended screen does,
// centred, scrolling when the room is short.
Flickable {
    id: panel
    objectName: "screenExtensionPanel"
    clip: true
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 16)
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: GreyScrollbar {}

    Column {
        id: column
        width: panel.width - 32
        x: 16
        y: Math.max(8, (panel.contentHeight - implicitHeight) / 2)
        spacing: 0

        // 286 x 185, drawn smaller where the texts would not fit beside it.
        Item {
            id: animationBox
            readonly property real room: panel.height - 16 - 32 - 8 - title.implicitHeight
                                         - description.implicitHeight
            readonly property real factor: Math.max(48, Math.min(185, room)) / 185
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.round(286 * factor)
            height: Math.round(185 * factor)

            LottieAnimation {
                objectName: "screenExtensionAnimation"
                width: 286
                height: 185
                scale: animationBox.factor
                transformOrigin: Item.TopLeft
                source: "qrc:/assets/lottie_files/screen_extension.json"
                loops: LottieAnimation.Infinite
                autoPlay: true
                Accessible.ignored: true
            }
        }

        Item { width: 1; height: 32 }

        AppText {
            id: title
            objectName: "screenExtensionTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Texts.v3_present_select_screen_extension_desc
            pixelSize: 20
            weight: Font.Medium
            color: "#2A2A2A"
        }

        Item { width: 1; height: 8 }

        AppText {
            id: description
            objectName: "screenExtensionDescription"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Texts.v3_present_select_screen_extension_desc2
            pixelSize: 16
            color: "#2A2A2A"
        }
    }
}
