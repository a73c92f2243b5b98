import QtQuick
import QtTest
import Quorvel

TestCase {
    name: "SplashPage"
    Component { id: splash; SplashPage {} }
    function test_splash_has_automation_id() {
        const page = createTemporaryObject(splash, null)
        verify(page)
        compare(page.objectName, "v3_qa_splash_page")
    }
}
