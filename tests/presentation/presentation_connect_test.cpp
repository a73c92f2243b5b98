// The cloud lookup against the cloud double, and the connector's race on
// loopback addresses (127.0.0.x) with the reference receiver.
#include "connection/channel/channel_connector.h"
#include "connection/cloud/instance_lookup.h"

#include "receiver/cloud_double.h"
#include "receiver/control_server.h"
#include "presentation_support.h"
#include "test_support.h"
#include "tls_trust.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::receiver;
using quorvel::test::trustedTestAuthority;
using quorvel::test::waitFor;

namespace {

// Checks the cloud lookup and the connector separately, without a controller. The lookup tests go
// through lookup(), which turns the callback into a return value, and compare the tracing calls
// this class writes down. The race tests build a ChannelConnector with makeConnector(), which
// sends both of its callbacks into one Outcome, so that a count of one proves a single answer of
// either kind. Silence can only be shown by waiting, so many tests let the event loop run on after
// the first answer and count again.
class RecordingTracing : public RequestTracing
{
public:
    // Gives one entry of name and operation, for example "fetchTunnelInfo http.request", which the
    // reply table compares as a whole.
    void startTransaction(const QString &name, const QString &op) override { log << name + QLatin1Char(' ') + op; }
    void finishTransaction(const QString &status) override { log << QStringLiteral("finish ") + status; }
    // Keeps the status and leaves the first argument out, so a 404 reads "failed 404" whatever
    // port the double was given.
    void failedRequest(const QString &, int status) override { log << QStringLiteral("failed %1").arg(status); }
    void captureError(const QString &error, const QString &) override { log << QStringLiteral("error ") + error; }
    // Entries stand in the order of the calls, so comparing the list checks the order as well as
    // the contents.
    QStringList log;
};

// Runs the event loop until the callback has stored its reply, or returns empty after waitMs. The
// default of 8000 ms is longer than the time-outs the tests pass (300 and 5000), so a silent
// server is ended by the lookup's own time-out and not by this wait.
std::optional<TunnelLookupResult> lookup(const QString &base, std::chrono::milliseconds timeout,
                                         std::shared_ptr<RequestTracing> tracing = {}, int waitMs = 8000)
{
    std::optional<TunnelLookupResult> result;
    InstanceLookupOptions options;
    options.timeout = timeout;
    options.tracing = std::move(tracing);
    // Instance 3 and group 66051 are fixed here, and the query string checked at the end of
    // RepliesOfTheCloud depends on them. In hex the group is 0x010203, three different bytes, so
    // swapped bytes would show.
    lookupTunnelInfo(base, 3, 66051, [&](const TunnelLookupResult &r) { result = r; }, options);
    waitFor([&] { return result.has_value(); }, waitMs);
    return result;
}

ChannelClient::SocketFactory factory(ChannelSocketKind kind)
{
    // The kind is captured by value because the returned function is called long after factory()
    // has returned. The URL and the reconnect flag are passed on unchanged.
    return [kind](const QString &url, bool reconnect) { return ChannelSocket::create(kind, url, reconnect); };
}

TEST(PresentationLookup, RepliesOfTheCloud)
{
    CloudDouble cloud(trustedTestAuthority().issue(QHostAddress::LocalHost));
    ASSERT_TRUE(cloud.start());
    // Nothing connects to this URL; the test only checks that it comes back unchanged.
    const QString tunnel = QStringLiteral("wss://127.0.0.1:4443/tunnel/abc");
    cloud.setTunnelUrl(tunnel);

    struct Row {
        CloudDouble::Mode mode;
        // An empty error marks a row that must succeed. The status is set only where the reply's
        // HTTP status was the failure; a 200 with an unusable body leaves it empty.
        std::optional<HttpRequestError> error;
        std::optional<int> status;
        QStringList trace;
    };
    const QString start = QStringLiteral("fetchTunnelInfo http.request");
    const QString ok = QStringLiteral("finish ok");
    // Every row ends with "finish ok", the failures included: the transaction counts as finished
    // once a reply arrived. What went wrong stands in the entry before it, as "error" for an
    // unusable body or "failed" with the status for an HTTP error.
    const std::vector<Row> rows{
        {CloudDouble::Mode::tunnelUrl, std::nullopt, std::nullopt, {start, ok}},
        {CloudDouble::Mode::emptyBody, HttpRequestError::invalidResponse, std::nullopt, {start, QStringLiteral("error"), ok}},
        {CloudDouble::Mode::malformed, HttpRequestError::invalidResponse, std::nullopt, {start, QStringLiteral("error"), ok}},
        {CloudDouble::Mode::oversized, HttpRequestError::invalidResponse, std::nullopt, {start, QStringLiteral("error"), ok}},
        {CloudDouble::Mode::notFound, HttpRequestError::httpError, 404, {start, QStringLiteral("failed 404"), ok}},
        {CloudDouble::Mode::offline, HttpRequestError::httpError, 400, {start, QStringLiteral("failed 400"), ok}},
        {CloudDouble::Mode::serverError, HttpRequestError::httpError, 500, {start, QStringLiteral("failed 500"), ok}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        cloud.setMode(row.mode);
        auto tracing = std::make_shared<RecordingTracing>();
        const auto result = lookup(cloud.baseUrl(), std::chrono::milliseconds(5000), tracing);
        // Stops here if no reply came, since the lines below dereference the result.
        ASSERT_TRUE(result);
        if (!row.error) {
            ASSERT_TRUE(std::holds_alternative<TunnelInfo>(*result));
            EXPECT_EQ(std::get<TunnelInfo>(*result).tunnelUrl, tunnel);
        } else {
            ASSERT_TRUE(std::holds_alternative<HttpRequestException>(*result));
            EXPECT_EQ(std::get<HttpRequestException>(*result).error, *row.error);
            EXPECT_EQ(std::get<HttpRequestException>(*result).statusCode, row.status);
        }
        QStringList trace = tracing->log;
        // The recorded error entries go on with the message text. They are cut down to the bare
        // word, so the table does not depend on the wording.
        for (QString &line : trace)
            if (line.startsWith(QStringLiteral("error ")))
                line = QStringLiteral("error");
        EXPECT_EQ(trace, row.trace);
    }
    // The double counts requests whose signature does not check out. Zero after all the rows
    // covers each mode's request at once.
    EXPECT_EQ(cloud.badSignatures(), 0);
    ASSERT_FALSE(cloud.requests().isEmpty());
    EXPECT_EQ(cloud.requests()[0], QStringLiteral("GET /v1/instance?instanceIndex=3&groupId=66051"));
}

TEST(PresentationLookup, TunnelUrlMustBeWss)
{
    CloudDouble cloud(trustedTestAuthority().issue(QHostAddress::LocalHost));
    ASSERT_TRUE(cloud.start());
    // Two URLs with the wrong scheme, one with the right scheme but no host, and one string that
    // is no URL. All must be refused as an invalid response while reading the reply, before a
    // tunnel is tried.
    for (const QString &url : {QStringLiteral("ws://127.0.0.1:4443/t"), QStringLiteral("https://127.0.0.1/t"),
                               QStringLiteral("wss://"), QStringLiteral("not a url")}) {
        SCOPED_TRACE(url.toStdString());
        cloud.setTunnelUrl(url);
        const auto result = lookup(cloud.baseUrl(), std::chrono::milliseconds(5000));
        ASSERT_TRUE(result);
        ASSERT_TRUE(std::holds_alternative<HttpRequestException>(*result));
        EXPECT_EQ(std::get<HttpRequestException>(*result).error, HttpRequestError::invalidResponse);
    }
}

TEST(PresentationLookup, ReplyBodiesAreBounded)
{
    struct Row {
        QByteArray body;
        QString error; // a part of the message; empty: accepted
    };
    // The rows sit on both sides of each limit. Around the URL there are 11 more bytes: the
    // opening brace, the 8 of the pad key with its quotes, and the closing quote and brace. A pad
    // of limit - url - 11 thus makes a body of exactly the limit, and one byte more goes over. The
    // object itself counts as a level: 31 arrays inside it make 32 levels and pass, 32 arrays make
    // 33 and fail.
    const QByteArray url = R"("tunnelUrl":"wss://127.0.0.1/t")";
    const Row rows[] = {
        {"{" + url + R"(,"pad":")" + QByteArray(kMaxLookupReplyBytes - url.size() - 11, 'x') + "\"}", {}},
        {"{" + url + R"(,"pad":")" + QByteArray(kMaxLookupReplyBytes - url.size() - 10, 'x') + "\"}",
         QStringLiteral("the reply is larger than 65536 bytes")},
        {"{" + url + R"(,"x":)" + QByteArray(31, '[') + QByteArray(31, ']') + "}", {}},
        {"{" + url + R"(,"x":)" + QByteArray(32, '[') + QByteArray(32, ']') + "}",
         QStringLiteral("the reply is nested deeper than 32 levels")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.body.size());
        RecordingTracing tracing;
        // Calls the reader directly with status 200, so no server and no signature play a part and
        // only the body decides.
        const auto result = readTunnelLookupReply(200, row.body, QStringLiteral("OK"), tracing, QStringLiteral("u"));
        if (row.error.isEmpty()) {
            EXPECT_TRUE(std::holds_alternative<TunnelInfo>(result));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<HttpRequestException>(result));
        const auto &failure = std::get<HttpRequestException>(result);
        EXPECT_EQ(failure.error, HttpRequestError::invalidResponse);
        EXPECT_TRUE(failure.message.value_or(QString()).contains(row.error)) << failure.toString().toStdString();
        // A refused body is reported to tracing once, not once for each check it might fail.
        EXPECT_EQ(tracing.log.size(), 1);
    }
}

