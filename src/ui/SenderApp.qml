import QtQuick
import QtQuick.Controls.Basic
import Quorvel

// The main window. The start-up sizes, centres and shows it.
ApplicationWindow {
    id: window
    objectName: "sender_app"
    title: "Quorvel Sender"
    width: 640
    height: 480
    minimumWidth: 640
    minimumHeight: 480
    visible: false
    // Transparent where a compositor allows it; every route draws its own background.
    color: "transparent"
    font.family: AppStyle.fontFamily

    // How long the splash page stays before the next route.
    property int splashDelayMs: 2000
    // Linear text scale chosen in the accessibility settings.
    readonly property real textScale: TextScaleProvider.scaleFactor
    readonly property var routes: ({
        "/v3splash": splashRoute,
        "/v3eula": eulaRoute,
        "/v3home": homeRoute
    })
    property string currentRoute: "/v3splash"

    // Replaces the current page with the page of the route; false for an
    // unknown route.
    function replaceRoute(route) {
        const page = routes[route]
        if (page === undefined) {
            console.warn("Unknown route " + route)
            return false
        }
        navigator.replace(null, page, {}, StackView.Immediate)
        currentRoute = route
        if (route === "/v3home")
            tellSavedCodesSetAside()
        return true
    }

    // Saved display codes that could not be read were moved aside: the person
    // is told once where the damaged file went, when the home route shows (or
    // at once when the damage is found while it shows).
    property string toldSetAsideFolder: ""
    function tellSavedCodesSetAside() {
        const folder = DisplayCodeStore.setAsideFolder
        if (folder === "" || folder === toldSetAsideFolder || currentRoute !== "/v3home")
            return
        toldSetAsideFolder = folder
        ToastCenter.showTextToast(Texts.saved_codes_set_aside + " " + folder)
    }

    Connections {
        target: DisplayCodeStore
        function onSavedCodesSetAside() {
            window.tellSavedCodesSetAside()
        }
    }

    // Every text of every route follows the scale.
    Binding {
        target: AppStyle
        property: "textScale"
        value: window.textScale
    }

    // Back to the home route: the pages pushed over it and the dialogs shown
    // over it close. False when the home route is not in the navigator (the
    // splash page or the licence agreement is shown): then nothing changes.
    function returnHome() {
        const home = navigator.find(item => item.objectName === "v3_qa_home_page")
        if (!home)
            return false
        if (navigator.currentItem !== home)
            navigator.pop(home, StackView.Immediate)
        currentRoute = "/v3home"
        NavigationService.dismissDialogs()
        return true
    }

    Connections {
        target: NavigationService
        function onReplaceRequested(route) {
            window.replaceRoute(route)
        }
    }

    // Every presentation that ends with a full reset returns home.
    Connections {
        target: PresentController
        function onReturnToHome() {
            window.returnHome()
        }
    }

    onClosing: (close) => {
        close.accepted = WindowCloseFacility.allowClose()
    }

    Component.onCompleted: WindowCloseFacility.window = window

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        focus: true
        initialItem: window.routes["/v3splash"]
    }

    // The splash page's timed navigation: to the licence agreement until it has
    // been accepted, else home.
    Timer {
        interval: window.splashDelayMs
        running: true
        onTriggered: NavigationService.replace(EulaPreference.showEula ? "/v3eula" : "/v3home")
    }

    // Toasts are asked for by the home route's pages and drawn above them.
    ToastOverlay {}

    // The update dialogs, whichever route or page asked for them.
    UpdateDialogHost {
        id: updateDialogHost
    }

    Component { id: splashRoute; SplashPage {} }
    Component { id: eulaRoute; EulaPage {} }
    Component { id: homeRoute; HomePage {} }
}
