import QtQuick
import Quorvel

// The annotation window's vertical toolbar: pen, eraser, trash, the colour
// dots, three stroke widths, minimise and close, on a #20273E pill. It shows
// the canvas's state and emits what the user chose; the canvas acts.
Rectangle {
    id: root

    property bool eraser: false
    property color penColor: "#F44336"
    property real strokeWidth: 2

    signal penSelected()
    signal eraserSelected()
    signal clearRequested()
    signal colorChosen(color chosen)
    signal widthChosen(real width)
    signal minimizeRequested()
    signal closeRequested()

    implicitWidth: 52
    implicitHeight: column.implicitHeight + 32
    radius: 40
    color: "#20273E"

    component Separator: Item {
        implicitWidth: 36
        implicitHeight: 33
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: "#3C455D"
        }
    }
    component Gap: Item {
        implicitWidth: 1
    }

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: 16
        width: 36

        Gap { height: 24 }
        AnnotationToolButton {
            objectName: "annotation_pen"
            label: "Pen"
            assetPath: "assets/images/v3_ic_annotation_pen_disable.svg"
            selected: !root.eraser
            onTapped: root.penSelected()
        }
        Gap { height: 8 }
        AnnotationToolButton {
            objectName: "annotation_eraser"
            label: "Eraser"
            assetPath: "assets/images/v3_ic_annotation_eraser.svg"
            selected: root.eraser
            onTapped: root.eraserSelected()
        }
        Gap { height: 8 }
        AnnotationToolButton {
            objectName: "annotation_trash"
            label: "Clear drawing"
            assetPath: "assets/images/v3_ic_annotation_trash.svg"
            onTapped: root.clearRequested()
        }
        Gap { height: 8 }
        PenColorPicker {
            objectName: "annotation_color_picker"
            anchors.horizontalCenter: parent.horizontalCenter
            dotSize: 24
            spacing: 25
            maxWidth: 36
            initialColor: root.penColor
            onColorChosen: (c) => root.colorChosen(c)
        }
        Separator {}
        AnnotationToolButton {
            objectName: "annotation_stroke_thin"
            label: "Thin line"
            assetPath: "assets/images/v3_ic_annotation_stroke_thin.svg"
            selected: root.strokeWidth === 2
            onTapped: root.widthChosen(2)
        }
        Gap { height: 8 }
        AnnotationToolButton {
            objectName: "annotation_stroke_medium"
            label: "Medium line"
            assetPath: "assets/images/v3_ic_annotation_stroke_medium.svg"
            selected: root.strokeWidth === 5
            onTapped: root.widthChosen(5)
        }
        Gap { height: 8 }
        AnnotationToolButton {
            objectName: "annotation_stroke_thick"
            label: "Thick line"
            assetPath: "assets/images/v3_ic_annotation_stroke_thick.svg"
            selected: root.strokeWidth === 12
            onTapped: root.widthChosen(12)
        }
        Separator {}
        AnnotationToolButton {
            objectName: "annotation_minimize"
            label: "Minimize to tray"
            assetPath: "assets/images/v3_ic_annotation_minimize.svg"
            onTapped: root.minimizeRequested()
        }
        Gap { height: 8 }
        AnnotationToolButton {
            objectName: "annotation_close"
            label: "Close annotation"
            assetPath: "assets/images/v3_ic_annotation_close.svg"
            onTapped: root.closeRequested()
        }
        Gap { height: 24 }
    }
}
