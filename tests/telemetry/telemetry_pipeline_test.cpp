// The telemetry service's envelopes and batches, and the analytics client's
// requests with their public-address lookup.
#include "telemetry/analytics_client.h"
#include "telemetry/app_insights.h"

#include "log_capture.h"
#include "process_counts.h"
#include "telemetry_test_support.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const TelemetryDeviceInfo kDevice{QStringLiteral("Linux"), QStringLiteral("de_DE"),
                                  QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                                  QStringLiteral("Linux 6.1.0-18-amd64")};

class TelemetryPipeline : public ::testing::Test
{
protected:
    FakeHttpServer server;
    ManualTelemetryTimer timer;
    QNetworkAccessManager network;
    RetryingHttpClient retrying{network, timer};
    ConnectivityAwareHttpClient http{retrying};
    TransmissionProcessor transmission{QStringLiteral("ikey-1"), server.url(QStringLiteral("/v2/track")), http,
                                       TelemetryContext{QStringLiteral("1.2.3"), QStringLiteral("session-9"),
                                                        QStringLiteral("instance-7"), kDevice}};
    BufferedProcessor buffered{transmission, timer};
    std::shared_ptr<ApplicationInsightsClient> client = std::make_shared<ApplicationInsightsClient>(buffered);
    EventTracker tracker{nullptr};
};

TEST_F(TelemetryPipeline, EventsGoOutAsTrackEnvelopesAfterThirtySeconds)
{
    LogCapture log(LogLevel::Fine);
    tracker.setTelemetryClient(client);
    tracker.setCommonProperty(QStringLiteral("display_code"), QStringLiteral("12345678"));
    tracker.setEventMode(EventMode::webrtc);
    tracker.trackEvent(QStringLiteral("click_stop"), EventCategory::session,
                       {{QStringLiteral("display_code"), QStringLiteral("given")}});
    tracker.trackDiagnosticEvent(QStringLiteral("pc_state"), {{QStringLiteral("state"), QStringLiteral("connected")}});

    timer.advance(29s);
    EXPECT_EQ(retrying.queued(), 0);
    ASSERT_TRUE(advanceUntilReceived(timer, server, 1100ms, 1));
    const auto &request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v2/track");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_EQ(log.count(LogLevel::Fine, QStringLiteral("Transmitting 2 telemetry items")), 1);
    for (const LogRecord &record : log.records()) {
        if (record.message.startsWith(QStringLiteral("Transmitting"))) {
            EXPECT_EQ(record.loggerName, QStringLiteral("TransmissionProcessor"));
        }
    }

    const QJsonArray batch = jsonOf(request.body).array();
    ASSERT_EQ(batch.size(), 2);
    const QJsonObject first = batch[0].toObject();
    EXPECT_EQ(first.keys(), (QStringList{"data", "iKey", "name", "tags", "time"}));
    EXPECT_EQ(first["name"], "AppEvents");
    EXPECT_EQ(first["iKey"], "ikey-1");
    const QString time = first["time"].toString();
    EXPECT_TRUE(time.endsWith(u'Z') && QDateTime::fromString(time, Qt::ISODateWithMs).isValid()) << time.toStdString();
    EXPECT_EQ(first["tags"].toObject(),
              (QJsonObject{{"ai.internal.sdkVersion", "1"},
                           {"ai.application.ver", "1.2.3"},
                           {"ai.session.id", "session-9"},
                           {"ai.user.id", "instance-7"},
                           {"ai.device.locale", "de_DE"},
                           {"ai.device.type", "Linux"},
                           {"ai.device.osVersion", "Linux 6.1.0-18-amd64"},
                           {"ai.device.model", "Debian GNU/Linux 12 (bookworm)"}}));
    const QJsonObject data = first["data"].toObject();
    EXPECT_EQ(data["baseType"], "EventData");
    EXPECT_EQ(data["baseData"].toObject()["ver"], 2);
    EXPECT_EQ(data["baseData"].toObject()["name"], "click_stop");
    EXPECT_EQ(data["baseData"].toObject()["properties"].toObject(),
              (QJsonObject{{"display_code", "12345678"}, {"category", "session"}, {"mode", "webrtc"}}));
    const QJsonObject diagnostic = batch[1].toObject()["data"].toObject()["baseData"].toObject();
    EXPECT_EQ(diagnostic["properties"].toObject(),
              (QJsonObject{{"state", "connected"}, {"display_code", "12345678"}}));
}

