// The retrying HTTP client: queue limits, one request at a time, no retry on
// an HTTP status, back-off on a transport error, reset on connectivity.
#include "telemetry/retrying_http_client.h"

#include "log_capture.h"
#include "telemetry_test_support.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

TelemetryRequest requestTo(const FakeHttpServer &server, const QByteArray &body)
{
    return TelemetryRequest{server.url(QStringLiteral("/v2/track")), "POST",
                            {{"Content-Type", "application/json"}}, body};
}

QList<QByteArray> bodies(const FakeHttpServer &server)
{
    QList<QByteArray> out;
    for (const auto &request : server.requests())
        out << request.body;
    return out;
}

class RetryingClient : public ::testing::Test
{
protected:
    // Runs one scheduled flush to its end (an answer or a transport error).
    void flushOnce(std::chrono::milliseconds after)
    {
        ASSERT_EQ(timer.nextDue(), after);
        timer.advance(after);
        ASSERT_TRUE(client.inFlight());
        ASSERT_TRUE(waitFor([&] { return !client.inFlight(); }));
    }

    FakeHttpServer server;
    ManualTelemetryTimer timer;
    QNetworkAccessManager network;
    RetryingHttpClient client{network, timer};
    ConnectivityAwareHttpClient connectivity{client};
};

TEST_F(RetryingClient, OfflineBacksOffDoublingToAnHourAndConnectivityResetsIt)
{
    server.goOffline();
    connectivity.send(requestTo(server, "A"));
    flushOnce(100ms);
    const std::chrono::milliseconds expected[] = {5s, 10s, 20s, 40s, 80s, 160s, 320s, 640s, 1280s, 2560s, 1h, 1h};
    for (auto delay : expected)
        flushOnce(delay);
    EXPECT_EQ(client.queued(), 1);

    // "none" again is no change; the first other result resets and flushes.
    connectivity.onConnectivityResult(QStringLiteral("none"));
    connectivity.onConnectivityResult(QStringLiteral("none"));
    EXPECT_EQ(timer.nextDue(), 1h);
    ASSERT_TRUE(server.goOnline());
    connectivity.onConnectivityResult(QStringLiteral("wifi"));
    EXPECT_EQ(client.backoff(), 5s);
    ASSERT_TRUE(advanceUntilReceived(timer, server, 100ms, 1));
    EXPECT_EQ(bodies(server), QList<QByteArray>{"A"});
    // The same result again changes nothing.
    connectivity.onConnectivityResult(QStringLiteral("wifi"));
    ASSERT_TRUE(waitFor([&] { return !client.inFlight(); }));
    timer.advance(2h);
    QTest::qWait(50);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.protocolErrors().isEmpty()) << server.protocolErrors().join('\n').toStdString();
}

TEST_F(RetryingClient, KeepsTheNewestSixtyAndDropsWhatIsOlderThanTwelveHours)
{
    for (int i = 1; i <= 61; ++i)
        client.send(requestTo(server, QByteArray::number(i)));
    EXPECT_EQ(client.queued(), 60);
    QList<QByteArray> expected;
    for (int i = 2; i <= 61; ++i)
        expected << QByteArray::number(i);
    timer.advance(100ms);
    ASSERT_TRUE(waitFor([&] {
        timer.advance(100ms);
        return server.requests().size() == 60;
    }));
    EXPECT_EQ(bodies(server), expected);

    // Twelve hours and a second later the next send drops the old one.
    ASSERT_TRUE(waitFor([&] { return !client.inFlight(); }));
    server.goOffline();
    client.send(requestTo(server, "old"));
    timer.skip(12h + 1s);
    client.send(requestTo(server, "new"));
    EXPECT_EQ(client.queued(), 1);
}

TEST_F(RetryingClient, AnHttpStatusIsNotRetriedAndTheNextFollowsAfter100Ms)
{
    LogCapture log;
    server.setResponder([](const FakeHttpServer::Request &request) {
        return FakeHttpServer::Reply{request.body == "A" ? 400 : 200, "ignored", true};
    });
    client.send(requestTo(server, "A"));
    client.send(requestTo(server, "B"));
    ASSERT_TRUE(advanceUntilReceived(timer, server, 100ms, 1));
    ASSERT_TRUE(waitFor([&] { return !client.inFlight(); }));
    EXPECT_EQ(log.count(LogLevel::Warning, QStringLiteral("Telemetry submission failed: 400")), 1);
    EXPECT_EQ(timer.nextDue(), 100ms);
    ASSERT_TRUE(advanceUntilReceived(timer, server, 100ms, 2));
    ASSERT_TRUE(waitFor([&] { return !client.inFlight(); }));
    timer.advance(2h);
    QTest::qWait(50);
    EXPECT_EQ(bodies(server), (QList<QByteArray>{"A", "B"}));
    EXPECT_EQ(server.requests()[0].headers.value("content-type"), "application/json");
}

TEST_F(RetryingClient, OneRequestInFlightAndATimeOutIsATransportError)
{
    bool answer = false;
    server.setResponder([&](const FakeHttpServer::Request &) { return FakeHttpServer::Reply{200, {}, answer}; });
    client.send(requestTo(server, "A"));
    ASSERT_TRUE(advanceUntilReceived(timer, server, 100ms, 1));
    client.send(requestTo(server, "B"));
    timer.advance(9s); // B waits while A is out
    QTest::qWait(50);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(client.inFlight());

    answer = true;
    timer.advance(1s); // A's 10 s are up: aborted, back to the front
    ASSERT_TRUE(waitFor([&] { return !client.inFlight(); }));
    EXPECT_EQ(client.queued(), 2);
    ASSERT_EQ(timer.nextDue(), 5s);
    ASSERT_TRUE(advanceUntilReceived(timer, server, 5s, 2));
    ASSERT_TRUE(waitFor([&] { return !client.inFlight(); }));
    ASSERT_TRUE(advanceUntilReceived(timer, server, 100ms, 3));
    EXPECT_EQ(bodies(server), (QList<QByteArray>{"A", "A", "B"}));
}

} // namespace
