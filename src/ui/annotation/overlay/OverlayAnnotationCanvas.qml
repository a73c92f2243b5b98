import QtQuick
import Quorvel

// The overlay annotation canvas. Expanded: the drawing surface over the whole
// window and the toolbar docked at the bottom centre (shrink, pen, eraser,
// trash, width); the pen and the width open their choices in a bubble above
// them. Collapsed: a small round pen button at the top-left corner that
// expands the window again. The state (OverlayAnnotationCanvasState) decides;
// this page draws it and hands it the taps.
Item {
    id: canvas
    objectName: "overlayAnnotationCanvas"

    readonly property var overlay: OverlayAnnotationCanvasState

    // Where an anchor item sits in the canvas: its top-left corner.
    function anchorPoint(item) {
        return item.mapToItem(canvas, 0, 0)
    }

    Component.onCompleted: OverlayAnnotationCanvasState.attachCanvas()
    Component.onDestruction: OverlayAnnotationCanvasState.detachCanvas()

    Connections {
        target: OverlayAnnotationCanvasState
        function onStrokesCleared() { surface.clear() }
    }

    // Expanded layout. It stays while collapsed (hidden), so the strokes do.
    Item {
        id: expandedLayout
        objectName: "overlayExpandedLayout"
        anchors.fill: parent
        visible: !canvas.overlay.collapsed

        AnnotationSurface {
            id: surface
            objectName: "overlayAnnotationSurface"
            anchors.fill: parent
            eraser: canvas.overlay.eraser
            penColor: canvas.overlay.penColor
            strokeWidth: canvas.overlay.strokeWidth
        }

        // The toolbar: 360 x 100, rounded (40) at its two top corners, a
        // 2-pixel border along the top, left and right edges.
        Item {
            id: toolbar
            objectName: "overlayToolbar"
            width: 360
            height: 100
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            clip: true

            // The bottom corners and the bottom border lie below the clip.
            Rectangle {
                width: parent.width
                height: parent.height + 42
                radius: 40
                color: "#20273E"
                border.width: 2
                border.color: "#D3D6E1"
            }

            // Swallows presses between the buttons: the toolbar never draws.
            MouseArea {
                anchors.fill: parent
            }

            Row {
                id: tools
                anchors.top: parent.top
                anchors.topMargin: 8
                anchors.horizontalCenter: parent.horizontalCenter

                AnnotationToolButton {
                    objectName: "overlayShrinkButton"
                    label: "Shrink"
                    assetPath: "assets/images/v3_ic_annotation_shrink.svg"
                    buttonSize: 60
                    iconSize: 32
                    largeCorner: true
                    onTapped: canvas.overlay.shrink()
                }

                // The pen: a circle in the pen colour (empty while erasing).
                Item {
                    id: penButton
                    objectName: "overlayPenButton"
                    width: 60
                    height: 60
                    activeFocusOnTab: true

                    Accessible.role: Accessible.Button
                    Accessible.name: "Pen"
                    Accessible.focusable: true
                    Accessible.onPressAction: penButton.tap()

                    function tap() {
                        canvas.overlay.tapPen(canvas.anchorPoint(penButton), penButton.height)
                    }

                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                || event.key === Qt.Key_Space) {
                            penButton.tap()
                            event.accepted = true
                        }
                    }

                    Rectangle {
                        objectName: "overlayPenCircle"
                        anchors.fill: parent
                        radius: width / 2
                        color: canvas.overlay.eraser ? "transparent" : canvas.overlay.penColor
                        border.width: penButton.activeFocus ? 2 : 0
                        border.color: "#FFFFFF"
                    }

                    Image {
                        anchors.centerIn: parent
                        readonly property int side: canvas.overlay.eraser ? 32 : 60
                        width: side
                        height: side
                        source: "qrc:/assets/images/"
                                + (canvas.overlay.eraser ? "v3_ic_annotation_pen_disable" : "v3_ic_annotation_pen")
                                + ".svg"
                        sourceSize.width: side * 2
                        sourceSize.height: side * 2
                        fillMode: Image.PreserveAspectFit
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: penButton.tap()
                    }
                }

                AnnotationToolButton {
                    objectName: "overlayEraserButton"
                    label: "Eraser"
                    assetPath: "assets/images/"
                               + (canvas.overlay.eraser ? "v3_ic_annotation_eraser" : "v3_ic_annotation_eraser_disable")
                               + ".svg"
                    buttonSize: 60
                    iconSize: 32
                    largeCorner: true
                    selected: canvas.overlay.eraser
                    onTapped: canvas.overlay.tapEraser()
                }

                AnnotationToolButton {
                    objectName: "overlayTrashButton"
                    label: "Clear"
                    assetPath: "assets/images/v3_ic_annotation_trash.svg"
                    buttonSize: 60
                    iconSize: 32
                    largeCorner: true
                    onTapped: canvas.overlay.tapTrash()
                }

                AnnotationToolButton {
                    id: widthButton
                    objectName: "overlayWidthButton"
                    label: "Stroke width"
                    assetPath: "assets/images/v3_ic_annotation_stroke_" + canvas.overlay.widthName + ".svg"
                    buttonSize: 60
                    iconSize: 32
                    largeCorner: true
                    onTapped: canvas.overlay.tapWidth(canvas.anchorPoint(widthButton), widthButton.height)
                }
            }
        }
    }

    // Collapsed layout: the pen button that expands the window again.
    Rectangle {
        objectName: "overlayCollapsedButton"
        visible: canvas.overlay.collapsed
        width: 76
        height: 76
        radius: 40
        color: "#20273E"
        border.width: 2
        border.color: "#D3D6E1"

        AnnotationToolButton {
            objectName: "overlayExpandButton"
            label: "Expand"
            anchors.centerIn: parent
            assetPath: "assets/images/v3_ic_annotation_pen_disable.svg"
            buttonSize: 32
            onTapped: canvas.overlay.expand()
        }
    }

    // The open pop-up, at most one.
    Loader {
        id: popup
        objectName: "overlayPopup"
        active: canvas.overlay.popup !== OverlayAnnotationCanvasState.None
        x: canvas.overlay.popupPosition.x
        y: canvas.overlay.popupPosition.y
        z: 10
        sourceComponent: canvas.overlay.popup === OverlayAnnotationCanvasState.Colour ? colourPopup : widthPopup
    }

    Component {
        id: colourPopup

        PopupBubble {
            objectName: "overlayColourPopup"

            // 64 high; 16 left and right, 8 above and below the dots.
            Item {
                width: picker.implicitWidth + 32
                height: 64

                PenColorPicker {
                    id: picker
                    objectName: "overlayColourPicker"
                    x: 16
                    y: 8
                    dotSize: 36
                    spacing: 10
                    // One run. (A finite width: the palette's default,
                    // Infinity, becomes 0 dots per run in its int property.)
                    maxWidth: 5 * 36 + 4 * 10
                    initialColor: canvas.overlay.penColor
                    onColorChosen: (c) => canvas.overlay.chooseColour(c)
                }
            }
        }
    }

    Component {
        id: widthPopup

        PopupBubble {
            objectName: "overlayWidthPopup"

            // 64 high; 16 left and right, 8 above and 16 below the buttons.
            Item {
                width: widths.implicitWidth + 32
                height: 64

                Row {
                    id: widths
                    x: 16
                    y: 8

                    Repeater {
                        model: [{ name: "thin", width: 2, label: "Thin" },
                                { name: "medium", width: 5, label: "Medium" },
                                { name: "thick", width: 12, label: "Thick" }]

                        AnnotationToolButton {
                            required property var modelData
                            objectName: "overlayWidth_" + modelData.name
                            label: modelData.label
                            assetPath: "assets/images/v3_ic_annotation_stroke_" + modelData.name + ".svg"
                            buttonSize: 42
                            selected: canvas.overlay.strokeWidth === modelData.width
                            onTapped: canvas.overlay.chooseWidth(modelData.width)
                        }
                    }
                }
            }
        }
    }
}
