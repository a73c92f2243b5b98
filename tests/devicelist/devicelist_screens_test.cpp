// The device list in the real main window: the main page's Quick Connect
// opens it, receivers the program's discovery lists appear, and screenshots
// at 640x480 and 1024x768, text scale 1 and 2, go to the build's artifact
// folder for people to look at (the list with a picked row, and the
// one-time password dialog with its error). Discovery sends nothing here.
#include "screenshots.h"
#include "base/text_scale_provider.h"
#include "connection/discovery/device_discovery.h"
#include "common/view_state.h"
#include "main_window_test.h"
#include "test_support.h"

#include <QDir>

#include <functional>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The index makes each receiver distinct: device(2, name) gets uuid svc-2, display code 21234567
// and address 10.0.0.2.
ReceiverDevice device(int i, const QString &name)
{
    ReceiverDevice d;
    d.uuid = QStringLiteral("svc-%1").arg(i);
    d.name = name;
    d.displayCode = QStringLiteral("%1234567").arg(i);
    d.ip = QStringLiteral("10.0.0.%1").arg(i);
    return d;
}

} // namespace

// Starts each test on the main page and reaches the discovery object and view state of the
// program's composition. Both outlive the window, so a test has to leave them as the next one
// expects.
class DeviceListWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(startOnMainPage());
    }
    void TearDown() override
    {
        // The view state and text scale are kept outside the QML engine, so resetting the engine
        // alone would let the next test begin on the device list or with large text.
        test::TestProgram::instance().composition->views().setViewState(ViewState::idle);
        TextScaleProvider::instance().setOptionKey(QStringLiteral("normal"));
        engine.reset();
    }
    // The visible item of that name in the visual tree, where list rows and
    // popups live.
    QQuickItem *visual(const QString &name) const
    {
        // Goes depth first through childItems() and returns the first match, or null. It is a
        // std::function because a lambda cannot call itself by name while its type is still being
        // deduced.
        std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *at) -> QQuickItem * {
            // An item hidden through its parent also reports itself as not visible, so the whole
            // branch can be left out here.
            if (!at->isVisible())
                return nullptr;
            if (at->objectName() == name)
                return at;
            for (QQuickItem *child : at->childItems()) {
                if (QQuickItem *found = search(child))
                    return found;
            }
            return nullptr;
        };
        return search(window->contentItem());
    }
    DeviceDiscovery &discovery() { return test::TestProgram::instance().composition->deviceDiscovery(); }
};

TEST_F(DeviceListWindow, QuickConnectOpensTheListWhichStartsDiscoveryAndShowsItsDevices)
{
    QQuickItem *mainPage = shown(QStringLiteral("v3_qa_main_page"));
    ASSERT_TRUE(mainPage);
    // Calls the page's QML function by name. The result is not looked at; if the call fails, the
    // wait for the list page does too.
    QMetaObject::invokeMethod(mainPage, "openDeviceList");
    QQuickItem *page = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (page = shown(QStringLiteral("v3_qa_device_list_page"))) != nullptr; }));
    // The page has to start discovery by itself; the test just watches for it.
    ASSERT_TRUE(test::waitFor([&] { return discovery().isRunning(); }));
    // Takes the place of a receiver answering on the network.
    discovery().addDevice(device(1, QStringLiteral("Room A")));
    ASSERT_TRUE(test::waitFor([&] { return visual(QStringLiteral("v3_qa_device_list_item_0")) != nullptr; }));

    // Closing stops discovery and empties the list.
    click(shown(QStringLiteral("v3_qa_device_list_close")));
    ASSERT_TRUE(test::waitFor([&] { return shown(QStringLiteral("v3_qa_main_page")) != nullptr; }));
    ASSERT_TRUE(test::waitFor([&] { return !discovery().isRunning(); }));
    EXPECT_TRUE(discovery().devices().isEmpty());
}

TEST_F(DeviceListWindow, Screenshots)
{
    const auto shoot = [&](const QString &name) {
        // Time for layout and painting, so that the picture shows the finished page.
        QTest::qWait(250);
        test::saveScreenshot(window, name);
    };
    for (const QSize size : {QSize(640, 480), QSize(1024, 768)}) {
        window->resize(size);
        for (const QString &option : {QStringLiteral("normal"), QStringLiteral("xlarge")}) {
            TextScaleProvider::instance().setOptionKey(option);
            const QString suffix = QStringLiteral("_%1x%2_scale%3")
                                       .arg(size.width())
                                       .arg(size.height())
                                       .arg(option == QLatin1String("normal") ? 1 : 2);
            // Switches the view state directly; opening the list from the main page is covered by
            // the other test.
            QQuickItem *page = showPage(ViewState::deviceList, QStringLiteral("v3_qa_device_list_page"));
            ASSERT_TRUE(page);
            ASSERT_TRUE(test::waitFor([&] { return discovery().isRunning(); }));
            discovery().addDevice(device(1, QStringLiteral("Meeting room A")));
            // The long name shows how a row copes when space is short, above all at 640 wide with
            // large text.
            discovery().addDevice(device(2, QStringLiteral("Board room with a rather long name on the third floor")));
            discovery().addDevice(device(3, QStringLiteral("Lab")));
            QQuickItem *row = nullptr;
            ASSERT_TRUE(test::waitFor([&] { return (row = visual(QStringLiteral("v3_qa_device_list_item_0"))) != nullptr; }));
            // Lets the rows reach their final places before one of them is clicked.
            QTest::qWait(100);
            click(row);
            shoot(QStringLiteral("device_list") + suffix);

            // Arguments of an untyped QML function are QVariants, so the text must be wrapped in
            // one; a plain QString argument would not match the method's signature.
            QMetaObject::invokeMethod(page, "openOtpDialog", Q_ARG(QVariant, QVariant(QStringLiteral("Incorrect one-time password"))));
            // The connect button is searched for with visual(), because a popup's content sits in
            // the window's overlay and not inside the page.
            ASSERT_TRUE(test::waitFor([&] { return visual(QStringLiteral("v3_qa_device_list_otp_connect")) != nullptr; }));
            shoot(QStringLiteral("device_list_otp") + suffix);
            // The dialog is closed before the page is left, so the next round opens it afresh.
            QMetaObject::invokeMethod(page, "onOtpClose");
            ASSERT_TRUE(showPage(ViewState::idle, QStringLiteral("v3_qa_main_page")));
        }
    }
}