TEST_F(TelemetryPipeline, FiftyEventsGoOutAtOnceAsOneBatch)
{
    for (int i = 0; i < 50; ++i)
        client->trackEvent(QStringLiteral("e%1").arg(i), {}, timer.now());
    ASSERT_TRUE(advanceUntilReceived(timer, server, 100ms, 1));
    EXPECT_EQ(jsonOf(server.requests().front().body).array().size(), 50);
    EXPECT_EQ(timer.pendingCount(), 1); // the request's time-out, no buffer flush
}

class Analytics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.setResponder([this](const FakeHttpServer::Request &request) {
            if (request.target == "/ip")
                return echo;
            return FakeHttpServer::Reply{200, "{\"code\":200}", true};
        });
        client.configure(QStringLiteral("api-key"), QStringLiteral("1.2.3"), kDevice,
                         QStringLiteral("instance-7"), QString());
    }
    QJsonObject postedBody(size_t requests)
    {
        EXPECT_TRUE(waitFor([&] { return server.requests().size() == requests; }))
            << server.protocolErrors().join('\n').toStdString() << server.allReceived().left(2000).toStdString();
        const auto &post = server.requests().back();
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.target, "/2/httpapi");
        EXPECT_EQ(post.headers.value("content-type"), "application/json");
        EXPECT_EQ(post.headers.value("accept"), "*/*");
        return jsonOf(post.body).object();
    }

    FakeHttpServer server;
    FakeHttpServer::Reply echo{200, " 203.0.113.7\n", true};
    ManualTelemetryTimer timer;
    QNetworkAccessManager network;
    HttpAnalyticsClient client{network, timer,
                               HttpAnalyticsClient::Endpoints{server.url(), server.url(QStringLiteral("/ip"))}};
};

TEST_F(Analytics, OneEventPerRequestWithTheLookedUpAddress)
{
    client.setCommonProperty(QStringLiteral("display_code"), QStringLiteral("12345678"));
    client.setEventMode(EventMode::webrtc);
    client.track(QStringLiteral("click_language"), EventCategory::setting,
                 {{QStringLiteral("count"), 3}}, QStringLiteral("de"));
    const QJsonObject body = postedBody(2);
    EXPECT_EQ(server.requests().front().method, "GET");
    EXPECT_EQ(server.requests().front().target, "/ip");
    EXPECT_EQ(body.keys(), (QStringList{"api_key", "events"}));
    EXPECT_EQ(body["api_key"], "api-key");
    const QJsonArray events = body["events"].toArray();
    ASSERT_EQ(events.size(), 1);
    const QJsonObject event = events[0].toObject();
    EXPECT_EQ(event["user_id"], "");
    EXPECT_EQ(event["device_id"], "instance-7");
    EXPECT_EQ(event["event_type"], "click_language");
    EXPECT_EQ(event["time"].toVariant().toLongLong(), timer.now().toMSecsSinceEpoch());
    // Whole milliseconds, written as an integer.
    EXPECT_TRUE(server.requests().back().body.contains(
        "\"time\":" + QByteArray::number(timer.now().toMSecsSinceEpoch()) + ","));
    EXPECT_EQ(event["event_properties"].toObject(),
              (QJsonObject{{"count", 3}, {"display_code", "12345678"}, {"category", "setting"}, {"target", "de"}}));
    EXPECT_EQ(event["user_properties"].toObject(),
              (QJsonObject{{"device_type", "Linux Debian GNU/Linux 12 (bookworm)"}}));
    EXPECT_EQ(event["app_version"], "1.2.3");
    EXPECT_EQ(event["platform"], "Linux");
    EXPECT_EQ(event["os_name"], "Linux 6.1.0-18-amd64");
    EXPECT_EQ(event["language"], "de_DE");
    EXPECT_EQ(event["ip"], "203.0.113.7");
}

