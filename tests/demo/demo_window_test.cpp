// Demo mode in the program's main window: entered from the main page with the
// demo code and password, its role, sharing and receive pages, pause, resume
// and both stops, with no event tracked and nothing asked of the presentation
// controller once it is on (the controller's sender, sockets and signals are
// counted). Screenshots of the demo pages at 640x480 and 1024x768, text scale
// 1 and 2, go to the build's artifact folder (copies in docs/images).
#include "../presentation/presentation_support.h"
#include "base/qml_singletons.h"
#include "base/text_scale_provider.h"
#include "connection/presentation/present_controller.h"
#include "common/sharing_time.h"
#include "main_window_test.h"
#include "screenshots.h"
#include "ui/pages/demo/sharing_state_model.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace quorvel;

namespace {

// What the presentation controller does, counted: calls on its RTC sender,
// sockets it opens, address look-ups, and every signal it emits.
struct ControllerCounts {
    int sockets = 0;
    int addressLookups = 0;
    int subWindowCloses = 0;
    int senderCalls = 0;
    int emitted = 0;
    // Lets a test take one snapshot, walk through some pages and compare all five counts at once.
    bool operator==(const ControllerCounts &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ControllerCounts. Without it a failed comparison would print raw bytes.
void PrintTo(const ControllerCounts &c, std::ostream *out)
{
    *out << "sockets " << c.sockets << ", address look-ups " << c.addressLookups << ", sub-window closes "
         << c.subWindowCloses << ", sender calls " << c.senderCalls << ", signals " << c.emitted;
}

// Runs the main window against a PresentController whose outside calls are replaced or wrapped by
// counters. SetUp builds the controller, the spies and the event recorder before the page starts,
// and provide() hands the controller to QML. The composition and the singletons belong to the
// whole test program, so TearDown has to put back what a test changed in them.
class DemoWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        // The preferences go to the test's own folder first.
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        Composition &composition = *test::TestProgram::instance().composition;
        PresentControllerEnvironment env = PresentControllerEnvironment::standard();
        env.rtcSender = sender;
        // Wraps a socket factory so that it counts and then calls the one it was given. The
        // factory is captured by value, so assigning the wrapper back to the same field does not
        // make it call itself.
        const auto countSockets = [this](ChannelClient::SocketFactory make) {
            return [this, make](const QString &url, bool reconnect) {
                ++counted.sockets;
                return make(url, reconnect);
            };
        };
        env.createDirectSocket = countSockets(env.createDirectSocket);
        env.createTunnelSocket = countSockets(env.createTunnelSocket);
        // An empty factory is left empty: once wrapped it would look set, and would fail when
        // called.
        if (env.createQuickConnectSocket)
            env.createQuickConnectSocket = countSockets(env.createQuickConnectSocket);
        env.localAddresses = [this] {
            ++counted.addressLookups;
            // With no address to report, the controller learns nothing about the machine the test
            // runs on.
            return QStringList{};
        };
        // Replaced, not wrapped: a close request is counted and no window is touched.
        env.closeAllSubWindows = [this] { ++counted.subWindowCloses; };
        env.views = &composition.views();
        env.sharingTime = &composition.sharingTime();
        env.tracker = &EventTracker::instance();
        // Has to exist before provide() runs, which registers this very pointer with the QML
        // engine.
        controller = std::make_unique<PresentController>(std::move(env));
        const QMetaObject *meta = controller->metaObject();
        // Starting at methodOffset() leaves out signals inherited from base classes, such as
        // destroyed. Going through the meta-object means a signal added to the controller later is
        // counted without a change here.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(controller.get(), method));
        }
        // Installed before the main page starts, so events tracked from the page are recorded from
        // the beginning.
        events = test::EventRecorder::install(EventTracker::instance());
        ASSERT_NO_FATAL_FAILURE(startOnMainPage());
    }

    void provide(QQmlEngine *qmlEngine) override
    {
        MainWindowTest::provide(qmlEngine);
        provideQmlSingleton(qmlEngine, "PresentController", controller.get());
    }

    void TearDown() override
    {
        sharing().exitDemo();
        // QML holds a bare pointer to the controller, so the engine has to go while the
        // controller, a member of this fixture, is still alive.
        engine.reset();
        EventTracker::instance().setTelemetryClient(nullptr);
        TextScaleProvider::instance().setOptionKey(QStringLiteral("normal"));
    }

    SharingStateModel &sharing() { return test::TestProgram::instance().composition->sharingState(); }
    SharingTime &time() { return test::TestProgram::instance().composition->sharingTime(); }

