// Our crash-report client: the DSN, the envelope and its event, the logging
// integration with its rate limit, and uncaught errors.
#include "telemetry/crash_reporter.h"

#include "base/uncaught_errors.h"
#include "log_capture.h"
#include "telemetry_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quorvel;
using namespace quorvel::test;

namespace {

TEST(CrashReportDsn, ReadsTheAddressAndRefusesWhatItCannotUse)
{
    const auto dsn = parseCrashReportDsn(QStringLiteral("https://abc123@reports.example.org:8443/base/42"));
    ASSERT_TRUE(dsn);
    EXPECT_EQ(dsn->publicKey, QStringLiteral("abc123"));
    EXPECT_EQ(dsn->envelopeUrl.toString(), QStringLiteral("https://reports.example.org:8443/base/api/42/envelope/"));
    EXPECT_EQ(parseCrashReportDsn(QStringLiteral("http://k@127.0.0.1/7"))->envelopeUrl.toString(),
              QStringLiteral("http://127.0.0.1/api/7/envelope/"));

    const QString refused[] = {
        QString(),
        QStringLiteral("https://k@host/") + QString(kMaxDsnLength, u'1'),
        QStringLiteral("ftp://k@host/1"),
        QStringLiteral("https://host/1"),
        QStringLiteral("https://k:secret@host/1"),
        QStringLiteral("https://k@/1"),
        QStringLiteral("https://k@host/"),
        QStringLiteral("https://k@host/abc"),
        QStringLiteral("https://k@host/1?x=1"),
        QStringLiteral("https://k%20y@host/1"),
        QStringLiteral("https://k@host/123456789012345678901"),
    };
    for (const QString &text : refused) {
        QString why;
        EXPECT_FALSE(parseCrashReportDsn(text, &why)) << text.left(80).toStdString();
        EXPECT_FALSE(why.isEmpty());
    }
}

struct Envelope {
    QJsonObject header;
    QJsonObject itemHeader;
    QJsonObject event;
    int payloadBytes = 0;
};

Envelope envelopeOf(const QByteArray &body)
{
    const QList<QByteArray> lines = body.split('\n');
    Envelope out;
    if (lines.size() < 3)
        return out;
    out.header = jsonOf(lines[0]).object();
    out.itemHeader = jsonOf(lines[1]).object();
    out.event = jsonOf(lines[2]).object();
    out.payloadBytes = static_cast<int>(lines[2].size());
    return out;
}

class CrashReports : public ::testing::Test, protected CrashServiceRig
{
protected:
    CrashReportOptions options()
    {
        CrashReportOptions o = CrashServiceRig::options(QStringLiteral("publickey1"), 42, QStringLiteral("quorvel-sender@1.2.3"));
        o.clientName = QStringLiteral("quorvel-sender/1.2.3");
        o.tracesSampleRate = 1.0;
        return o;
    }
    void TearDown() override { setCrashReportSink(nullptr); }

