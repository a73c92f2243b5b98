// The channel client and socket against the reference receiver on loopback.
#include "log_capture.h"
#include "connection/channel/channel_client.h"

#include "base/logging.h"
#include "receiver/control_server.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::receiver::ControlServer;
using quorvel::receiver::ControlServerConfig;
using quorvel::receiver::Json;

namespace {

const QString password = QStringLiteral("pa55-word-Zq9");

// Returns as soon as the condition holds; the limit only guards a loaded machine.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 15000)
{
    return quorvel::test::waitFor(condition, timeoutMs);
}

using quorvel::test::LogCapture;

// Relays TCP connections on loopback to a port, holding every chunk for a
// fixed time in each direction: a slow link for all that follows the TCP
// connect.
class DelayingRelay : public QObject
{
public:
    DelayingRelay(quint16 target, int delayMs) : m_target(target), m_delayMs(delayMs)
    {
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *near = m_server.nextPendingConnection()) {
                auto *far = new QTcpSocket(near);
                far->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), m_target);
                pipe(near, far);
                pipe(far, near);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void pipe(QTcpSocket *from, QTcpSocket *to)
    {
        // Equal delays keep the chunks in order.
        QObject::connect(from, &QTcpSocket::readyRead, to, [this, from, to] {
            QTimer::singleShot(m_delayMs, Qt::PreciseTimer, to, [to, data = from->readAll()] { to->write(data); });
        });
        QObject::connect(from, &QTcpSocket::disconnected, to, [this, to] {
            QTimer::singleShot(m_delayMs, Qt::PreciseTimer, to, [to] { to->disconnectFromHost(); });
        });
    }

    QTcpServer m_server;
    quint16 m_target;
    int m_delayMs;
};

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

struct Recorder {
    std::vector<ChannelState> states;
    std::vector<ChannelMessagePtr> messages;
    bool statesDone = false;
    bool messagesDone = false;

    void attach(ChannelClient &client)
    {
        client.states().listen([this](const ChannelState &s) { states.push_back(s); },
                               [this] { statesDone = true; });
        client.messages().listen([this](const ChannelMessagePtr &m) { messages.push_back(m); },
                                 [this] { messagesDone = true; });
    }
    std::vector<std::string> actions() const
    {
        std::vector<std::string> out;
        for (const auto &m : messages)
            out.emplace_back(m->action());
        return out;
    }
};

class ChannelLive : public ::testing::Test
{
protected:
    // Loads the TLS backend before any timing starts.
    static void SetUpTestSuite() { QSslSocket::supportsSsl(); }

    void startServer(ControlServerConfig config = {})
    {
        config.address = QHostAddress(QStringLiteral("127.0.0.1"));
        config.port = 0;
        config.password = password;
        server = std::make_unique<ControlServer>(config);
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
    }

    // Unless told to keep the factory's time-outs, the client's sockets get a
    // connect time-out that a loaded test machine cannot miss on loopback.
    ChannelClient *makeClient(const QString &id, quint16 port = 0,
                              ChannelSocketKind kind = ChannelSocketKind::direct, bool factoryTimeouts = false)
    {
        const quint16 p = port ? port : server->port();
        auto *client = new ChannelClient(
            id, QUrl(QStringLiteral("wss://127.0.0.1:%1").arg(p)),
            [this, kind, factoryTimeouts](const QString &url, bool reconnect) {
                socketUrls << url;
                ChannelSocketOptions options = channelSocketOptions(kind, reconnect);
                if (!factoryTimeouts)
                    options.connectTimeout = Millis(3000);
                options.logger = [this, log = options.logger](const QString &url, const QString &text) {
                    if (text.startsWith(QLatin1String("Received ")))
                        sinceLastFrame.start();
                    if (log)
                        log(url, text);
                };
                return new ChannelSocket(url, options);
            });
        clients.emplace_back(client);
        return client;
    }

    ChannelClient *connectedClient(const QString &id, Recorder &recorder)
    {
        ChannelClient *client = makeClient(id);
        recorder.attach(*client);
        client->connect(QStringLiteral("1"), password);
        EXPECT_TRUE(waitFor([&] { return client->state() == ChannelState::connected; }));
        return client;
    }