TEST_F(Analytics, AFailedOrOddLookupGivesAnEmptyOrEncodedAddressAndTheEventStillGoes)
{
    struct Case {
        FakeHttpServer::Reply echo;
        QString ip;
        int warnings;
    };
    const QByteArray injected = "1.2.3.4\",\"api_key\":\"x";
    const Case cases[] = {
        {{500, "1.2.3.4", true}, QString(), 1},
        {{200, QByteArray(10000, '9'), true}, QString(), 1},
        {{200, QByteArray(65, '1'), true}, QString(), 1},
        {{200, injected, true}, QString::fromLatin1(injected), 0},
    };
    size_t requests = 0;
    for (const Case &c : cases) {
        LogCapture log;
        echo = c.echo;
        client.track(QStringLiteral("click_news"), EventCategory::setting, {}, {});
        requests += 2;
        const QJsonObject body = postedBody(requests);
        EXPECT_EQ(body["api_key"], "api-key");
        EXPECT_EQ(body["events"].toArray()[0].toObject()["ip"].toString(), c.ip);
        EXPECT_EQ(log.count(LogLevel::Warning, QStringLiteral("Amplitude HTTP API failed to get public IP")),
                  c.warnings);
    }
    EXPECT_TRUE(server.protocolErrors().isEmpty());
}

TEST_F(Analytics, NoAnswerIsLoggedAsSevereAndNotRetried)
{
    LogCapture log;
    server.goOffline();
    client.track(QStringLiteral("click_news"), EventCategory::setting, {}, {});
    ASSERT_TRUE(waitFor([&] { return log.count(LogLevel::Severe, QStringLiteral("Amplitude HTTP API Error: ")) == 1; }));
    // The failed lookup before it is part of the same outage: no line of its own.
    EXPECT_EQ(log.count(LogLevel::Warning, QStringLiteral("Amplitude HTTP API failed to get public IP")), 0);
    ASSERT_TRUE(server.goOnline());
    QTest::qWait(100);
    EXPECT_TRUE(server.requests().empty());
}

// Qt's own warnings (a read of a closed reply says "device not open").
struct QtWarningCount {
    QtWarningCount() { previous = qInstallMessageHandler(&QtWarningCount::count); }
    ~QtWarningCount() { qInstallMessageHandler(previous); }
    static void count(QtMsgType, const QMessageLogContext &, const QString &) { ++seen; }
    static inline int seen = 0;
    QtMessageHandler previous = nullptr;
};

