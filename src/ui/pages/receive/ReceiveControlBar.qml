import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The control bar on the bottom edge of a receive page: the title, a stop
// button and a minimise button; dragged sideways along the edge, shrunk to a
// small tab and grown back. It owns only its geometry; what stop does is the
// page's business. Fill the page with it: the bar stands on its bottom edge.
// Its buttons take keyboard focus by Tab only: a click acts and leaves the
// focus where it was (on the picture, whose keys go to the receiver).
Item {
    id: root

    // The x on which the bar is first centred (half the page's width).
    property real centerX: width / 2
    property string title

    signal stop()

    // The bar's left edge within the page and its two widths, measured once
    // after the first frame.
    property real barLeft: 0
    property real expandedWidth: 0
    property real collapsedWidth: 0
    property bool expanded: true
    property real lastMaxWidth: -1
    property bool dragging: false
    readonly property real currentWidth: expanded ? expandedWidth : collapsedWidth
    readonly property alias body: body

    function clampLeft(value, barWidth) {
        // Narrower than the bar, the page puts it at its left edge.
        return Math.max(0, Math.min(value, width - barWidth))
    }

    function measure() {
        // Not laid out yet: measured at the first width.
        if (centerX <= 0)
            return
        expandedWidth = Math.min(titleMeasure.implicitWidth + 126, 2 * centerX)
        collapsedWidth = 50
        barLeft = centerX - expandedWidth / 2
        lastMaxWidth = width
        barLeft = clampLeft(barLeft, currentWidth)
    }

    // The page was resized: the bar keeps its relative place.
    function relayout() {
        if (lastMaxWidth < 0)
            return
        const m = width
        const w = currentWidth
        if (lastMaxWidth !== m) {
            const old = lastMaxWidth - w
            barLeft = old > 0 ? barLeft / old * (m - w) : Math.min(barLeft, m - w)
        }
        lastMaxWidth = m
        barLeft = clampLeft(barLeft, w)
    }

    // Minimise (false) and the tab's tap (true): a bar in the right half keeps
    // its right edge, one in the left half its left edge, a centred one stays
    // centred.
    function setExpanded(toExpanded) {
        if (toExpanded === expanded)
            return
        const m = width
        const centre = barLeft + currentWidth / 2
        const half = m / 2
        const d = expandedWidth - collapsedWidth
        const newWidth = toExpanded ? expandedWidth : collapsedWidth
        let next = barLeft
        if (centre > half)
            next = toExpanded ? next - d : next + d
        else if (centre === half)
            next = half - newWidth / 2
        next = clampLeft(next, newWidth)
        if (!toExpanded && next + collapsedWidth > m)
            next = m - collapsedWidth
        barLeft = next
        expanded = toExpanded
    }

    onWidthChanged: {
        if (expandedWidth <= 0)
            measure()
        else
            relayout()
    }
    // The page's width may reach centerX after the bar's own width.
    onCenterXChanged: {
        if (expandedWidth <= 0)
            measure()
    }
    Component.onCompleted: Qt.callLater(measure)

    // The title as the bar measures it: one line, 18 pixels, bold.
    AppText {
        id: titleMeasure
        objectName: "receiveControlBarTitleMeasure"
        visible: false
        text: root.title
        pixelSize: 18
        weight: Font.Bold
        wrapMode: Text.NoWrap
    }

    Item {
        id: body
        objectName: "receiveControlBar"
        x: root.barLeft
        anchors.bottom: parent.bottom
        width: root.currentWidth
        height: root.expanded ? 62 : 44
        visible: width > 0

        DragHandler {
            id: drag
            target: null
            yAxis.enabled: false
            property real startLeft: 0
            onActiveChanged: {
                root.dragging = active
                if (active)
                    startLeft = root.barLeft
                else
                    root.barLeft = root.clampLeft(root.barLeft, root.currentWidth)
            }
            onTranslationChanged: {
                if (active)
                    root.barLeft = root.clampLeft(startLeft + translation.x, root.currentWidth)
            }
        }

        // Top, left and right borders with round top corners: the box runs on
        // below the edge, where it is cut off.
        Item {
            anchors.fill: parent
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + 16
                radius: 16
                color: "#3AC9CC"
                opacity: root.expanded || root.dragging ? 1.0 : 0.3
            }
            Rectangle {
                width: parent.width
                height: parent.height + 16
                radius: 16
                color: "transparent"
                border.width: 2
                border.color: "#2A2A2A"
            }
        }

        Row {
            id: expandedRow
            visible: root.expanded
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8

            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                sourceSize: Qt.size(60, 60)
                source: "qrc:/assets/images/ic_drag.svg"
                opacity: 0.8
                Accessible.ignored: true
            }

            Flickable {
                id: titleScroller
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, expandedRow.width - 30 - 2 * (48 + 2 * AppStyle.focusRingWidth) - 3 * 8)
                height: Math.min(contentHeight, 54)
                contentWidth: width
                contentHeight: titleText.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: AppScrollbar {
                    policy: titleScroller.contentHeight > titleScroller.height ? ScrollBar.AlwaysOn
                                                                                : ScrollBar.AsNeeded
                }

                AppText {
                    id: titleText
                    objectName: "receiveControlBarTitle"
                    width: titleScroller.width
                    text: root.title
                    pixelSize: 12
                    weight: Font.Bold
                    color: "#2A2A2A"
                }
            }

            FocusRingButton {
                anchors.verticalCenter: parent.verticalCenter
                semanticLabel: Texts.v3_lbl_streaming_stop_button
                automationId: "v3_qa_streaming_stop_button"
                AbstractButton {
                    anchors.fill: parent
                    implicitWidth: 48
                    implicitHeight: 48
                    focus: true
                    focusPolicy: Qt.TabFocus
                    Accessible.ignored: true
                    onClicked: root.stop()
                    Keys.onReturnPressed: root.stop()
                    Keys.onEnterPressed: root.stop()
                    background: null
                    contentItem: Item {
                        Rectangle {
                            anchors.centerIn: parent
                            width: 32
                            height: 32
                            radius: 16
                            color: "#DB0025"
                            Rectangle {
                                anchors.centerIn: parent
                                width: 8
                                height: 8
                                radius: 2
                                color: "white"
                            }
                        }
                    }
                }
            }

            FocusRingButton {
                anchors.verticalCenter: parent.verticalCenter
                semanticLabel: Texts.v3_lbl_streaming_minimize_button
                automationId: "v3_qa_streaming_minimize_button"
                AbstractButton {
                    anchors.fill: parent
                    implicitWidth: 48
                    implicitHeight: 48
                    focus: true
                    focusPolicy: Qt.TabFocus
                    Accessible.ignored: true
                    onClicked: root.setExpanded(false)
                    Keys.onReturnPressed: root.setExpanded(false)
                    Keys.onEnterPressed: root.setExpanded(false)
                    background: null
                    contentItem: Item {
                        Image {
                            anchors.centerIn: parent
                            width: 30
                            height: 30
                            sourceSize: Qt.size(60, 60)
                            source: "qrc:/assets/images/ic_minimize.svg"
                            opacity: 0.8
                        }
                    }
                }
            }
        }

        FocusRingButton {
            visible: !root.expanded
            anchors.fill: parent
            anchors.leftMargin: 12 - AppStyle.focusRingWidth
            anchors.rightMargin: 12 - AppStyle.focusRingWidth
            anchors.bottomMargin: 4
            semanticLabel: Texts.v3_lbl_streaming_expand_button
            automationId: "v3_qa_streaming_expand_button"
            AbstractButton {
                anchors.fill: parent
                focus: true
                focusPolicy: Qt.TabFocus
                Accessible.ignored: true
                onClicked: root.setExpanded(true)
                Keys.onReturnPressed: root.setExpanded(true)
                Keys.onEnterPressed: root.setExpanded(true)
                background: null
                contentItem: Item {
                    Image {
                        anchors.centerIn: parent
                        width: 26
                        height: 26
                        sourceSize: Qt.size(60, 60)
                        source: "qrc:/assets/images/ic_expend.svg"
                        opacity: 0.8
                    }
                }
            }
        }
    }
}