    // A receiver that sends a heartbeat every 100 ms, and a client connected
    // to it.
    ChannelClient *connectedWithFastHeartbeats(const QString &id, Recorder &recorder)
    {
        ControlServerConfig config;
        config.heartbeatPeriodMs = 100;
        startServer(config);
        return connectedClient(id, recorder);
    }

    void TearDown() override
    {
        clients.clear();
        if (server)
            server->stop();
        QCoreApplication::processEvents();
    }

    LogCapture logs{LogLevel::Fine};
    std::unique_ptr<ControlServer> server;
    std::vector<std::unique_ptr<ChannelClient>> clients;
    QStringList socketUrls;
    // Restarted as any client's socket receives a frame.
    QElapsedTimer sinceLastFrame;
};

Json sessionData(const char *id) { return Json{{"sessionId", id}}; }

std::string sessionOf(const ChannelMessagePtr &m)
{
    return nlohmann::ordered_json::parse(m->toText())["data"].value("sessionId", std::string());
}

} // namespace

TEST_F(ChannelLive, ConnectsSignedAndGreeted)
{
    startServer();
    Recorder rec;
    ChannelClient *client = connectedClient(QStringLiteral("pc-1"), rec);
    ASSERT_TRUE(waitFor([&] { return !rec.messages.empty(); }));
    EXPECT_EQ(rec.states, (std::vector<ChannelState>{ChannelState::connecting, ChannelState::connected}));
    EXPECT_EQ(rec.actions(), std::vector<std::string>{"display-status"});
    EXPECT_EQ(client->heartbeatDeadline(), Millis(9000));

    // The request target is origin-form; the query: the three parameters,
    // then the signature pair last.
    ASSERT_EQ(server->requestTargets().size(), 1);
    EXPECT_TRUE(server->requestTargets().last().startsWith(QStringLiteral("/?clientId=pc-1&")))
        << server->requestTargets().last().toStdString();
    ASSERT_EQ(server->requestQueries().size(), 1);
    const QUrlQuery query(server->requestQueries().last());
    const auto items = query.queryItems();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].first, QStringLiteral("clientId"));
    EXPECT_EQ(items[1].first, QStringLiteral("displayCode"));
    EXPECT_EQ(items[2].first, QStringLiteral("token"));
    EXPECT_EQ(items[3].first, QStringLiteral("x-timestamp"));
    EXPECT_EQ(items[4].first, QStringLiteral("x-signature"));

    // The first frame is the client's acknowledgement, without seq.
    ASSERT_TRUE(waitFor([&] { return !server->receivedFrames().isEmpty(); }));
    EXPECT_EQ(server->receivedFrames().first(), QStringLiteral(R"({"action":"client-connected","data":{"ack":0}})"));
    // display-status was delivered, so the heartbeat answer acknowledges 1.
    ASSERT_TRUE(waitFor([&] { return server->acknowledgedByClient(QStringLiteral("pc-1")) == 1; }));
}

TEST_F(ChannelLive, WrongPasswordClosesWithTheReceiversReason)
{
    startServer();
    ChannelClient *client = makeClient(QStringLiteral("pc-2"));
    Recorder rec;
    rec.attach(*client);
    client->connect(QStringLiteral("1"), QStringLiteral("wrong"));
    ASSERT_TRUE(waitFor([&] { return rec.statesDone; }));
    ASSERT_TRUE(client->closeReason());
    EXPECT_EQ(client->closeReason()->code, ChannelCloseCode::authenticationError);
    EXPECT_TRUE(rec.messagesDone);
    EXPECT_EQ(rec.states.back(), ChannelState::closed);
}

