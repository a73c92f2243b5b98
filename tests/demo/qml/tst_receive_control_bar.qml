import QtQuick
import QtTest
import Quorvel

// The receive control bar's geometry: its first place, its relative place
// after a resize, collapsing and expanding by the half it stands in, and
// dragging that stops at the page's edges.
Item {
    id: scene
    width: 1920
    height: 400

    Component {
        id: barComponent
        ReceiveControlBar {
            anchors.fill: parent
            title: "Receive from Tessavine Service"
        }
    }

    TestCase {
        name: "ReceiveControlBar"
        when: windowShown

        property var bar: null

        function init() {
            scene.width = 1920
            bar = createTemporaryObject(barComponent, scene)
            tryVerify(function() { return bar.expandedWidth > 0 })
        }

        // The widths of a 300-pixel title, as the edge cases give them.
        function place(pageWidth, left) {
            scene.width = pageWidth
            bar.expandedWidth = 426
            bar.collapsedWidth = 50
            bar.lastMaxWidth = pageWidth
            bar.barLeft = left
        }

        function test_starts_centred_and_no_wider_than_twice_its_centre() {
            compare(bar.expandedWidth, findChild(bar, "receiveControlBarTitleMeasure").implicitWidth + 126)
            fuzzyCompare(bar.barLeft + bar.expandedWidth / 2, 960, 0.5)
            verify(bar.expanded)
            const narrow = createTemporaryObject(barComponent, scene, { centerX: 40 })
            tryVerify(function() { return narrow.expandedWidth > 0 })
            compare(narrow.expandedWidth, 80)
            compare(narrow.barLeft, 0)
        }

        function test_a_resize_keeps_the_relative_place() {
            place(1920, 747)
            scene.width = 960
            fuzzyCompare(bar.barLeft, 747 / 1494 * 534, 0.001)
            scene.width = 300 // narrower than the bar: at the left edge
            compare(bar.barLeft, 0)
        }

        function test_collapse_and_expand_by_the_half_it_stands_in_data() {
            return [
                { tag: "right half keeps its right edge", left: 500, collapsed: 876 },
                { tag: "left half keeps its left edge", left: 100, collapsed: 100 },
                { tag: "centred stays centred", left: 287, collapsed: 475 },
            ]
        }
        function test_collapse_and_expand_by_the_half_it_stands_in(data) {
            place(1000, data.left)
            bar.setExpanded(false)
            verify(!bar.expanded)
            compare(bar.barLeft, data.collapsed)
            compare(bar.body.width, 50)
            bar.setExpanded(true)
            verify(bar.expanded)
            compare(bar.barLeft, data.left)
        }

        function test_collapsing_at_the_right_edge_stays_inside() {
            place(1000, 1000 - 426)
            bar.setExpanded(false)
            compare(bar.barLeft, 950)
        }

        function test_the_buttons_collapse_expand_and_stop() {
            let stops = 0
            bar.stop.connect(function() { ++stops })
            const minimise = findChild(bar, "v3_qa_streaming_minimize_button")
            mouseClick(minimise)
            verify(!bar.expanded)
            const expand = findChild(bar, "v3_qa_streaming_expand_button")
            mouseClick(expand)
            verify(bar.expanded)
            mouseClick(findChild(bar, "v3_qa_streaming_stop_button"))
            compare(stops, 1)
        }

        function test_dragging_stops_at_the_edges() {
            const start = bar.barLeft
            mouseDrag(bar.body, 20, 31, 5000, 0)
            tryCompare(bar, "barLeft", scene.width - bar.expandedWidth)
            mouseDrag(bar.body, 20, 31, -5000, 0)
            tryCompare(bar, "barLeft", 0)
            verify(start > 0)
        }
    }
}
