// Touchback on a private X server: the XTest injector drives the real X
// pointer, and touches the reference receiver sends on "pc-dc" during a live
// screen share move the pointer to the touched pixel and click a window.
#include "../media/loopback_network.h"
#include "media/capture/test_capture_source.h"
#include "media/rtc/rtc_sender.h"
#include "media/rtc/rtc_session.h"
#include "media/touchback/input_injector.h"
#include "present_signal_json.h"
#include "receiver/media/media_answerer.h"
#include "receiver/media/media_console.h"
#include "test_support.h"

#include <QTimer>

#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// Last: Xlib defines macros (None, Bool, Status) that clash with the above.
#include "../capture/x11_test_window.h"

using namespace quorvel;
using quorvel::receiver::MediaAnswerer;
using Json = nlohmann::ordered_json;

namespace {

// A window at (10, 10), 320 x 240, that records the pointer buttons it gets.
class ClickWindow : public test::TestWindow
{
public:
    ClickWindow() : TestWindow("Touch target", 0x2020ff)
    {
        XSelectInput(display, window, ButtonPressMask | ButtonReleaseMask);
        XSync(display, False);
    }

    // Reads what arrived; the positions are the presses' root coordinates.
    void drain()
    {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ButtonPress)
                presses.append(QPoint(event.xbutton.x_root, event.xbutton.y_root));
            else if (event.type == ButtonRelease)
                releases.append(QPoint(event.xbutton.x_root, event.xbutton.y_root));
        }
    }

    QPoint pointer() const
    {
        ::Window root = 0, child = 0;
        int rootX = -1, rootY = -1, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                      &mask);
        return QPoint(rootX, rootY);
    }

    QList<QPoint> presses, releases;
};

// The fraction of a 1920 x 1080 screen that lands on the middle of a pixel.
float fx(int pixel)
{
    return float((pixel + 0.5) / 1920.0);
}
float fy(int pixel)
{
    return float((pixel + 0.5) / 1080.0);
}

TEST(XTestInjector, FirstFingerDrivesThePointerUntilItLifts)
{
    ClickWindow target;
    const auto injector = createInputInjector();
    injector->sendNormalizedTouch(TouchAction::start, 5, fx(100), fy(120), 0, false);
    injector->sendNormalizedTouch(TouchAction::start, 6, fx(1500), fy(900), 0,
                                  false); // a second finger
    injector->sendNormalizedTouch(TouchAction::move, 6, fx(1600), fy(900), 0, false);
    ASSERT_TRUE(test::waitFor([&] { return target.pointer() == QPoint(100, 120); }, 5000))
        << target.pointer().x();
    injector->sendNormalizedTouch(TouchAction::move, 5, fx(200), fy(150), 0, false);
    injector->sendNormalizedTouch(TouchAction::end, 5, fx(210), fy(160), 0, false);
    ASSERT_TRUE(test::waitFor(
        [&] {
            target.drain();
            return !target.releases.isEmpty();
        },
        5000));
    EXPECT_EQ(target.presses, QList<QPoint>{QPoint(100, 120)});
    EXPECT_EQ(target.releases, QList<QPoint>{QPoint(210, 160)});
    EXPECT_EQ(target.pointer(), QPoint(210, 160));

    // Lifted: a move of nobody and a touch on a screen that does not exist do nothing.
    injector->sendNormalizedTouch(TouchAction::move, 5, fx(900), fy(900), 0, false);
    injector->sendNormalizedTouch(TouchAction::start, 7, fx(900), fy(900), 3, false);
    QTest::qWait(200);
    EXPECT_EQ(target.pointer(), QPoint(210, 160));
}

TEST(XTestInjector, AnEndAtANonFinitePointReleasesTheButton)
{
    ClickWindow target;
    const auto injector = createInputInjector();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Not finite counts as 0: the press and the release land at the screen's origin side.
    injector->sendNormalizedTouch(TouchAction::start, 1, fx(100), fy(120), 0, false);
    injector->sendNormalizedTouch(TouchAction::move, 1, inf, fy(130), 0, false);
    injector->sendNormalizedTouch(TouchAction::end, 1, nan, nan, 0, false);
    ASSERT_TRUE(test::waitFor([&] { return target.pointer() == QPoint(0, 0); }, 5000))
        << target.pointer().x() << "," << target.pointer().y();
    // Button 1 is up: the X server reports no button held.
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(target.display, DefaultRootWindow(target.display), &root, &child, &rootX,
                  &rootY, &x, &y, &mask);
    EXPECT_EQ(mask & Button1Mask, 0u);
    target.drain();
    EXPECT_EQ(target.presses, QList<QPoint>{QPoint(100, 120)});

    // The finger is lifted: a new one can press again.
    injector->sendNormalizedTouch(TouchAction::start, 2, fx(150), fy(150), 0, false);
    injector->sendNormalizedTouch(TouchAction::end, 2, fx(150), fy(150), 0, false);
    ASSERT_TRUE(test::waitFor(
        [&] {
            target.drain();
            return target.releases.contains(QPoint(150, 150));
        },
        5000));
    EXPECT_EQ(target.presses.size(), 2);
}

class TouchbackEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::cerr << "network: " << test::isolationNote().toStdString() << "\n";
    }

    void SetUp() override
    {
        m_sender.setIceLocalAddresses({QStringLiteral("127.0.0.1")});
        m_sender.setIceServers(QList<RtcIceServer>{});
        m_sender.setInputInjector(createInputInjector());
        m_answerer.sendPresentSignal = [this](const Json &data) {
            const Json copy = Json::parse(data.dump());
            QTimer::singleShot(0, &m_sender,
                               [this, copy] { m_sender.onSignal(test::signalFromReceiver(copy)); });
        };
        m_profiles.profiles = builtInEncoderProfiles();
        m_profiles.selectedName = kDefaultProfileName;
    }

    void TearDown() override
    {
        m_sender.close();
        m_answerer.stop();
    }

    // Shares a live source until the receiver's "pc-dc" is open.
    void share(CaptureSource::Kind kind, const QString &id)
    {
        RtcSessionCallbacks callbacks;
        callbacks.sendPresentSignal = [this](const RtcSignal &signal) {
            const Json data = Json::parse(test::signalToReceiver(signal).dump());
            QTimer::singleShot(0, &m_answerer,
                               [this, data] { m_answerer.handlePresentSignal(data); });
        };
        callbacks.onTouchCommand = [this](bool resume, bool stop) {
            m_commands.append({resume, stop});
        };
        ASSERT_TRUE(m_sender.createSession(false, false, m_profiles, callbacks));
        TestCaptureSource::Options options;
        options.size = QSize(640, 360);
        options.kind = kind;
        options.id = id;
        m_sender.start(std::make_shared<TestCaptureSource>(options),
                       [this](bool ok) { m_started = ok; });
        ASSERT_TRUE(test::waitFor([this] { return m_started.has_value(); }));
        ASSERT_TRUE(*m_started);
        ASSERT_TRUE(test::waitFor(
            [this] { return m_answerer.openChannels().contains(QStringLiteral("pc-dc")); }, 30000));
    }

    // A command of the receiver's console.
    bool console(const QString &line)
    {
        return receiver::runMediaCommand(m_answerer, line.split(QLatin1Char(' ')),
                                         [](const QString &) {});
    }

    // The console's scripted drag (finger 1), until its last message is out.
    bool drag(float x0, float y0, float x1, float y1)
    {
        bool sent = false;
        QObject::connect(&m_answerer, &MediaAnswerer::dragSent, &m_answerer, [&] { sent = true; });
        return console(QStringLiteral("drag %1 %2 %3 %4").arg(x0).arg(y0).arg(x1).arg(y1))
            && test::waitFor([&] { return sent; });
    }

    RtcSender m_sender;
    MediaAnswerer m_answerer{MediaAnswerer::Options{{QStringLiteral("127.0.0.1")}, false}};
    EncoderProfiles m_profiles;
    std::optional<bool> m_started;
    QList<std::pair<bool, bool>> m_commands;
};

TEST_F(TouchbackEndToEnd, ReceiverDragMovesThePointerAndClicksAWindow)
{
    ClickWindow target;
    share(CaptureSource::Kind::Screen, QStringLiteral("0"));
    // Down inside the window, dragged to (960, 270) on the 1920 x 1080 screen.
    ASSERT_TRUE(drag(fx(100), fy(100), 0.5f, 0.25f));
    ASSERT_TRUE(test::waitFor(
        [&] {
            target.drain();
            return !target.releases.isEmpty();
        },
        10000));
    ASSERT_EQ(target.presses.size(), 1);
    EXPECT_EQ(target.presses[0], QPoint(100, 100));
    const QPoint end = target.pointer();
    EXPECT_NEAR(end.x(), 960, 1);
    EXPECT_NEAR(end.y(), 270, 1);
    EXPECT_EQ(target.releases.size(), 1);

    // Switched off: the receiver's touches go nowhere.
    m_sender.session()->setTouchbackEnabled(false);
    ASSERT_TRUE(console(QStringLiteral("touch start 2:%1,%2").arg(fx(50)).arg(fy(50))));
    ASSERT_TRUE(console(QStringLiteral("touch end 2:%1,%2").arg(fx(50)).arg(fy(50))));
    QTest::qWait(500);
    target.drain();
    EXPECT_EQ(target.pointer(), end);
    EXPECT_EQ(target.presses.size(), 1);
}

TEST_F(TouchbackEndToEnd, PauseLiftsTheFingerAndATouchOnTheResumeButtonResumes)
{
    share(CaptureSource::Kind::Screen, QStringLiteral("0"));
    ClickWindow target;
    // A finger down when the presentation pauses is lifted: no button stays pressed.
    ASSERT_TRUE(console(QStringLiteral("touch start 1:%1,%2").arg(fx(100)).arg(fy(100))));
    ASSERT_TRUE(test::waitFor([&] {
        target.drain();
        return !target.presses.isEmpty();
    }));
    m_sender.pause(QStringLiteral("s"), QRect(600, 500, 56, 56), QRect(700, 514, 28, 28));
    ASSERT_TRUE(test::waitFor([&] {
        target.drain();
        return !target.releases.isEmpty();
    }));
    const QPoint before = target.pointer();
    // A key event first, then two fingers: the first one is hit-tested.
    ASSERT_TRUE(console(QStringLiteral("key 0x070004 down")));
    ASSERT_TRUE(console(QStringLiteral("touch start 1:%1,%2 2:0.9,0.9").arg(fx(620)).arg(fy(520))));
    ASSERT_TRUE(test::waitFor([&] { return !m_commands.isEmpty(); }));
    EXPECT_EQ(m_commands[0], std::pair(true, false));
    EXPECT_EQ(target.pointer(), before);
}

TEST_F(TouchbackEndToEnd, SharedWindowGetsNoTouchback)
{
    ClickWindow target;
    share(CaptureSource::Kind::Window, target.id());
    ASSERT_TRUE(drag(fx(100), fy(100), 0.5f, 0.25f));
    QTest::qWait(500);
    target.drain();
    EXPECT_TRUE(target.presses.isEmpty());
    EXPECT_NE(target.pointer(), QPoint(960, 270));
}

} // namespace