    ControllerCounts counts()
    {
        // Works on a copy: the hooks add to counted as they are called, while sender calls and
        // signals are totalled here at each request. Adding them to counted itself would count
        // them again on the next call.
        ControllerCounts now = counted;
        now.senderCalls = int(sender->calls.size());
        for (const auto &spy : spies)
            now.emitted += int(spy->count());
        return now;
    }

    QQuickItem *waitShown(const char *name)
    {
        // Stays null if the item does not show up before the wait runs out.
        QQuickItem *item = nullptr;
        test::waitFor([&] { return (item = shown(QString::fromLatin1(name))) != nullptr; });
        return item;
    }

    // Types the demo code and password into the main page and presses Next.
    void enterDemo()
    {
        QQuickItem *code = waitShown("v3_qa_main_display_code");
        QQuickItem *password = waitShown("v3_qa_main_password");
        ASSERT_TRUE(code && password);
        // The named item is a wrapper that exposes its real input through the field property; the
        // key presses need the focus on that inner item.
        auto *codeField = code->property("field").value<QQuickItem *>();
        auto *passwordField = password->property("field").value<QQuickItem *>();
        ASSERT_TRUE(codeField && passwordField);
        // Keys are sent to the window and reach whichever item has active focus, so each field is
        // focused before its text is typed.
        const auto type = [this](const char *text) {
            for (const char *c = text; *c; ++c)
                QTest::keyClick(window, *c);
        };
        codeField->forceActiveFocus();
        type("58213946702");
        passwordField->forceActiveFocus();
        type("4729");
        // Return in the password field does the work of the Next button.
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(waitShown("demoRoleSelectionPage"));
        ASSERT_TRUE(sharing().demoMode());
    }

    // Shared with the controller's environment, so the fixture can read the calls the controller
    // makes on it.
    std::shared_ptr<test::RecordingRtcSender> sender = std::make_shared<test::RecordingRtcSender>();
    // Declared before controller because the hooks write here. Members are destroyed in reverse
    // order, so a hook called while the controller is being destroyed still finds it.
    ControllerCounts counted;
    std::unique_ptr<PresentController> controller;
    // Declared after controller, so the spies are gone before the object they watch.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    std::shared_ptr<test::EventRecorder> events;
};

} // namespace

TEST_F(DemoWindow, WalksThroughTheDemoPagesWithoutTrackingOrAskingTheController)
{
    ASSERT_NO_FATAL_FAILURE(enterDemo());
    // The main page's Next itself tracks and ends any open presentation.
    EXPECT_EQ(events->names(), (QStringList{QStringLiteral("enter_display_code"), QStringLiteral("click_connect")}));
    EXPECT_EQ(counted.sockets, 0);
    // Taken after entry, since entering causes signals of its own. From here on the counts must
    // not move until demo mode has been left.
    const ControllerCounts atEntry = counts();
    EXPECT_GT(atEntry.emitted, 0); // the spies hear the controller's presentEnd
    const size_t eventsAtEntry = events->events.size();
    EXPECT_FALSE(shown(QStringLiteral("idleControls")));

    // Share: the demo sharing page counts from 00:00:00 on the program's timer.
    click(waitShown("demoShareCard"));
    QQuickItem *page = waitShown("demoSharingPage");
    ASSERT_TRUE(page);
    EXPECT_TRUE(sharing().demoTimerRunning());
    EXPECT_TRUE(time().active());
    // One second is allowed, because the timer may tick while the test waits for the page.
    EXPECT_LE(time().seconds() + 60 * time().minutes(), 1);
    ASSERT_TRUE(test::waitFor([&] { return time().seconds() >= 1; }, 10000));

    // Pause freezes the count; resume goes on from it.
    click(waitShown("demoSharingPause_icon"));
    ASSERT_TRUE(test::waitFor([&] { return !time().active(); }));
    const QString frozen = time().text();
    // Longer than one tick of the seconds count, so a timer that kept running would show.
    QTest::qWait(1300);
    EXPECT_EQ(time().text(), frozen);
    // Pausing stops the count but not the demo's own timer flag; that one falls when the demo is
    // left.
    EXPECT_TRUE(sharing().demoTimerRunning());
    click(waitShown("demoSharingPause_icon"));
    ASSERT_TRUE(test::waitFor([&] { return time().active(); }));
    ASSERT_TRUE(test::waitFor([&] { return time().text() != frozen; }, 10000));
    // Comparing as text works because the time has fixed-width, zero-padded parts: "00:00:02"
    // sorts after "00:00:01".
    EXPECT_GT(time().text(), frozen);

    // Stop while paused: the main page again, sharing active, the count kept.
    click(waitShown("demoSharingPause_icon"));
    ASSERT_TRUE(test::waitFor([&] { return !time().active(); }));
    const QString last = time().text();
    click(waitShown("demoSharingStop_icon"));
    ASSERT_TRUE(waitShown("v3_qa_main_page"));
    EXPECT_FALSE(sharing().demoMode());
    EXPECT_FALSE(sharing().demoTimerRunning());
    EXPECT_TRUE(time().active());
    EXPECT_EQ(time().text(), last);
    EXPECT_EQ(counts(), atEntry);
    EXPECT_EQ(events->events.size(), eventsAtEntry);

    // Receive: the picture under the bar; the bar's stop leaves demo mode.
    ASSERT_NO_FATAL_FAILURE(enterDemo());
    // A new baseline is needed, as entering a second time tracks events and emits signals again.
    const ControllerCounts atSecondEntry = counts();
    const size_t eventsAtSecondEntry = events->events.size();
    click(waitShown("demoReceiveCard"));
    QQuickItem *receive = waitShown("receiveDemoView");
    ASSERT_TRUE(receive);
    QQuickItem *bar = waitShown("receiveControlBar");
    ASSERT_TRUE(bar);
    // The centre check below uses the bar's width, so the bar must first have grown past 126.
    ASSERT_TRUE(test::waitFor([&] { return bar->width() > 126; }));
    QQuickItem *title = waitShown("receiveControlBarTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Receive from Tessavine Service"));
    // Centred on the page at first.
    EXPECT_NEAR(bar->x() + bar->width() / 2, receive->width() / 2, 1.0);
    click(waitShown("v3_qa_streaming_stop_button"));
    ASSERT_TRUE(waitShown("v3_qa_main_page"));
    EXPECT_FALSE(sharing().demoMode());
    EXPECT_EQ(counts(), atSecondEntry);
    EXPECT_EQ(events->events.size(), eventsAtSecondEntry);
}