TEST_F(ChannelLive, SequencesBothWays)
{
    startServer();
    Recorder rec;
    const QString id = QStringLiteral("pc-3");
    ChannelClient *client = connectedClient(id, rec);
    ASSERT_TRUE(waitFor([&] { return rec.messages.size() == 1; }));

    for (const char *s : {"a", "b", "c"})
        client->send(StartPresentMessage(std::string(s)));
    ASSERT_TRUE(waitFor([&] { return server->delivered(id).size() == 3; }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(server->delivered(id)[i]["seq"], i);

    // Receiver messages written out of order arrive in order.
    server->sendReordered(id, {{"allow-present", sessionData("x")},
                               {"allow-present", sessionData("y")},
                               {"allow-present", sessionData("z")}});
    ASSERT_TRUE(waitFor([&] { return rec.messages.size() == 4; }));
    // A repeated number, a frame without seq, malformed frames and an unknown
    // action change nothing, and the channel lives on.
    server->sendRaw(id, QStringLiteral(R"({"action":"allow-present","seq":2,"data":{"sessionId":"dup"}})"));
    server->sendRaw(id, QStringLiteral(R"({"action":"allow-present","data":{"sessionId":"noseq"}})"));
    server->sendRaw(id, QStringLiteral(R"({"action":"present-signal","seq":4,"data":{"type":"Offer"}})"));
    server->sendRaw(id, QStringLiteral("not json"));
    server->sendRaw(id, QStringLiteral(R"({"action":"future-thing","seq":4,"data":{}})"));
    server->send(id, QStringLiteral("allow-present"), sessionData("w"));
    ASSERT_TRUE(waitFor([&] { return rec.messages.size() == 5; }));
    std::vector<std::string> sessions;
    for (size_t i = 1; i < rec.messages.size(); ++i)
        sessions.push_back(sessionOf(rec.messages[i]));
    EXPECT_EQ(sessions, (std::vector<std::string>{"x", "y", "z", "w"}));
    EXPECT_EQ(logs.count(QStringLiteral("Invalid message")), 2);
    EXPECT_EQ(client->state(), ChannelState::connected);
}

TEST_F(ChannelLive, HostileFramesAreDroppedAndTheChannelLivesOn)
{
    startServer();
    Recorder rec;
    const QString id = QStringLiteral("pc-9");
    ChannelClient *client = connectedClient(id, rec);
    ASSERT_TRUE(waitFor([&] { return rec.messages.size() == 1; }));

    // About 200 KB of nested lists in an ICE server's "urls": refused before
    // parsing, logged, and the connection stays.
    const int depth = 100'000;
    server->sendRaw(id, QStringLiteral(R"({"action":"present-accepted","data":{"iceServers":[{"urls":[)") +
                            QString(depth, u'[') + QString(depth, u']') + QStringLiteral("]}]}}"));
    server->send(id, QStringLiteral("allow-present"), sessionData("after-deep"));
    ASSERT_TRUE(waitFor([&] { return rec.messages.size() == 2; }));
    EXPECT_EQ(sessionOf(rec.messages[1]), "after-deep");
    EXPECT_EQ(logs.count(QStringLiteral("nested deeper than 32 levels")), 1);
    EXPECT_EQ(rec.states.size(), 2u);
    EXPECT_EQ(client->state(), ChannelState::connected);

    // A frame over the 1 MiB limit closes that connection with a clear line;
    // the client resumes and nothing is lost.
    server->sendRaw(id, QString(1024 * 1024 + 1, u'x'));
    server->send(id, QStringLiteral("allow-present"), sessionData("after-large"));
    ASSERT_TRUE(waitFor([&] { return rec.messages.size() == 3; }));
    EXPECT_EQ(sessionOf(rec.messages[2]), "after-large");
    EXPECT_EQ(logs.count(QStringLiteral("frame too large (the limit is 1048576 bytes)")), 1);
    ASSERT_TRUE(waitFor([&] { return client->state() == ChannelState::connected; }));
}

TEST_F(ChannelLive, ResumesAcrossAnAbruptDrop)
{
    startServer();
    Recorder rec;
    const QString id = QStringLiteral("pc-4");
    ChannelClient *client = connectedClient(id, rec);
    ASSERT_TRUE(waitFor([&] { return rec.messages.size() == 1; }));
    client->send(StartPresentMessage(std::string("before")));
    ASSERT_TRUE(waitFor([&] { return server->delivered(id).size() == 1; }));
    const QString token = server->reconnectionToken(id);

    server->dropConnections();
    ASSERT_FALSE(server->isConnected(id));
    // Queued on the receiver while the client is away.
    server->send(id, QStringLiteral("allow-present"), sessionData("q1"));
    server->send(id, QStringLiteral("present-rejected"), Json{{"sessionId", "q2"}, {"reason", Json{{"code", 401}, {"text", nullptr}}}});
    // Written into the dead connection: lost there, resent after the resume.
    client->send(StartPresentMessage(std::string("outage-1")));
    // Sent while the new socket is still connecting: not written, then resent.
    ASSERT_TRUE(waitFor([&] { return client->state() == ChannelState::connecting; }));
    client->send(StartPresentMessage(std::string("outage-2")));

    ASSERT_TRUE(waitFor([&] { return client->state() == ChannelState::connected; }));
    ASSERT_TRUE(waitFor([&] { return server->delivered(id).size() == 3 && rec.messages.size() == 3; }));
    QTest::qWait(300);
    const auto delivered = server->delivered(id);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[1]["data"]["sessionId"], "outage-1");
    EXPECT_EQ(delivered[2]["data"]["sessionId"], "outage-2");
    ASSERT_EQ(rec.messages.size(), 3u);
    EXPECT_EQ(sessionOf(rec.messages[1]), "q1");
    EXPECT_EQ(sessionOf(rec.messages[2]), "q2");
    EXPECT_EQ(rec.states, (std::vector<ChannelState>{ChannelState::connecting, ChannelState::connected,
                                                     ChannelState::connecting, ChannelState::connected}));

    // The second URL carries the reconnection token and a fresh signature.
    ASSERT_GE(socketUrls.size(), 2);
    const QUrlQuery first{QUrl(socketUrls.first())};
    const QUrlQuery second{QUrl(socketUrls.last())};
    EXPECT_EQ(second.queryItemValue(QStringLiteral("token")), token);
    EXPECT_NE(first.queryItemValue(QStringLiteral("x-signature")), second.queryItemValue(QStringLiteral("x-signature")));

    // Secrets carried in frames are masked; none reaches a log line.
    server->send(id, QStringLiteral("present-accepted"),
                 Json{{"sessionId", "s"},
                      {"iceServers", Json::array({Json{{"username", "u"}, {"credential", "ice-Cred-77"},
                                                        {"urls", {"turn:127.0.0.1", "turn://relay-user:Url-Pa55@127.0.0.1"}}}})}});
    server->send(id, QStringLiteral("present-signal"),
                 Json{{"sessionId", "s"}, {"type", "answer"}, {"sdp", "v=0\r\na=ice-ufrag:uf\r\na=ice-pwd:Ice-Pwd-88\r\n"}});
    server->send(id, QStringLiteral("multicast-info"),
                 Json{{"sessionId", "m"}, {"ip", "239.1.1.1"}, {"videoPort", 1}, {"audioPort", 2}, {"ssrc", 3},
                      {"keyHex", "deadbeefKEY"}, {"saltHex", "cafeSALT"}, {"videoRoc", 0}, {"audioRoc", 0}});
    ASSERT_TRUE(waitFor([&] { return rec.messages.size() == 6; }));
    client->close();
    ASSERT_TRUE(waitFor([&] { return client->socket() == nullptr; }));
    const QStringList lines = logs.lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_GT(logs.count(QStringLiteral("direct connection: wss://127.0.0.1:")), 0);
    for (const QString &secret : {password, token, QStringLiteral("ice-Cred-77"), QStringLiteral("deadbeefKEY"),
                                  QStringLiteral("cafeSALT"), QStringLiteral("x-signature"),
                                  QStringLiteral("Url-Pa55"), QStringLiteral("Ice-Pwd-88")}) {
        for (const QString &line : lines)
            EXPECT_FALSE(line.contains(secret)) << secret.toStdString() << " in: " << line.toStdString();
    }
}

// A receiver restarted on the same port knows neither the session nor its
// token: without a password it takes the reconnect for a new client, and
// acknowledges nothing of what the first one had. The channel cannot resume
// and closes at once, before it counts as connected again.
TEST_F(ChannelLive, AReconnectAnsweredAsANewClientClosesTheChannel)
{
    Recorder rec;
    const QString id = QStringLiteral("pc-restart");
    ChannelClient *client = connectedWithFastHeartbeats(id, rec);
    ASSERT_TRUE(waitFor([&] { return rec.messages.size() == 1; }));
    client->send(StartPresentMessage(std::string("s")));
    ASSERT_TRUE(waitFor([&] { return client->sequencer().outgoing.unacknowledged.empty(); }));

    const quint16 port = server->port();
    server->stop();
    ControlServerConfig fresh;
    fresh.address = QHostAddress(QStringLiteral("127.0.0.1"));
    fresh.port = port;
    server = std::make_unique<ControlServer>(fresh);
    ASSERT_TRUE(server->start()) << server->errorString().toStdString();

    ASSERT_TRUE(waitFor([&] { return client->state() == ChannelState::closed; }));
    EXPECT_TRUE(client->sessionNotResumed());
    ASSERT_TRUE(client->closeReason());
    EXPECT_EQ(client->closeReason()->code, ChannelCloseCode::networkError);
    EXPECT_EQ(rec.states, (std::vector<ChannelState>{ChannelState::connecting, ChannelState::connected,
                                                     ChannelState::connecting, ChannelState::closed}));
    EXPECT_TRUE(rec.statesDone);
    EXPECT_EQ(rec.actions(), std::vector<std::string>{"display-status"});
}

TEST_F(ChannelLive, HeartbeatsAreAnsweredAndAcknowledge)
{
    Recorder rec;
    const QString id = QStringLiteral("pc-5");
    ChannelClient *client = connectedWithFastHeartbeats(id, rec);
    client->send(StartPresentMessage(std::string("s")));
    client->send(StartPresentMessage(std::string("t")));
    ASSERT_TRUE(waitFor([&] { return client->sequencer().outgoing.unacknowledged.empty() &&
                                     server->acknowledgedByClient(id) == 1; }));
    EXPECT_EQ(client->sequencer().outgoing.nextSeq, 2);
}

TEST_F(ChannelLive, SilenceClosesWithHeartbeatTimeout)
{
    // Heartbeats every 100 ms against a deadline of 1 s: a busy machine may
    // hold the process for a while without the channel closing.
    ControlServerConfig config;
    config.heartbeatIntervalMs = 500;
    config.heartbeatTimeoutMs = 500;
    config.heartbeatPeriodMs = 100;
    startServer(config);
    ChannelClient *client = makeClient(QStringLiteral("pc-6"));
    client->setWatchdogPeriod(Millis(50));
    Recorder rec;
    rec.attach(*client);
    // The client's deadline runs from the last frame it received.
    std::optional<qint64> silentForAtClose;
    QObject::connect(client, &ChannelClient::closed, [&] { silentForAtClose = sinceLastFrame.elapsed(); });
    client->connect(QStringLiteral("1"), password);
    ASSERT_TRUE(waitFor([&] { return client->state() == ChannelState::connected; }));
    EXPECT_EQ(client->heartbeatDeadline(), Millis(1000));
    QTest::qWait(1500); // heartbeats keep it alive
    ASSERT_EQ(client->state(), ChannelState::connected);

    server->setSilent(true);
    ASSERT_TRUE(waitFor([&] { return rec.statesDone; }, 15000));
    // No sooner than the deadline after the last frame; later only as a busy
    // machine delays it.
    ASSERT_TRUE(silentForAtClose);
    EXPECT_GE(*silentForAtClose, 1000);
    ASSERT_TRUE(client->closeReason());
    EXPECT_EQ(client->closeReason()->code, ChannelCloseCode::heartbeatTimeout);
    EXPECT_EQ(rec.states.back(), ChannelState::closed);
}

TEST_F(ChannelLive, MissingHeartbeatValuesGiveTenSecondsEach)
{
    ControlServerConfig config;
    config.heartbeatIntervalMs.reset();
    config.heartbeatTimeoutMs.reset();
    config.heartbeatPeriodMs = 0;
    startServer(config);
    ChannelClient *client = makeClient(QStringLiteral("pc-7"));
    qint64 now = 1000;
    client->setMonotonicClock([&now] { return now; });
    client->setWatchdogPeriod(Millis(20));
    client->connect(QStringLiteral("1"), password);
    ASSERT_TRUE(waitFor([&] { return client->state() == ChannelState::connected; }));
    EXPECT_EQ(client->heartbeatDeadline(), Millis(20000));
    now += 20000; // exactly the deadline is still fine
    QTest::qWait(100);
    EXPECT_EQ(client->state(), ChannelState::connected);
    now += 1;
    ASSERT_TRUE(waitFor([&] { return client->state() == ChannelState::closed; }));
    EXPECT_EQ(client->closeReason()->code, ChannelCloseCode::heartbeatTimeout);
}

TEST_F(ChannelLive, CloseFromThisSide)
{
    startServer();
    Recorder rec;
    const QString id = QStringLiteral("pc-8");
    ChannelClient *client = connectedClient(id, rec);
    ASSERT_TRUE(waitFor([&] { return rec.messages.size() == 1; }));
    const size_t statesBefore = rec.states.size();
    client->close();
    EXPECT_EQ(client->state(), ChannelState::closed);
    ASSERT_TRUE(waitFor([&] { return !server->isConnected(id); }));
    EXPECT_EQ(server->receivedFrames(id).last(),
              QStringLiteral(R"({"action":"channel-closed","data":{"reason":{"code":0,"text":null}}})"));
    // No closed event; the streams stay open; later frames are ignored.
    EXPECT_EQ(rec.states.size(), statesBefore);
    EXPECT_FALSE(rec.statesDone);
    EXPECT_EQ(client->closeReason(), CloseReason{});
    EXPECT_FALSE(client->send(StartPresentMessage(std::string("late"))).has_value());

    // On a connecting channel the socket is closed at once and nothing is sent.
    const int framesBefore = server->receivedFrames().size();
    ChannelClient *second = makeClient(QStringLiteral("pc-9"));
    second->connect(QStringLiteral("1"), password);
    EXPECT_EQ(second->state(), ChannelState::connecting);
    second->close(CloseReason{ChannelCloseCode::close, std::string("bye")});
    QTest::qWait(300);
    EXPECT_EQ(server->receivedFrames().size(), framesBefore);
    EXPECT_EQ(second->socket(), nullptr);
}

TEST_F(ChannelLive, ReceiverCloseCodes)
{
    startServer();
    struct Case {
        int code;
        std::optional<QString> text;
        ChannelCloseCode expected;
    };
    const std::vector<Case> cases = {
        {0, std::nullopt, ChannelCloseCode::remoteClose},
        {8, QStringLiteral("slow down"), ChannelCloseCode::rateLimitExceeded},
        {7, std::nullopt, ChannelCloseCode::invalidDisplayCode},
        {42, QStringLiteral("?"), ChannelCloseCode::remoteUnknown},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        Recorder rec;
        const QString id = QStringLiteral("pc-close-%1").arg(n++);
        ChannelClient *client = connectedClient(id, rec);
        server->closeWith(id, c.code, c.text);
        ASSERT_TRUE(waitFor([&] { return rec.statesDone && rec.messagesDone; }));
        ASSERT_TRUE(client->closeReason());
        EXPECT_EQ(client->closeReason()->code, c.expected);
        EXPECT_EQ(client->closeReason()->text,
                  c.text ? std::optional<std::string>(c.text->toStdString()) : std::nullopt);
    }
}

TEST_F(ChannelLive, RefusedConnectGivesUpAfterThreeAttempts)
{
    ChannelClient *client = makeClient(QStringLiteral("pc-10"), unusedPort());
    Recorder rec;
    rec.attach(*client);
    QElapsedTimer timer;
    timer.start();
    client->connect(QStringLiteral("1"), password);
    ASSERT_TRUE(waitFor([&] { return rec.statesDone; }, 15000));
    // Two waits: 300-500 ms and 600-1000 ms.
    EXPECT_GE(timer.elapsed(), 900);
    ASSERT_TRUE(client->closeReason());
    EXPECT_EQ(client->closeReason()->code, ChannelCloseCode::networkError);
    EXPECT_EQ(logs.count(QStringLiteral("socket error: ")), 3);
    EXPECT_EQ(rec.states, (std::vector<ChannelState>{ChannelState::connecting, ChannelState::closed}));
}

TEST_F(ChannelLive, RejectedUpgradeIsAnHttpFailure)
{
    startServer();
    server->setRejectUpgrades(true);
    ChannelClient *client = makeClient(QStringLiteral("pc-11"));
    Recorder rec;
    rec.attach(*client);
    client->connect(QStringLiteral("1"), password);
    ASSERT_TRUE(waitFor([&] { return rec.statesDone; }, 15000));
    ASSERT_TRUE(client->closeReason());
    EXPECT_EQ(client->closeReason()->code, ChannelCloseCode::instanceNotFound);
    EXPECT_EQ(server->connectionCount(), 0);
}

TEST_F(ChannelLive, TunnelSocketsVerifyCertificates)
{
    startServer();
    ChannelClient *client = makeClient(QStringLiteral("pc-12"), 0, ChannelSocketKind::tunnel);
    Recorder rec;
    rec.attach(*client);
    client->connect(QStringLiteral("1"), password);
    ASSERT_TRUE(waitFor([&] { return rec.statesDone; }, 15000));
    EXPECT_EQ(client->closeReason()->code, ChannelCloseCode::networkError);
    EXPECT_EQ(server->connectionCount(), 0);
    // A certificate failure is final: one attempt only.
    EXPECT_EQ(logs.count(QStringLiteral("tunnel connection: ")) > 0, true);
    EXPECT_EQ(logs.count(QStringLiteral("socket error: ")), 1);
}

TEST_F(ChannelLive, SocketEdges)
{
    // Closing while waiting between attempts ends the open without an error.
    const quint16 port = unusedPort();
    auto options = channelSocketOptions(ChannelSocketKind::direct, false);
    options.random = [] { return 0.0; };
    ChannelSocket socket(QStringLiteral("wss://127.0.0.1:%1?token=abc").arg(port), options);
    int errors = 0;
    socket.onError = [&](const ChannelSocketError &) { ++errors; };
    socket.send(Json::object());
    EXPECT_EQ(logs.count(QStringLiteral("Cannot send message: connection not ready")), 1);
    socket.connect();
    EXPECT_EQ(socket.state(), ChannelSocketState::connecting);
    ASSERT_TRUE(waitFor([&] { return logs.count(QStringLiteral("socket error: ")) == 1; }));
    socket.close();
    QTest::qWait(700);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(socket.state(), ChannelSocketState::closed);
    EXPECT_EQ(logs.count(QStringLiteral("socket error: ")), 1);
    EXPECT_EQ(logs.count(QStringLiteral("token=abc")), 0);

    // A URL that is not wss is refused without trying.
    ChannelSocket plain(QStringLiteral("ws://127.0.0.1:%1").arg(port), options);
    ChannelSocketError last;
    plain.onError = [&](const ChannelSocketError &e) {
        last = e;
        plain.close();
    };
    plain.connect();
    EXPECT_TRUE(last.message.contains(QStringLiteral("not wss")));
}

TEST_F(ChannelLive, TcpConnectAndHandshakeHaveTheirOwnLimits)
{
    // A listener whose one-place queue is full: further SYNs go unanswered,
    // so the TCP connect never completes.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const quint16 fullPort = ntohs(address.sin_port);
    QTcpSocket filler;
    filler.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), fullPort);
    ASSERT_TRUE(filler.waitForConnected(5000));
    // A peer that takes the TCP connection and never answers the handshake.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));

    struct Case {
        const char *name;
        quint16 port;
        const char *message;
        qint64 attemptMs;
    };
    // The handshake limit is shortened here; the TCP limit is the direct one.
    const Millis handshakeLimit(700);
    const std::vector<Case> cases = {
        {"unanswered-syn", fullPort, "socket error: Connection timed out after 200 ms", 200},
        {"silent-after-tcp", mute.serverPort(), "socket error: TLS handshake and upgrade timed out after 700 ms",
         handshakeLimit.count()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        auto options = channelSocketOptions(ChannelSocketKind::direct, false);
        options.handshakeTimeout = handshakeLimit;
        options.random = [] { return 0.0; };
        ChannelSocket socket(QStringLiteral("wss://127.0.0.1:%1").arg(c.port), options);
        std::optional<ChannelSocketError> error;
        socket.onError = [&](const ChannelSocketError &e) {
            error = e;
            socket.close();
        };
        QElapsedTimer timer;
        timer.start();
        socket.connect();
        ASSERT_TRUE(waitFor([&] { return error.has_value(); }, 15000));
        // Three attempts with waits of 300 and 600 ms between them (timers
        // may fire a little early).
        EXPECT_GE(timer.elapsed(), (3 * c.attemptMs + 900) * 9 / 10);
        EXPECT_EQ(error->type, ConnectErrorType::socket);
        EXPECT_EQ(logs.count(QString::fromLatin1(c.message)), 3) << logs.lines().join('\n').toStdString();
    }
    ::close(listener);
}

