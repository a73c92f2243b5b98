import QtQuick
import QtTest
import Quorvel

Item {
    id: root
    width: 640
    height: 480

    property int clicks: 0

    MouseArea {
        anchors.fill: parent
        onClicked: root.clicks++
    }

    ToastOverlay {
        id: overlay
    }

    TestCase {
        name: "ToastOverlay"
        when: windowShown

        function init() {
            root.clicks = 0
            overlay.toast.close()
        }

        function centreOf(item) {
            return item.mapToItem(root, item.width / 2, item.height / 2)
        }

        function test_clicks_reach_what_lies_under_a_toast_data() {
            return [
                { tag: "text", show: () => ToastCenter.showTextToast("Connected") },
                { tag: "shareEnded", show: () => ToastCenter.showShareEndedToast("Shared for %s", "00:01:02") },
            ]
        }

        function test_clicks_reach_what_lies_under_a_toast(data) {
            data.show()
            const toast = overlay.toast
            tryVerify(() => toast.visible && toast.width > 0)
            // Resting place: the text toast halfway between the centre and the
            // bottom edge, the end-of-share toast bottom-centred.
            const restingY = data.tag === "text" ? root.height * 0.75 - toast.height / 2
                                                 : root.height - toast.height - 16
            tryCompare(toast, "y", restingY, 3000)
            compare(toast.x, (root.width - toast.width) / 2)

            const at = centreOf(toast)
            mouseClick(root, at.x, at.y)
            compare(root.clicks, 1)
        }
    }
}
