// The screen-state service, the connectivity monitor and the keep-awake
// service on fakes of the platform: what each logs and reports.
#include "app/pc_state/connectivity.h"
#include "app/pc_state/keep_awake.h"
#include "app/pc_state/screen_state.h"
#include "base/event_tracking.h"
#include "log_capture.h"
#include "pc_state_fakes.h"
#include "test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Keeps each event's name and properties in the order they were tracked and drops the time, which
// would differ from run to run.
class RecordingTelemetry : public TelemetryClient
{
public:
    void trackEvent(const QString &name, const EventProperties &properties, const QDateTime &) override
    {
        events.push_back({name, properties});
    }
    // Repeated names are kept, so a comparison also catches an event that was sent twice.
    QStringList names() const
    {
        QStringList out;
        for (const auto &event : events)
            out << event.first;
        return out;
    }
    std::vector<std::pair<QString, EventProperties>> events;
};

// The tracker starts without a client and gets the recorder in the constructor body, when both
// members exist. The recorder is shared, so a test can read it while the tracker is still using
// it.
struct Tracking {
    EventTracker tracker{nullptr};
    std::shared_ptr<RecordingTelemetry> telemetry = std::make_shared<RecordingTelemetry>();
    Tracking() { tracker.setTelemetryClient(telemetry); }
};

// Narrows the log to INFO, so that lines of other levels do not upset the exact comparisons.
QStringList infoLines(const LogCapture &log)
{
    return log.messages(LogLevel::Info);
}

} // namespace

// Follows a change along its whole path: the platform source reports it, the service emits it, and
// onScreenStateEvent writes the log line and tracks the event under the same text.
TEST(ScreenState, EachPlatformChangeIsLoggedAndSentAsItsEvent)
{
    Tracking t;
    LogCapture log;
    auto source = std::make_unique<FakeScreenStateSource>();
    // Taken before the move, because the service owns the source afterwards. The pointer is good
    // only as long as the service lives.
    FakeScreenStateSource *platform = source.get();
    ScreenStateService service(std::move(source));
    QObject::connect(&service, &ScreenStateService::event,
                     [&](ScreenStateEvent event) { onScreenStateEvent(t.tracker, event); });

    platform->report(ScreenStateEvent::locked);
    platform->report(ScreenStateEvent::unlocked);
    platform->report(ScreenStateEvent::sleep);
    platform->report(ScreenStateEvent::awaked);

    const QStringList expected{"screen_locked", "screen_unlocked", "screen_sleep", "screen_awaked"};
    EXPECT_EQ(infoLines(log), expected);
    EXPECT_EQ(t.telemetry->names(), expected);
    // Screen events carry no "target" property, unlike the connectivity events, which name the new
    // result there.
    for (const auto &event : t.telemetry->events)
        EXPECT_FALSE(event.second.contains("target")) << event.first.toStdString();
}

// Each report is compared with the last result, and only a difference is logged and tracked. The
// first check merely sets the starting point.
TEST(Connectivity, ChangesAreReportedOnlyWhenTheResultDiffers)
{
    struct Case {
        const char *name;
        ConnectivityResult first;
        std::vector<ConnectivityResult> changes;
        QStringList lines;   // INFO lines
        QStringList targets; // "network_connectivity" targets
        ConnectivityResult last;
    };
    using R = ConnectivityResult;
    // In "back and forth" the start is ethernet; the first none differs and is reported, the
    // second equals it and is dropped, and ethernet differs again. Three reports thus give two
    // lines and two targets.
    const std::vector<Case> cases = {
        {"same as the first check", R::wifi, {R::wifi}, {}, {}, R::wifi},
        {"lost",
         R::wifi,
         {R::wifi, R::none},
         {"Network connectivity has changed to ConnectivityResult.none"},
         {"none"},
         R::none},
        {"back and forth",
         R::ethernet,
         {R::none, R::none, R::ethernet},
         {"Network connectivity has changed to ConnectivityResult.none",
          "Network connectivity has changed to ConnectivityResult.ethernet"},
         {"none", "ethernet"},
         R::ethernet},
        {"first check offline", R::none, {R::none}, {}, {}, R::none},
    };
    // Tracker, log and monitor are built anew for each case, so neither lines nor a last result
    // carry over to the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tracking t;
        LogCapture log;
        auto source = std::make_unique<FakeConnectivitySource>(c.first);
        FakeConnectivitySource *platform = source.get();
        ConnectivityMonitor monitor(std::move(source), t.tracker);
        monitor.start();
        // Read straight after start(), so the fake has to give its first answer within that call.
        EXPECT_EQ(monitor.lastResult(), c.first);
        for (const ConnectivityResult change : c.changes)
            platform->report(change);
        EXPECT_EQ(infoLines(log), c.lines);
        QStringList targets;
        for (const auto &event : t.telemetry->events) {
            EXPECT_EQ(event.first, "network_connectivity");
            targets << event.second.value("target").toString();
        }
        EXPECT_EQ(targets, c.targets);
        EXPECT_EQ(monitor.lastResult(), c.last);
    }
}

