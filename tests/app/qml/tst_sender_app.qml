import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Quorvel

TestCase {
    name: "SenderApp"
    when: windowShown

    Component { id: app; SenderApp {} }

    function test_routes_replace_the_page() {
        const window = createTemporaryObject(app, null)
        verify(window)
        compare(window.title, "Quorvel Sender")
        compare(window.minimumWidth, 640)
        compare(window.minimumHeight, 480)
        const navigator = findChild(window.contentItem, "navigator")
        verify(navigator)
        compare(window.currentRoute, "/v3splash")
        compare(navigator.currentItem.objectName, "v3_qa_splash_page")

        const routes = [["/v3eula", "v3_qa_eula_page"], ["/v3home", "v3_qa_home_page"]]
        for (const [route, page] of routes) {
            verify(window.replaceRoute(route))
            compare(navigator.currentItem.objectName, page)
            compare(navigator.depth, 1)
            compare(window.currentRoute, route)
        }
        ignoreWarning(/Unknown route \/nowhere/)
        verify(!window.replaceRoute("/nowhere"))
        compare(window.currentRoute, "/v3home")
    }

    function test_app_wide_singletons_are_readable() {
        compare(AppConfig.receiverServicePort, 5100)
        compare(AppConfig.flavorName, "production")
        verify(AppConfig.appVersion.length > 0)
        tryCompare(TextScaleProvider, "loaded", true)
        verify([1.0, 1.5, 2.0].indexOf(TextScaleProvider.scaleFactor) >= 0)
        compare(DisplayCodeStore.loadAllCodes(), null) // not opened outside the start-up
        verify(typeof EulaPreference.showEula === "boolean")
    }
}
