import QtQuick
import Quorvel

// The home route's working area: the wallpaper, the page chosen from ViewState
// (or the demo view state), and on the main page only the settings entry points.
// A page keeps its state while consecutive rebuilds name the same page; another
// page starts anew.
Item {
    id: root

    property alias viewStateNotifier: switcher.viewStateNotifier
    property alias sharingStateModel: switcher.sharingStateModel
    readonly property alias switcher: switcher
    readonly property alias currentPage: loader.item
    // Where the settings button and the hidden debug entry go.
    readonly property alias idleControls: idleControls

    clip: true

    PageSwitcher {
        id: switcher
        viewStateNotifier: ViewStateNotifier
        sharingStateModel: SharingStateModel
        onRebuilt: root.applyPage()
    }

    readonly property var pages: ({
        "MainPage": mainPage,
        "ScreenSourcePage": screenSourcePage,
        "SharingPage": sharingPage,
        "RoleSelectionPage": roleSelectionPage,
        "WaitingPage": waitingPage,
        "ReceivePage": receivePage,
        "ModeratorNamePage": moderatorNamePage,
        "DeviceListPage": deviceListPage,
        "DemoRoleSelectionPage": demoRoleSelectionPage,
        "DemoSharingPage": demoSharingPage,
        "ReceiveDemoView": receiveDemoView,
    })

    function applyPage() {
        const component = switcher.page === "" ? null : pages[switcher.page]
        if (loader.sourceComponent !== component)
            loader.sourceComponent = component
        const item = loader.item
        const properties = switcher.pageProperties
        if (item) {
            for (const key in properties)
                item[key] = properties[key]
        }
    }

    Component.onCompleted: applyPage()

    WallpaperBackground {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
    }

    Item {
        id: idleControls
        objectName: "idleControls"
        anchors.fill: parent
        visible: switcher.showsIdleControls

        HiddenDebugEntry {
            id: debugEntry
            // Every rebuild of the home page starts the tap count anew.
            Connections {
                target: switcher
                function onRebuilt() { debugEntry.tapCount = 0 }
            }
        }

        SettingsButton {}
    }

    Component { id: mainPage; MainPage {} }
    Component { id: screenSourcePage; ScreenSourcePage {} }
    Component { id: sharingPage; SharingPage {} }
    Component { id: roleSelectionPage; RoleSelectionPage {} }
    Component { id: waitingPage; WaitingPage {} }
    Component { id: receivePage; ReceivePage {} }
    Component { id: moderatorNamePage; ModeratorNamePage {} }
    Component { id: deviceListPage; DeviceListPage {} }
    Component { id: demoRoleSelectionPage; DemoRoleSelectionPage {} }
    Component { id: demoSharingPage; DemoSharingPage {} }
    Component { id: receiveDemoView; ReceiveDemoView {} }
}