TEST_F(ChannelLive, SlowHandshakeStillConnectsDirectly)
{
    // 60 ms each way after the TCP connect: TLS and the upgrade take about
    // 250 ms, more than the TCP connect's 200 ms.
    startServer();
    DelayingRelay relay(server->port(), 60);
    Recorder rec;
    ChannelClient *client = makeClient(QStringLiteral("pc-slow"), relay.port(), ChannelSocketKind::direct, true);
    rec.attach(*client);
    client->connect(QStringLiteral("1"), password);
    ASSERT_TRUE(waitFor([&] { return client->state() == ChannelState::connected || rec.statesDone; }, 15000));
    EXPECT_EQ(client->state(), ChannelState::connected) << logs.lines().join('\n').toStdString();
}

TEST_F(ChannelLive, ReceiverRefusesATargetThatIsNotOriginForm)
{
    startServer();
    const QString port = QString::number(server->port());
    const std::vector<std::pair<QString, QByteArray>> cases = {
        {QStringLiteral("?clientId=c&x-timestamp=1&x-signature=s"), "HTTP/1.1 400"},
        {QStringLiteral("wss://127.0.0.1:") + port + QStringLiteral("/?clientId=c"), "HTTP/1.1 400"},
        {QStringLiteral("/?clientId=c&x-timestamp=1&x-signature=s"), "HTTP/1.1 101"},
    };
    for (const auto &[target, status] : cases) {
        SCOPED_TRACE(target.toStdString());
        QSslSocket socket;
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server->port());
        ASSERT_TRUE(waitFor([&] { return socket.isEncrypted(); }));
        socket.write("GET " + target.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:" + port.toLatin1() +
                     "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        ASSERT_TRUE(waitFor([&] { return socket.canReadLine(); }));
        EXPECT_TRUE(socket.readLine().startsWith(status));
        EXPECT_EQ(server->requestTargets().last(), target);
    }
}

TEST(ChannelSocketRules, RetryDelayBounds)
{
    const Millis cap(1000);
    EXPECT_EQ(retryDelay(1, 0.0, cap), Millis(300));
    EXPECT_EQ(retryDelay(1, 0.999999, cap), Millis(499));
    EXPECT_EQ(retryDelay(2, 0.0, cap), Millis(600));
    EXPECT_EQ(retryDelay(2, 0.999999, cap), Millis(999));
    EXPECT_EQ(retryDelay(3, 0.0, cap), Millis(1000));
    EXPECT_EQ(retryDelay(35999, 0.5, cap), Millis(1000));
    EXPECT_EQ(channelSocketOptions(ChannelSocketKind::direct, true).retryLimits.maxAttempts, 36000);
    EXPECT_EQ(channelSocketOptions(ChannelSocketKind::quickConnect, false).retryLimits.maxAttempts, 3);
    EXPECT_EQ(channelSocketOptions(ChannelSocketKind::tunnel, false).connectTimeout, Millis(500));
    EXPECT_FALSE(channelSocketOptions(ChannelSocketKind::tunnel, false).allowBadCertificates);
    EXPECT_TRUE(channelSocketOptions(ChannelSocketKind::quickConnect, false).allowBadCertificates);
}
