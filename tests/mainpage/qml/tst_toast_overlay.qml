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

        function cleanup() {
            AppStyle.textScale = 1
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

        // The end-of-share text is 246 wide at text scale 1 and grows with the
        // text, so that its lines hold the same words and the sharing time is
        // never cut; a translation may need three lines even at text scale 1.
        function test_end_of_share_text_keeps_the_time_with_large_text_data() {
            const norwegian = "Skjermdeling er stoppet. Total delingstid %s."
            const spanish = "La compartición de pantalla se ha detenido.\nTiempo total de compartición %s."
            return [
                { tag: "scale 1", scale: 1, width: 246, text: norwegian },
                { tag: "scale 2", scale: 2, width: 492, text: norwegian },
                { tag: "three lines, scale 1", scale: 1, width: 246, text: spanish },
                { tag: "three lines, scale 2", scale: 2, width: 492, text: spanish },
            ]
        }

        function test_end_of_share_text_keeps_the_time_with_large_text(data) {
            AppStyle.textScale = data.scale
            ToastCenter.showShareEndedToast(data.text, "00:12:05")
            const toast = overlay.toast
            tryVerify(() => toast.visible && findChild(toast, "toastText") !== null)
            const text = findChild(toast, "toastText")
            tryCompare(text, "width", data.width)
            verify(!text.truncated, "the sharing time is cut off")
            verify(toast.width <= root.width - 32)
        }

        // Where the grown text would not fit the window, the toast keeps 16
        // clear of its edges.
        function test_end_of_share_toast_stays_inside_the_window() {
            AppStyle.textScale = 3
            ToastCenter.showShareEndedToast("Skjermdeling er stoppet. Total delingstid %s.", "00:12:05")
            const toast = overlay.toast
            tryVerify(() => toast.visible && findChild(toast, "toastText") !== null)
            verify(findChild(toast, "toastText").width < 3 * 246)
            tryCompare(toast, "width", root.width - 32)
        }
    }
}