TEST(PresentationLookup, TransportFailuresAreNetworkErrors)
{
    // No answer within the time-out.
    CloudDouble silent(trustedTestAuthority().issue(QHostAddress::LocalHost));
    ASSERT_TRUE(silent.start());
    silent.setMode(CloudDouble::Mode::never);
    // The double accepts the request and never answers, so the 300 ms time-out has to end it. It
    // is reported as a network error, not as an invalid response.
    auto result = lookup(silent.baseUrl(), std::chrono::milliseconds(300));
    ASSERT_TRUE(result);
    ASSERT_TRUE(std::holds_alternative<HttpRequestException>(*result));
    EXPECT_EQ(std::get<HttpRequestException>(*result).error, HttpRequestError::networkError);

    // A certificate nobody trusts.
    CloudDouble untrusted(makeSelfSignedIdentity(QHostAddress::LocalHost));
    ASSERT_TRUE(untrusted.start());
    // The URL is a valid one, so the certificate is the only thing left that can make this lookup
    // fail.
    untrusted.setTunnelUrl(QStringLiteral("wss://127.0.0.1:1/t"));
    result = lookup(untrusted.baseUrl(), std::chrono::milliseconds(5000));
    ASSERT_TRUE(result);
    ASSERT_TRUE(std::holds_alternative<HttpRequestException>(*result));
    EXPECT_EQ(std::get<HttpRequestException>(*result).error, HttpRequestError::networkError);
    // The TLS handshake fails before any HTTP is sent, so the signed request never reaches the
    // server.
    EXPECT_TRUE(untrusted.requests().isEmpty());

    // A host name that does not resolve.
    result = lookup(QStringLiteral("https://no-such-host.invalid"), std::chrono::milliseconds(5000));
    // The "invalid" top-level domain is reserved and never resolves, so the name lookup is what
    // fails here.
    ASSERT_TRUE(result);
    EXPECT_EQ(std::get<HttpRequestException>(*result).error, HttpRequestError::networkError);
}

