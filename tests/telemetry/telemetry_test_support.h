#pragma once
// What the telemetry suites share: a loopback server, a hand-driven clock and
// helpers to drive the HTTP client between them.

#include "fake_http_server.h"
#include "manual_telemetry_timer.h"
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

} // namespace quorvel::test