// Before the first answer the monitor counts as offline, and a platform change in that time is
// dropped rather than taken as the answer.
TEST(Connectivity, IsNoneUntilTheFirstCheckAnswersAndIgnoresChangesBefore)
{
    Tracking t;
    // With no first result the fake leaves the check open until answer() is called.
    auto source = std::make_unique<FakeConnectivitySource>(std::nullopt);
    FakeConnectivitySource *platform = source.get();
    ConnectivityMonitor monitor(std::move(source), t.tracker);
    monitor.start();
    EXPECT_TRUE(monitor.isOffline());
    platform->report(ConnectivityResult::ethernet); // not yet listened to
    EXPECT_TRUE(monitor.isOffline());
    // Set up after the ignored report, so the count of one belongs to the first answer alone. That
    // answer changes lastResult and emits its signal, yet sends no telemetry.
    QSignalSpy changed(&monitor, &ConnectivityMonitor::lastResultChanged);
    platform->answer(ConnectivityResult::wifi);
    EXPECT_EQ(monitor.lastResult(), ConnectivityResult::wifi);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(t.telemetry->events.empty()); // the first result is no change
}

// An interface counts only if it is up and has an address that is neither loopback nor link-local.
// Among those that count, ethernet goes before wifi.
TEST(Connectivity, InterfacesGiveTheBestUsableKind)
{
    using K = InterfaceSummary::Kind;
    const QHostAddress lan("192.168.1.20"), linkLocal("169.254.3.4"), v6LinkLocal("fe80::1"),
        v6Global("2001:db8::5"), loopback("127.0.0.1");
    struct Case {
        const char *name;
        QList<InterfaceSummary> interfaces;
        ConnectivityResult expected;
    };
    // The two mixed cases put the losing interface first, so taking the first entry of the list
    // would fail both of them.
    const std::vector<Case> cases = {
        {"nothing", {}, ConnectivityResult::none},
        {"loopback only", {{K::loopback, true, {loopback}}}, ConnectivityResult::none},
        {"ethernet down", {{K::ethernet, false, {lan}}}, ConnectivityResult::none},
        {"link-local only", {{K::wifi, true, {linkLocal, v6LinkLocal}}}, ConnectivityResult::none},
        {"wifi", {{K::wifi, true, {lan}}}, ConnectivityResult::wifi},
        {"ethernet beats wifi", {{K::wifi, true, {lan}}, {K::ethernet, true, {v6Global}}},
         ConnectivityResult::ethernet},
        {"down ethernet does not beat wifi", {{K::ethernet, false, {lan}}, {K::wifi, true, {lan}}},
         ConnectivityResult::wifi},
        {"mobile", {{K::mobile, true, {lan}}}, ConnectivityResult::mobile},
        {"a tunnel", {{K::other, true, {lan}}}, ConnectivityResult::other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(connectivityFromInterfaces(c.interfaces), c.expected) << c.name;
}

// No event loop runs in here, so the interfaces are looked at only by the direct calls to check()
// and poll(), whatever the interval.
TEST(Connectivity, PollingReportsEachChangeOnce)
{
    QList<InterfaceSummary> now{{InterfaceSummary::Kind::wifi, true, {QHostAddress("10.0.0.2")}}};
    // The lambda reads now by reference, so editing the list is enough to change what the next
    // poll sees.
    InterfacePollingConnectivity polling([&] { return now; }, 60000);
    // Starts with a value that is not expected, so the comparison with wifi also shows that the
    // callback has run before check() returned.
    ConnectivityResult first = ConnectivityResult::other;
    polling.check([&](ConnectivityResult result) { first = result; });
    EXPECT_EQ(first, ConnectivityResult::wifi);

    QSignalSpy changed(&polling, &ConnectivitySource::changed);
    // Finds the same wifi that check() answered with, which is already the value to compare
    // against, so nothing is emitted.
    polling.poll();
    EXPECT_EQ(changed.count(), 0);
    // With its only interface down the result falls from wifi to none. The first poll emits that,
    // and the second finds none again and stays silent.
    now.first().up = false;
    polling.poll();
    polling.poll();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().value<ConnectivityResult>(), ConnectivityResult::none);
}

// Every scene is passed on to the switch even when it is already in that state, so four scenes
// give on, on, off, off and one log line each.
TEST(KeepAwake, ScenesSwitchTheDisplayAndLogOnceSwitched)
{
    LogCapture log;
    auto switches = std::make_shared<QStringList>();
    auto inhibitor = std::make_unique<FakeDisplayInhibitor>(switches);
    FakeDisplayInhibitor *platform = inhibitor.get();
    WakelockService wakelock(std::move(inhibitor));

    wakelock.applyScene(AppScene::rtcPublishing);
    EXPECT_TRUE(platform->inhibited);
    wakelock.applyScene(AppScene::rtcRemoteScreenDisplaying);
    // Not reference-counted: ending the remote screen switches it off although
    // the presentation would still want it.
    wakelock.applyScene(AppScene::rtcRemoteScreenHangUp);
    EXPECT_FALSE(platform->inhibited);
    wakelock.applyScene(AppScene::rtcHangUp);
    EXPECT_FALSE(platform->inhibited);

    EXPECT_EQ(*switches, (QStringList{"on", "on", "off", "off"}));
    EXPECT_EQ(infoLines(log), (QStringList{"Wakelock enabled: AppScene.rtcPublishing",
                                           "Wakelock enabled: AppScene.rtcRemoteScreenDisplaying",
                                           "Wakelock disabled: AppScene.rtcRemoteScreenHangUp",
                                           "Wakelock disabled: AppScene.rtcHangUp"}));
}

TEST(KeepAwake, AnUnavailableSwitchLogsNoSuccess)
{
    // The false makes the fake refuse the switch. The enabled line must depend on the switch's
    // answer, not on the request, or the log would claim a display kept awake that is not.
    LogCapture log;
    WakelockService wakelock(std::make_unique<FakeDisplayInhibitor>(std::make_shared<QStringList>(), false));
    wakelock.applyScene(AppScene::rtcPublishing);
    EXPECT_TRUE(infoLines(log).isEmpty());
}
