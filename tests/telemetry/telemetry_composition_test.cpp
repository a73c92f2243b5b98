// The services as the start-up builds them: placeholder deployment values send
// nothing, and with real ones nothing secret reaches any service.
#include "app/telemetry_composition.h"
#include "app/startup.h"
#include "app/startup_services.h"
#include "base/app_instance_id.h"
#include "base/display_code_store.h"
#include "base/eula_preference.h"
#include "base/event_tracking.h"
#include "base/preferences.h"
#include "base/uncaught_errors.h"
#include "connection/cloud/instance_lookup.h"
#include "telemetry/crash_reporter.h"

#include "log_capture.h"
#include "pc_state_fakes.h"
#include "telemetry_test_support.h"

#include <QQmlApplicationEngine>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Crash reports kept on disk go to a data folder of this run, not the user's.
class PrivateDataFolder : public ::testing::Environment
{
public:
    void SetUp() override { qputenv("XDG_DATA_HOME", m_folder.path().toLocal8Bit()); }

private:
    QTemporaryDir m_folder;
};
[[maybe_unused]] ::testing::Environment *const privateDataFolder =
    ::testing::AddGlobalTestEnvironment(new PrivateDataFolder);

const TelemetryDeviceInfo kDevice{QStringLiteral("Linux"), QStringLiteral("en_US"), QStringLiteral("Debian"),
                                  QStringLiteral("Linux 6.1")};

TEST(TelemetryComposition, PlaceholderValuesLogOneLineEachAndSendNothing)
{
    LogCapture log;
    const Flavor flavor = productionFlavor(QStringLiteral("/nonexistent/deployment.ini"));
    TelemetryComposition telemetry(flavor, std::make_unique<ManualTelemetryTimer>());
    telemetry.initCrashReporting(flavor.crashReport, QStringLiteral("1.0"));
    EXPECT_EQ(telemetry.crashReporter(), nullptr);
    EXPECT_EQ(telemetry.requestTracing(), nullptr);
    EXPECT_EQ(telemetry.setUpApplicationInsights(QStringLiteral("1.0"), kDevice, QStringLiteral("s"),
                                                 QStringLiteral("i")),
              nullptr);
    auto analytics = telemetry.analyticsClient();
    analytics->configure(flavor.analyticsApiKey, QStringLiteral("1.0"), kDevice, QStringLiteral("i"), QString());
    analytics->track(QStringLiteral("launch"), EventCategory::system, {}, {});
    appLogger().severe(QStringLiteral("not reported"));
    QTest::qWait(50);
    EXPECT_EQ(log.count(LogLevel::Info, QStringLiteral("Crash reporting: no crash-report address")), 1);
    EXPECT_EQ(log.count(LogLevel::Info, QStringLiteral("Telemetry: no telemetry address")), 1);
    EXPECT_EQ(log.count(LogLevel::Info, QStringLiteral("Analytics: no service address")), 1);
    // No lookup was tried: it would have failed with a WARNING.
    EXPECT_EQ(log.count(LogLevel::Warning, QString()), 0);
}

