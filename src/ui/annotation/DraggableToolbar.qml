import QtQuick
import Quorvel

// Holds a toolbar at (left, top) in its window and moves it with drags that
// start on it, never past the window's edges (DraggableToolbarState). The
// area is the window's logical size when the toolbar is made.
Item {
    id: root

    default property alias content: holder.data
    readonly property alias dragState: dragState
    readonly property bool dragging: dragHandler.active
    readonly property Item child: holder.children.length > 0 ? holder.children[0] : null

    // On a screen shorter than the toolbar, the toolbar is drawn smaller so
    // that every tool stays reachable. The parent fills the window.
    readonly property real fit: child && parent && parent.height > 0 && child.implicitHeight > parent.height
        ? parent.height / child.implicitHeight : 1

    x: dragState.left
    y: dragState.top
    width: child ? child.implicitWidth * fit : 0
    height: child ? child.implicitHeight * fit : 0

    DraggableToolbarState {
        id: dragState
    }

    function takeArea() {
        if (root.Window.window)
            dragState.area = Qt.size(root.Window.window.width, root.Window.window.height)
    }

    Component.onCompleted: takeArea()

    // Presses on the toolbar stay on it: they never draw.
    MouseArea {
        objectName: "toolbarPressCatcher"
        anchors.fill: parent
    }

    // A handler, so that drags starting on a tool button move the toolbar
    // too (the buttons' tap handlers give way once the pointer travels).
    DragHandler {
        id: dragHandler
        target: null
        onActiveChanged: {
            if (active) {
                root.takeArea()
                dragState.panStart(centroid.scenePressPosition)
                dragState.panUpdate(centroid.scenePosition, Qt.size(root.width, root.height))
            }
        }
        onCentroidChanged: {
            if (active)
                dragState.panUpdate(centroid.scenePosition, Qt.size(root.width, root.height))
        }
    }

    Item {
        id: holder
        width: root.child ? root.child.implicitWidth : 0
        height: root.child ? root.child.implicitHeight : 0
        scale: root.fit
        transformOrigin: Item.TopLeft
    }
}