    CrashReporter reporter{http, timer, options()};
    CrashReportBridge bridge{reporter};
};

TEST_F(CrashReports, ASevereRecordIsOneReportAndInfoRecordsAreBreadcrumbs)
{
    reporter.setUser(QStringLiteral("instance-7"));
    appLogger().info(QStringLiteral("Sent {\"action\":\"x\",\"data\":{\"credential\":\"relay-secret\"}}"));
    appLogger().fine(QStringLiteral("fine detail"));
    timer.advance(1h);
    EXPECT_EQ(http.queued(), 0); // breadcrumbs are not sent alone

    appLogger().severe(QStringLiteral("Channel failed"), QStringLiteral("boom"));
    ASSERT_TRUE(advanceUntilReceived(timer, server, 100ms, 1));
    // The reply is in before an hour passes, or the request's time-out would
    // fire first on a loaded machine and send it again.
    ASSERT_TRUE(waitFor([&] { return !http.inFlight(); }));
    timer.advance(1h);
    QTest::qWait(50);
    ASSERT_EQ(server.requests().size(), 1u);

    const auto &request = server.requests().front();
    EXPECT_EQ(request.target, "/api/42/envelope/");
    EXPECT_EQ(request.headers.value("content-type"), "application/x-sentry-envelope");
    EXPECT_EQ(request.headers.value("x-sentry-auth"),
              "Sentry sentry_version=7, sentry_client=quorvel-sender/1.2.3, sentry_key=publickey1");
    const Envelope envelope = envelopeOf(request.body);
    EXPECT_EQ(envelope.itemHeader["type"], "event");
    EXPECT_EQ(envelope.itemHeader["length"].toInt(), envelope.payloadBytes);
    EXPECT_EQ(envelope.header["event_id"], envelope.event["event_id"]);
    EXPECT_EQ(envelope.event["event_id"].toString().size(), 32);
    EXPECT_EQ(envelope.event["environment"], "prod");
    EXPECT_EQ(envelope.event["release"], "quorvel-sender@1.2.3");
    EXPECT_EQ(envelope.event["user"].toObject(), (QJsonObject{{"id", "instance-7"}}));
    EXPECT_EQ(envelope.event["level"], "error");
    EXPECT_EQ(envelope.event["logentry"].toObject()["message"], "Channel failed");
    EXPECT_EQ(envelope.event["exception"].toObject()["values"].toArray()[0].toObject()["value"], "boom");
    const QJsonArray crumbs = envelope.event["breadcrumbs"].toObject()["values"].toArray();
    ASSERT_EQ(crumbs.size(), 1); // the INFO line; FINE is below the integration
    EXPECT_EQ(crumbs[0].toObject()["level"], "info");
    EXPECT_EQ(crumbs[0].toObject()["category"], "quorvel");
    EXPECT_EQ(crumbs[0].toObject()["message"], "Sent {\"action\":\"x\",\"data\":{\"credential\":\"***\"}}");
    EXPECT_FALSE(server.allReceived().contains("relay-secret"));
}

TEST_F(CrashReports, SevereRecordsAreRateLimited)
{
    // An offline PC: one SEVERE line per analytics event.
    for (int i = 0; i < 30; ++i)
        appLogger().severe(QStringLiteral("Amplitude HTTP API Error: "), QStringLiteral("refused %1").arg(i));
    for (int i = 0; i < 30; ++i)
        appLogger().severe(QStringLiteral("Failure %1").arg(i));
    EXPECT_EQ(http.queued(), SevereReportLimiter::kPerHour);
    timer.skip(1h);
    appLogger().severe(QStringLiteral("Amplitude HTTP API Error: "), QStringLiteral("refused again"));
    EXPECT_EQ(http.queued(), SevereReportLimiter::kPerHour + 1);
}

// The uncaught-error path into the reporter, as the start-up wires it.
struct ReporterSink : CrashReportSink {
    CrashReporter &reporter;
    explicit ReporterSink(CrashReporter &r) : reporter(r) {}
    void captureCrashReport(const QString &error, const QString &stackTrace) override
    {
        reporter.captureException(error, stackTrace, false);
    }
};

TEST_F(CrashReports, UnhandledErrorsShareTheLimitOfSevereRecords)
{
    // A receiver whose every message fails its handler, ten a second.
    ReporterSink sink(reporter);
    setCrashReportSink(&sink);
    for (int i = 0; i < 50; ++i)
        runGuarded([] { throw std::runtime_error("display-status without its status flags"); });
    EXPECT_EQ(http.queued(), 1); // one a text an hour
    for (int i = 0; i < 50; ++i)
        runGuarded([i] { throw std::runtime_error("malformed message " + std::to_string(i)); });
    appLogger().severe(QStringLiteral("one more"));
    EXPECT_EQ(http.queued(), SevereReportLimiter::kPerHour); // ten an hour in all
    timer.skip(1h);
    runGuarded([] { throw std::runtime_error("display-status without its status flags"); });
    EXPECT_EQ(http.queued(), SevereReportLimiter::kPerHour + 1);
}

TEST_F(CrashReports, AnUncaughtErrorIsReportedBeforeItsLogLine)
{
    ReporterSink sink(reporter);
    setCrashReportSink(&sink);
    int queuedAtLogLine = -1;
    const int watcher = addLogSink([&](const LogRecord &record) {
        if (record.message == u"Unhandled exception")
            queuedAtLogLine = http.queued();
    });
    EXPECT_FALSE(runGuarded([] { throw std::runtime_error("boom at start-up"); }));
    removeLogSink(watcher);
    EXPECT_EQ(queuedAtLogLine, 1);

    ASSERT_TRUE(advanceUntilReceived(timer, server, 100ms, 1));
    const QJsonObject event = envelopeOf(server.requests().front().body).event;
    EXPECT_EQ(event["level"], "fatal");
    const QJsonObject exception = event["exception"].toObject()["values"].toArray()[0].toObject();
    EXPECT_EQ(exception["type"], "UnhandledException");
    EXPECT_EQ(exception["value"], "boom at start-up");
    EXPECT_EQ(exception["mechanism"].toObject()["handled"], false);
    EXPECT_FALSE(exception["stacktrace"].toObject()["frames"].toArray().isEmpty());
}

TEST_F(CrashReports, FailedRequestsAndSampledTransactions)
{
    reporter.startTransaction(QStringLiteral("fetchTunnelInfo"), QStringLiteral("http.request"));
    reporter.captureFailedRequest(QStringLiteral("https://api.host/v1/instance?token=pin-4711&sig=s"), 500);
    timer.advance(2s);
    reporter.finishTransaction(QStringLiteral("ok"));
    ASSERT_TRUE(waitFor([&] {
        timer.advance(100ms);
        return server.requests().size() == 2;
    }));
    const QJsonObject failed = envelopeOf(server.requests()[0].body).event;
    EXPECT_EQ(failed["request"].toObject()["url"], "https://api.host/v1/instance");
    EXPECT_EQ(failed["contexts"].toObject()["response"].toObject()["status_code"], 500);
    const Envelope transaction = envelopeOf(server.requests()[1].body);
    EXPECT_EQ(transaction.itemHeader["type"], "transaction");
    EXPECT_EQ(transaction.event["transaction"], "fetchTunnelInfo");
    EXPECT_EQ(transaction.event["contexts"].toObject()["trace"].toObject()["op"], "http.request");
    EXPECT_FALSE(server.allReceived().contains("pin-4711"));
}

} // namespace