// ---- the race ----

struct Outcome {
    // After the callback this client belongs to the test, which has to delete it; the connector no
    // longer does.
    ChannelClient *winner = nullptr;
    std::optional<bool> direct;
    std::vector<ChannelConnectorError> errors;
    // Counts both callbacks, so a value of 1 rules out a second win, a second error, and a win
    // followed by an error.
    int calls = 0;
};

// The callbacks write to outcome by reference, so it has to be declared before the connector and
// outlive it. Without fetch and instance there is no tunnel side and just the candidates race.
std::unique_ptr<ChannelConnector> makeConnector(const QStringList &candidates, quint16 port, Outcome &outcome,
                                                FetchTunnelUrl fetch = {}, std::optional<int64_t> instance = {},
                                                std::optional<QString> token = {})
{
    ChannelConnector::Settings settings;
    settings.createDirectSocket = factory(ChannelSocketKind::direct);
    settings.createTunnelSocket = factory(ChannelSocketKind::tunnel);
    settings.fetchTunnelUrl = std::move(fetch);
    // All sockets of one connector use this id. The tests ask each server for it to see on which
    // side the client is still connected.
    settings.clientId = QStringLiteral("pc-race");
    settings.displayCode = QStringLiteral("3");
    settings.decodedDisplayCode = DecodedDisplayCode{3, instance};
    settings.candidates = candidates;
    settings.token = token;
    settings.port = port;
    return std::make_unique<ChannelConnector>(
        settings,
        [&outcome](ChannelClient *client, bool direct) {
            ++outcome.calls;
            outcome.winner = client;
            outcome.direct = direct;
        },
        [&outcome](ChannelConnectorError error) {
            ++outcome.calls;
            outcome.errors.push_back(error);
        });
}

