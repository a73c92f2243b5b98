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

    Component { id: pushedPage; Item { objectName: "pushedPage" } }

    function statusDialogs() {
        return NavigationService.openDialogs.filter(d => d && d.visible && d.objectName.startsWith("statusDialog_"))
                                            .map(d => d.objectName)
    }

    function test_the_end_of_a_presentation_returns_home_and_closes_what_is_over_it() {
        const window = createTemporaryObject(app, null, { splashDelayMs: 3600000, visible: true })
        const navigator = findChild(window.contentItem, "navigator")
        verify(!window.returnHome()) // the home route is not there yet
        compare(window.currentRoute, "/v3splash")

        verify(window.replaceRoute("/v3home"))
        const home = navigator.currentItem
        // A page and dialogs over the home page: the exit dialog, a status dialog.
        navigator.push(pushedPage, {}, StackView.Immediate)
        compare(navigator.depth, 2)
        home.homeState.onWindowCloseRequest()
        tryVerify(() => home.exitDialog.opened)
        verify(home.homeState.exitDialogOpen)
        PresentController.notice("screenFull")
        tryVerify(() => statusDialogs().length === 1)

        // A refused join ends the presentation in the same turn as its notice.
        PresentController.notice("sessionFull")
        PresentController.presentEnd(true)
        compare(navigator.depth, 1)
        compare(navigator.currentItem, home)
        compare(window.currentRoute, "/v3home")
        tryVerify(() => !home.exitDialog.visible)
        verify(!home.homeState.exitDialogOpen) // answered "stay"
        verify(window.visible)
        // The older notice closed; the one that came with the end shows.
        tryVerify(() => statusDialogs().length === 1 && statusDialogs()[0] === "statusDialog_sessionFull")
        NavigationService.dismissDialogs()
        tryVerify(() => statusDialogs().length === 0)
    }

    function test_app_wide_singletons_are_readable() {
        compare(AppConfig.receiverServicePort, 5100)
        compare(AppConfig.flavorName, "production")
        verify(AppConfig.appVersion.length > 0)
        tryCompare(TextScaleProvider, "loaded", true)
        verify([1.0, 1.5, 2.0].indexOf(TextScaleProvider.scaleFactor) >= 0)
        compare(DisplayCodeStore.codes.count, 0) // not opened outside the start-up
        verify(typeof EulaPreference.showEula === "boolean")
    }
}
