#pragma once
// What the telemetry suites share: a loopback server, a hand-driven clock and
// helpers to drive the HTTP client between them.

#include "fake_http_server.h"
#include "manual_telemetry_timer.h"
#include "telemetry/crash_reporter.h"
#include "telemetry/retrying_http_client.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <chrono>

namespace quorvel::test {

using namespace std::chrono_literals;

// Advances the clock by `by` and waits until the server has `count` requests.
inline bool advanceUntilReceived(ManualTelemetryTimer &timer, const FakeHttpServer &server,
                                 std::chrono::milliseconds by, size_t count)
{
    timer.advance(by);
    return waitFor([&] { return server.requests().size() >= count; });
}

inline QJsonDocument jsonOf(const QByteArray &bytes) { return QJsonDocument::fromJson(bytes); }

// A crash-report service on loopback and the client's own transport to it:
// the retrying HTTP client on a hand-driven clock.
struct CrashServiceRig {
    FakeHttpServer server;
    ManualTelemetryTimer timer;
    QNetworkAccessManager network;
    RetryingHttpClient http{network, timer};

    // Options that send to the rig's service as project `project`.
    CrashReportOptions options(const QString &publicKey, int project, const QString &release) const
    {
        CrashReportOptions o;
        o.dsn = *parseCrashReportDsn(
            QStringLiteral("http://%1@127.0.0.1:%2/%3").arg(publicKey).arg(server.port()).arg(project));
        o.release = release;
        return o;
    }
};

} // namespace quorvel::test