TEST(TelemetryComposition, NothingSecretReachesAnyService)
{
    FakeHttpServer server;
    Flavor flavor;
    flavor.telemetryInstrumentationKey = QStringLiteral("ikey");
    flavor.telemetryEndpoint = server.url(QStringLiteral("/v2/track")).toString();
    flavor.analyticsApiKey = QStringLiteral("api-key");
    flavor.analyticsEndpoint = server.url().toString();
    flavor.publicIpEchoUrl = server.url(QStringLiteral("/ip")).toString();
    flavor.crashReport = {QStringLiteral("prod"), QStringLiteral("http://key1@127.0.0.1:%1/5").arg(server.port()), 1.0};

    auto owned = std::make_unique<ManualTelemetryTimer>();
    ManualTelemetryTimer &timer = *owned;
    TelemetryComposition telemetry(flavor, std::move(owned));
    telemetry.initCrashReporting(flavor.crashReport, QStringLiteral("1.0"));
    telemetry.setCrashReportUser(QStringLiteral("instance-7"));
    struct Sink : CrashReportSink {
        TelemetryComposition &t;
        explicit Sink(TelemetryComposition &c) : t(c) {}
        void captureCrashReport(const QString &e, const QString &s) override { t.captureCrashReport(e, s); }
    } sink(telemetry);
    setCrashReportSink(&sink);

    EventTracker tracker(telemetry.analyticsClient());
    tracker.analytics().configure(flavor.analyticsApiKey, QStringLiteral("1.0"), kDevice,
                                  QStringLiteral("instance-7"), QString());
    tracker.setTelemetryClient(telemetry.setUpApplicationInsights(QStringLiteral("1.0"), kDevice,
                                                                  QStringLiteral("s"), QStringLiteral("instance-7")));
    tracker.setCommonProperty(QStringLiteral("display_code"), QStringLiteral("12345678"));

    // What the program logs and tracks, each carrying a secret.
    const Logger &log = appLogger();
    log.info(QStringLiteral("Received {\"action\":\"channel-connected\",\"data\":{\"reconnectionToken\":\"SECRET-a\"}}"));
    log.info(QStringLiteral("Sent {\"action\":\"present-signal\",\"data\":{\"sdp\":\"a=ice-pwd:SECRET-b\\r\\n\"}}"));
    log.info(QStringLiteral("ICE servers {\"urls\":[\"turn://user:SECRET-c@10.0.0.1\"],\"credential\":\"SECRET-d\"}"));
    log.warning(QStringLiteral("Connecting to wss://10.0.0.1:10200/?clientId=c&token=SECRET-e&signature=x"));
    tracker.trackWithAnalytics(QStringLiteral("cast_error"), EventCategory::session,
                               {{QStringLiteral("error"), QStringLiteral("{\"password\":\"SECRET-f\"} a=ice-pwd:SECRET-g")}});
    tracker.trackDiagnosticEvent(QStringLiteral("pc_state"),
                                 {{QStringLiteral("state"), QStringLiteral("turn:u:SECRET-h@relay")}});
    log.severe(QStringLiteral("Lookup failed"), QStringLiteral("{\"token\":\"SECRET-i\"}"));
    runGuarded([] { throw std::runtime_error("dial turns://u:SECRET-j@relay failed"); });
    telemetry.requestTracing()->failedRequest(QStringLiteral("https://a.example/v1/instance?token=SECRET-k"), 503);
    setCrashReportSink(nullptr);

    ASSERT_TRUE(waitFor([&] {
        timer.advance(1s);
        int track = 0, crash = 0, analytics = 0;
        for (const auto &r : server.requests()) {
            track += r.target == "/v2/track";
            crash += r.target == "/api/5/envelope/";
            analytics += r.target == "/2/httpapi";
        }
        return track == 1 && crash == 3 && analytics == 1;
    }));
    const QByteArray received = server.allReceived();
    EXPECT_TRUE(received.contains("instance-7"));
    EXPECT_TRUE(received.contains("12345678"));
    for (char id = 'a'; id <= 'k'; ++id)
        EXPECT_FALSE(received.contains(QByteArray("SECRET-") + id)) << "SECRET-" << id;
    EXPECT_TRUE(server.protocolErrors().isEmpty());
}