// A dead address (the port refuses, or takes the request and never answers)
// is one outage: one failure line for all the bursts, one probe at a time,
// memory flat; the first answer ends it with the count of events not sent.
TEST(AnalyticsOutage, BurstsAtADeadAddressGiveOneLineBoundedRequestsAndFlatMemory)
{
    constexpr int kBursts = 8;
    constexpr int kEvents = 2000;
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused" : "dropped");
        FakeHttpServer server;
        server.setResponder([](const FakeHttpServer::Request &request) {
            return FakeHttpServer::Reply{200, request.target == "/ip" ? "203.0.113.7" : "{}", false};
        });
        if (refuse)
            server.goOffline();
        ManualTelemetryTimer timer;
        QNetworkAccessManager network;
        HttpAnalyticsClient client{network, timer,
                                   HttpAnalyticsClient::Endpoints{server.url(), server.url(QStringLiteral("/ip")), 200}};
        client.configure(QStringLiteral("api-key"), QStringLiteral("1.2.3"), kDevice, QStringLiteral("instance-7"),
                         QString());
        LogCapture log;
        QtWarningCount qtWarnings;
        QtWarningCount::seen = 0;

        qint64 afterSecond = 0;
        for (int burst = 1; burst <= kBursts; ++burst) {
            for (int i = 0; i < kEvents; ++i)
                client.track(QStringLiteral("click_news"), EventCategory::setting, {}, {});
            EXPECT_LE(client.inFlight(), HttpAnalyticsClient::kMaxInFlight);
            ASSERT_TRUE(waitFor([&] { return client.inFlight() == 0; }, 20000));
            if (burst == 2)
                afterSecond = residentBytes();
        }
        EXPECT_LT(residentBytes() - afterSecond, 4 << 20);
        // The first burst's events under way, then one probe a burst.
        EXPECT_LE(server.requests().size(), size_t(2 * HttpAnalyticsClient::kMaxInFlight + kBursts));
        EXPECT_EQ(log.records().size(), 1u) << log.messages().join('\n').toStdString();
        EXPECT_EQ(log.count(LogLevel::Severe, QStringLiteral("Amplitude HTTP API Error: ")), 1);
        EXPECT_EQ(QtWarningCount::seen, 0);

        // Back: the lookup is tried again after its minute; the answer ends the outage.
        if (refuse) {
            ASSERT_TRUE(server.goOnline());
        }
        server.setResponder([](const FakeHttpServer::Request &request) {
            return FakeHttpServer::Reply{200, request.target == "/ip" ? "203.0.113.7" : "{}", true};
        });
        timer.advance(HttpAnalyticsClient::kLookupRetry + 1s);
        const size_t before = server.requests().size();
        client.track(QStringLiteral("click_news"), EventCategory::setting, {}, {});
        ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("the service answers again")) == 1; }));
        EXPECT_EQ(server.requests().size(), before + 2);
        EXPECT_EQ(jsonOf(server.requests().back().body).object()["events"][0]["ip"], "203.0.113.7");
        // Sent: the first burst's events under way, then one probe a burst.
        const int notSent = kBursts * kEvents - HttpAnalyticsClient::kMaxInFlight - (kBursts - 1);
        EXPECT_EQ(log.messages().last(), QStringLiteral("Analytics: the service answers again; %1 events were "
                                                        "not sent while it did not").arg(notSent));
    }
}

// Only the echo service is out: the events still go, with "", and its outage
// is one WARNING, not one per event; it is asked again after a minute.
TEST(AnalyticsOutage, AnUnreachableEchoServiceIsToldOnceAndAskedAgainAfterAMinute)
{
    FakeHttpServer server;
    FakeHttpServer echo;
    echo.goOffline();
    ManualTelemetryTimer timer;
    QNetworkAccessManager network;
    HttpAnalyticsClient client{network, timer, HttpAnalyticsClient::Endpoints{server.url(), echo.url("/ip")}};
    client.configure(QStringLiteral("api-key"), QStringLiteral("1.2.3"), kDevice, QStringLiteral("instance-7"),
                     QString());
    LogCapture log;
    for (int i = 0; i < 5; ++i) {
        client.track(QStringLiteral("click_news"), EventCategory::setting, {}, {});
        ASSERT_TRUE(waitFor([&] { return client.inFlight() == 0; }));
    }
    ASSERT_EQ(server.requests().size(), 5u);
    for (const auto &request : server.requests())
        EXPECT_EQ(jsonOf(request.body).object()["events"][0]["ip"], "");
    EXPECT_EQ(log.messages(), QStringList{"Amplitude HTTP API failed to get public IP"});

    ASSERT_TRUE(echo.goOnline());
    echo.setResponder([](const FakeHttpServer::Request &) { return FakeHttpServer::Reply{200, "203.0.113.7", true}; });
    client.track(QStringLiteral("click_news"), EventCategory::setting, {}, {});
    ASSERT_TRUE(waitFor([&] { return client.inFlight() == 0; }));
    EXPECT_TRUE(echo.requests().empty());
    timer.advance(HttpAnalyticsClient::kLookupRetry);
    client.track(QStringLiteral("click_news"), EventCategory::setting, {}, {});
    ASSERT_TRUE(waitFor([&] { return client.inFlight() == 0; }));
    EXPECT_EQ(echo.requests().size(), 1u);
    EXPECT_EQ(jsonOf(server.requests().back().body).object()["events"][0]["ip"], "203.0.113.7");
    EXPECT_EQ(log.count(QStringLiteral("the service answers again; 0 events were not sent")), 1);
}

} // namespace
