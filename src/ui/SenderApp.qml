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

    // Linear text scale chosen in the accessibility settings.
    readonly property real textScale: TextScaleProvider.scaleFactor
    readonly property var routes: ({
        "/v3splash": "pages/SplashPage.qml",
        "/v3eula": "pages/EulaPage.qml",
        "/v3home": "pages/HomePage.qml"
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
        return true
    }

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: window.routes["/v3splash"]
    }
}