// Addresses of the loopback block, so that a server bound to one of them leaves the other two
// refusing on the same port.
const QStringList threeCandidates{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.4")};

TEST(PresentationConnector, TheReceiversAddressWinsAndTheOthersAreClosed)
{
    ControlServerConfig config;
    // Only the middle candidate has a listener: the winner must be found by who answers, not by
    // its place in the list.
    config.address = QHostAddress(QStringLiteral("127.0.0.3"));
    config.port = 0;
    ControlServer server(config);
    ASSERT_TRUE(server.start());
    Outcome outcome;
    auto connector = makeConnector(threeCandidates, server.port(), outcome);
    connector->start();
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    // Gives the losing candidates time to finish, so that a second callback would be counted.
    QTest::qWait(300);
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.winner);
    EXPECT_EQ(outcome.direct, true);
    EXPECT_EQ(outcome.winner->baseUri().host(), QStringLiteral("127.0.0.3"));
    EXPECT_EQ(outcome.winner->state(), ChannelState::connected);
    // Without a QObject parent the winner is not deleted along with the connector, which the reset
    // further down relies on.
    EXPECT_EQ(outcome.winner->parent(), nullptr);
    for (const auto &[address, client] : connector->directClients()) {
        // A map entry may hold no client, so the pointer is tested before its state is read.
        if (address != QStringLiteral("127.0.0.3") && client) {
            EXPECT_EQ(client->state(), ChannelState::closed) << address.toStdString();
        }
    }
    // The winner is the owner's now: it outlives the connector.
    connector.reset();
    EXPECT_EQ(outcome.winner->state(), ChannelState::connected);
    delete outcome.winner;
}

TEST(PresentationConnector, AllRefusingGivesNetworkErrorOnce)
{
    Outcome outcome;
    // Port 1 stands for a port on which nothing listens, so each candidate is refused.
    auto connector = makeConnector(threeCandidates, 1, outcome);
    connector->start();
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }, 10000));
    QTest::qWait(200);
    // Three refusals give one error: the connector waits for the last candidate and then reports
    // for all of them.
    EXPECT_EQ(outcome.errors, std::vector<ChannelConnectorError>{ChannelConnectorError::networkError});
    EXPECT_EQ(outcome.calls, 1);
}

TEST(PresentationConnector, CombinedErrors)
{
    struct Row {
        const char *name;
        std::optional<int> receiverClose; // the first candidate's receiver refuses with this
        // The error kind the lookup answers with. Empty means that it failed without saying why,
        // which must come out as unknownError.
        std::optional<FetchChannelTunnelUrlError> lookup;
        ChannelConnectorError expected;
    };
    // The rows fix which error wins when both sides fail. A lookup's answer is preferred to plain
    // refusals, but a receiver that was reached and turned the client away, for its password or
    // its rate, is preferred to whatever the lookup said.
    const std::vector<Row> rows{
        {"lookup 404 while direct fails", std::nullopt, FetchChannelTunnelUrlError::instanceNotFound,
         ChannelConnectorError::instanceNotFound},
        {"lookup without error kind", std::nullopt, std::nullopt, ChannelConnectorError::unknownError},
        {"wrong password beats the tunnel", 3, FetchChannelTunnelUrlError::networkError,
         ChannelConnectorError::authenticationError},
        {"rate limit", 8, FetchChannelTunnelUrlError::instanceOffline, ChannelConnectorError::rateLimitExceeded},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ControlServerConfig config;
        config.address = QHostAddress(QStringLiteral("127.0.0.2"));
        config.port = 0;
        config.password = QStringLiteral("right");
        // Comparing an empty optional with 8 is false, so rows without a receiver leave the limit
        // off. Code 3 needs no switch of its own: the password "right" set above and the token
        // "wrong" given below bring it about.
        config.rateLimited = row.receiverClose == 8;
        ControlServer server(config);
        // Without a receiver the port stays at 1 and all three candidates are refused.
        quint16 port = 1;
        if (row.receiverClose) {
            ASSERT_TRUE(server.start());
            port = server.port();
        }
        Outcome outcome;
        auto connector = makeConnector(
            threeCandidates, port, outcome,
            [&row](qint64, qint64, std::function<void(const TunnelUrlOutcome &)> done) {
                // Answers from a timer, as a real lookup would, and not from inside the fetch
                // call. The row is held by reference and outlives the timer, because the loop body
                // waits for the outcome.
                QTimer::singleShot(50, [done, &row] { done(TunnelUrlOutcome{std::nullopt, row.lookup}); });
            },
            7, QStringLiteral("wrong"));
        connector->start();
        ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }, 10000));
        QTest::qWait(100);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.errors, std::vector<ChannelConnectorError>{row.expected});
    }
}