TEST(TelemetryComposition, QueuedReportsGoOutWhenTheProgramsMonitorSeesTheNetworkBack)
{
    // Whether or not the platform has network information, the program's own
    // monitor (interface polling here) drives the retries.
    FakeHttpServer server;
    Flavor flavor;
    flavor.crashReport = {QStringLiteral("prod"), QStringLiteral("http://key1@127.0.0.1:%1/5").arg(server.port()), 1.0};
    auto owned = std::make_unique<ManualTelemetryTimer>();
    ManualTelemetryTimer &timer = *owned;
    TelemetryComposition telemetry(flavor, std::move(owned));
    telemetry.initCrashReporting(flavor.crashReport, QStringLiteral("1.0"));
    EventTracker tracker(nullptr);
    auto source = std::make_unique<FakeConnectivitySource>(ConnectivityResult::ethernet);
    FakeConnectivitySource &platform = *source;
    ConnectivityMonitor monitor(std::move(source), tracker);
    telemetry.followConnectivity(monitor);
    monitor.start();

    // Offline: the report fails again and again until it waits 20 s or more.
    server.goOffline();
    platform.report(ConnectivityResult::none);
    telemetry.captureCrashReport(QStringLiteral("lost while offline"), QString());
    ASSERT_TRUE(waitFor([&] {
        const auto due = timer.nextDue();
        if (due && *due < 20s)
            timer.advance(*due);
        return due && *due >= 20s;
    }));
    EXPECT_TRUE(server.requests().empty());

    // The network is back: the monitor's change sends the report after the
    // flush delay, not after the back-off.
    ASSERT_TRUE(server.goOnline());
    platform.report(ConnectivityResult::wifi);
    EXPECT_EQ(timer.nextDue(), 100ms);
    ASSERT_TRUE(advanceUntilReceived(timer, server, 100ms, 1));
    EXPECT_EQ(server.requests()[0].target, "/api/5/envelope/");
    EXPECT_TRUE(server.protocolErrors().isEmpty());
}

TEST(TelemetryComposition, TheStartUpSendsTheLaunchEventAndReportsWithTheUser)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    Preferences::setStoreFile(dir.filePath(QStringLiteral("store.ini"))); // before anything opens it
    FakeHttpServer server;
    Flavor flavor = productionFlavor(QStringLiteral("/nonexistent/deployment.ini"));
    flavor.analyticsEndpoint = server.url().toString();
    flavor.publicIpEchoUrl = server.url(QStringLiteral("/ip")).toString();
    flavor.crashReport.dsn = QStringLiteral("http://key1@127.0.0.1:%1/5").arg(server.port());

    // The program's services, but nothing touches the machine's sound.
    struct Services : ProductionStartupServices {
        using ProductionStartupServices::ProductionStartupServices;
        AudioOutputSwitcher *createAudioOutputSwitcher(QObject *) override { return nullptr; }
    } services(flavor);
    Preferences prefs(dir.filePath(QStringLiteral("prefs.ini")));
    EulaPreference eula(prefs);
    AppInstanceId instanceId(prefs);
    DisplayCodeStore store(nullptr);
    EventTracker tracker(nullptr);
    {
        AppStartup startup({services, tracker, prefs, eula, instanceId, store, dir.path(),
                            dir.filePath(QStringLiteral("none.ini"))});
        ASSERT_TRUE(startup.startApp({}, flavor));
        const auto posted = [&](const QByteArray &target) {
            for (const auto &request : server.requests()) {
                if (request.target == target)
                    return request.body;
            }
            return QByteArray();
        };
        ASSERT_TRUE(waitFor([&] { return !posted("/2/httpapi").isEmpty(); }));
        const QJsonObject event = jsonOf(posted("/2/httpapi")).object()["events"].toArray()[0].toObject();
        EXPECT_EQ(event["event_type"], "launch");
        EXPECT_EQ(event["device_id"], instanceId.instanceId());
        EXPECT_EQ(event["platform"], "Linux");

        appLogger().severe(QStringLiteral("Start-up check"));
        ASSERT_TRUE(waitFor([&] { return !posted("/api/5/envelope/").isEmpty(); }));
        const QByteArray envelope = posted("/api/5/envelope/");
        const QJsonObject report = jsonOf(envelope.split('\n').value(2)).object();
        EXPECT_EQ(report["user"].toObject()["id"], instanceId.instanceId());
        EXPECT_EQ(report["environment"], "prod");
        EXPECT_EQ(report["logentry"].toObject()["message"], "Start-up check");
    }
    EXPECT_TRUE(server.protocolErrors().isEmpty());
}

} // namespace