TEST_F(DemoWindow, ScreenshotsOfTheDemoPages)
{
    TextScaleProvider &textScale = TextScaleProvider::instance();
    const auto shoot = [&](const QString &name) {
        // Gives the page time to lay out and paint before the picture is taken.
        QTest::qWait(200);
        test::saveScreenshot(window, name);
    };
    // Two sizes, two text scales and five pictures in each round make 20 files.
    for (const QSize size : {QSize(640, 480), QSize(1024, 768)}) {
        window->resize(size);
        // A resize may take effect later than the call, and a picture taken too early would have
        // the old size under the new name.
        ASSERT_TRUE(test::waitFor([&] { return window->width() == size.width() && window->height() == size.height(); }));
        for (const QString &option : {QStringLiteral("normal"), QStringLiteral("xlarge")}) {
            SCOPED_TRACE(option.toStdString() + " " + std::to_string(size.width()));
            textScale.setOptionKey(option);
            // At 640x480 with xlarge this gives "_640x480_scale2". It must differ in each round,
            // or pictures would overwrite one another.
            const QString suffix = QStringLiteral("_%1x%2_scale%3")
                                       .arg(size.width())
                                       .arg(size.height())
                                       .arg(option == QLatin1String("normal") ? 1 : 2);
            // Drives the model directly instead of typing the code, since the way in is covered by
            // the other test.
            sharing().setDemoMode(true);
            sharing().toDemoSelectRole();
            ASSERT_TRUE(waitShown("demoRoleSelectionPage"));
            shoot(QStringLiteral("demo_role_selection") + suffix);
            sharing().toDemoPresentStart();
            ASSERT_TRUE(waitShown("demoSharingPage"));
            shoot(QStringLiteral("demo_sharing") + suffix);
            sharing().togglePause();
            shoot(QStringLiteral("demo_sharing_paused") + suffix);
            // Undoes the pause, so the receive page is opened from a running demo.
            sharing().togglePause();
            sharing().toDemoRemoteScreen();
            QQuickItem *bar = waitShown("receiveControlBar");
            ASSERT_TRUE(bar);
            ASSERT_TRUE(test::waitFor([&] { return bar->width() > 0; }));
            shoot(QStringLiteral("receive_demo") + suffix);
            click(waitShown("v3_qa_streaming_minimize_button"));
            // Waits for the exact collapsed width, so the picture does not catch the bar halfway.
            ASSERT_TRUE(test::waitFor([&] { return bar->width() == 50; }));
            shoot(QStringLiteral("receive_demo_collapsed") + suffix);
            // Leads back to the main page, so each round starts from the same state.
            sharing().exitDemo();
            ASSERT_TRUE(waitShown("v3_qa_main_page"));
        }
    }
}