TEST(PresentationConnector, TunnelWinsOverSlowDirectAndTheLateWinnerIsClosed)
{
    auto &authority = trustedTestAuthority();
    ControlServerConfig directConfig;
    directConfig.address = QHostAddress(QStringLiteral("127.0.0.3"));
    directConfig.port = 0;
    ControlServer direct(directConfig);
    ASSERT_TRUE(direct.start());
    // The direct side is reachable but its messages come 700 ms late, while the lookup below
    // answers on the next turn of the event loop.
    direct.setOutgoingDelay(700);

    ControlServerConfig tunnelConfig;
    tunnelConfig.port = 0;
    ControlServer tunnel(tunnelConfig);
    // Only the tunnel listener is opened on this server. With port 0 the system chooses, and the
    // URL below takes the number from tunnelPort().
    ASSERT_TRUE(tunnel.listenTunnel(QHostAddress::LocalHost, 0, authority.issue(QHostAddress::LocalHost)));

    Outcome outcome;
    const QString url = QStringLiteral("wss://127.0.0.1:%1/tunnel/x").arg(tunnel.tunnelPort());
    auto connector = makeConnector(
        threeCandidates, direct.port(), outcome,
        [url](qint64, qint64, std::function<void(const TunnelUrlOutcome &)> done) {
            QTimer::singleShot(0, [done, url] { done(TunnelUrlOutcome{url, std::nullopt}); });
        },
        7);
    connector->start();
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.direct, false);
    ASSERT_TRUE(outcome.winner);
    EXPECT_EQ(outcome.winner->baseUri().path(), QStringLiteral("/tunnel/x"));
    ASSERT_EQ(tunnel.requestQueries().size(), 1);
    EXPECT_TRUE(tunnel.requestQueries()[0].contains(QStringLiteral("role=client")));
    // The 7 is the instance given to makeConnector(); the connector adds it and the role to the
    // tunnel's address by itself.
    EXPECT_TRUE(tunnel.requestQueries()[0].contains(QStringLiteral("instanceIndex=7")));

    // The direct receiver saw the client, but it was closed: never two live channels.
    QTest::qWait(1200);
    EXPECT_EQ(outcome.calls, 1);
    const ChannelClient *late = connector->directClients().at(QStringLiteral("127.0.0.3"));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->state(), ChannelState::closed);
    // Both servers are asked for the same client id, so exactly the tunnel side may still know it
    // as connected.
    EXPECT_TRUE(waitFor([&] { return !direct.isConnected(QStringLiteral("pc-race")); }));
    EXPECT_TRUE(tunnel.isConnected(QStringLiteral("pc-race")));
    delete outcome.winner;
}

TEST(PresentationConnector, ALookupAnsweringAfterTheWinIsIgnored)
{
    ControlServerConfig config;
    config.port = 0;
    ControlServer server(config);
    ASSERT_TRUE(server.start());
    // Keeps the connector's completion function so that the test can answer the lookup after the
    // direct side has won. It is declared before the connector because the fetch function refers
    // to it.
    std::function<void(const TunnelUrlOutcome &)> pending;
    Outcome outcome;
    auto connector = makeConnector({QStringLiteral("127.0.0.1")}, server.port(), outcome,
                                   [&pending](qint64, qint64, std::function<void(const TunnelUrlOutcome &)> done) {
                                       pending = std::move(done);
                                   },
                                   7);
    connector->start();
    ASSERT_TRUE(waitFor([&] { return outcome.calls > 0; }));
    // The lookup is started alongside the direct candidates, not after they fail; otherwise there
    // would be nothing to call here.
    ASSERT_TRUE(pending);
    // A late success and then a late failure. Neither may reach the callbacks, and the success may
    // not create a tunnel client either.
    pending(TunnelUrlOutcome{QStringLiteral("wss://127.0.0.1:9/t"), std::nullopt});
    pending(TunnelUrlOutcome{std::nullopt, FetchChannelTunnelUrlError::networkError});
    QTest::qWait(100);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(connector->tunnelClient(), nullptr);
    delete outcome.winner;
}

TEST(PresentationConnector, NothingToRaceNeverCallsBack)
{
    Outcome outcome;
    // No candidates and no fetch function: neither callback comes, not even an error, so a caller
    // must not wait for one in this case.
    auto connector = makeConnector({}, 1, outcome);
    connector->start();
    QTest::qWait(100);
    EXPECT_EQ(outcome.calls, 0);
}

} // namespace
