// The control channel against a peer nobody here wrote: a small script on
// Debian's python3-websockets, a standard WebSocket server library, in the
// receiver's network namespace with a certificate of the test authority. The
// sender's real connector, client and socket open the channel, answer a
// heartbeat and acknowledge what they received.
#include "connection/channel/channel_connector.h"

#include "netns_fixture.h"
#include "receiver/control_server.h"
#include "receiver_process.h"
#include "test_support.h"
#include "tls_trust.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::ReceiverProcess;
using quorvel::test::waitFor;

namespace {

// The certificate, the listening peer, the display code and the connector's only candidate are all
// built from this one address, so they change together.
const QHostAddress peerAddress(QStringLiteral("10.77.0.2"));
// The full path picks the system interpreter, the one Debian's package installs for; a python3
// found through PATH, as in a virtual environment, may not see the module.
const QString python = QStringLiteral("/usr/bin/python3");

// False if the file can't be opened or if fewer bytes than given were taken; an error count of -1
// fails the same comparison. The file is closed on return, so a later process can read it by path.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The import runs in its own process and its exit code is the answer. A missing interpreter or a
// run over 20 s makes the wait fail, and the exit status is looked at first because a crashed
// process has no meaningful exit code.
bool pythonHasWebsockets()
{
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import websockets")});
    return probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

class StandardServerInterop : public test::NetnsTest
{
protected:
    void SetUp() override
    {
        NetnsTest::SetUp();
        // A fatal failure or skip in the base SetUp only leaves that function, so this one has to
        // ask before it goes on.
        if (setUpStopped())
            return;
        ASSERT_TRUE(pythonHasWebsockets()) << "python3-websockets is missing: run scripts/setup";
        const receiver::ReceiverIdentity identity = test::trustedTestAuthority().issue(peerAddress);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("cert.pem")), identity.certificate.toPem()));
        ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("key.pem")), identity.key.toPem()));
        // Started only after both PEM files are written, since the peer gets their paths on its
        // command line.
        peer = std::make_unique<ReceiverProcess>(
            net(), python,
            QStringList{test::sourcePath(QStringLiteral("tests/interop/control_channel_peer.py")),
                        QStringLiteral("--address"), peerAddress.toString(), QStringLiteral("--port"),
                        QStringLiteral("5100"), QStringLiteral("--cert"), dir.filePath(QStringLiteral("cert.pem")),
                        QStringLiteral("--key"), dir.filePath(QStringLiteral("key.pem"))});
        // Without this wait the connector could dial before the port is open.
        ASSERT_TRUE(peer->waitForLine({QStringLiteral("listening 5100")}, 30000)) << peer->output().toStdString();
    }

    void TearDown() override
    {
        // The sender's client and connector go while the server still runs, and the server goes
        // last. GoogleTest calls this also after a failed SetUp, when some pointers are still null
        // and reset does nothing.
        winner.reset();
        connector.reset();
        peer.reset();
    }

    // Declared first and so destroyed last, after the process that was given paths into it.
    QTemporaryDir dir;
    std::unique_ptr<ReceiverProcess> peer;
    std::unique_ptr<ChannelConnector> connector;
    std::unique_ptr<ChannelClient> winner;
};

} // namespace

TEST_F(StandardServerInterop, HandshakeAndHeartbeatRoundTrip)
{
    const QString code = receiver::ControlServer::displayCodeFor(peerAddress);
    ChannelConnector::Settings settings;
    settings.createDirectSocket = [](const QString &url, bool reconnect) {
        return ChannelSocket::create(ChannelSocketKind::direct, url, reconnect);
    };
    settings.createTunnelSocket = [](const QString &url, bool reconnect) {
        return ChannelSocket::create(ChannelSocketKind::tunnel, url, reconnect);
    };
    // Answers at once with a default outcome instead of asking a service; the test expects the
    // direct socket to win.
    settings.fetchTunnelUrl = [](qint64, qint64, std::function<void(const TunnelUrlOutcome &)> done) {
        done(TunnelUrlOutcome{});
    };
    settings.clientId = QStringLiteral("interop-pc");
    settings.displayCode = code;
    settings.decodedDisplayCode = decodeDisplayCode(code).value();
    settings.candidates = {peerAddress.toString()};

    // Both stay empty until a callback sets one. The wait below ends on either, so a failed
    // connect is reported at once and not after 30 s.
    std::optional<bool> direct;
    std::optional<ChannelConnectorError> failure;
    connector = std::make_unique<ChannelConnector>(
        settings,
        [&](ChannelClient *client, bool isDirect) {
            // The callback hands over a raw pointer; the fixture owns the client from here on.
            winner.reset(client);
            direct = isDirect;
        },
        [&](ChannelConnectorError error) { failure = error; });
    std::vector<std::string> delivered;
    connector->start();
    ASSERT_TRUE(waitFor([&] { return direct.has_value() || failure.has_value(); }, 30000))
        << peer->output().toStdString();
    ASSERT_FALSE(failure) << channelConnectorErrorName(*failure).toStdString() << "\n"
                          << peer->output().toStdString();
    EXPECT_EQ(direct, true);
    ASSERT_TRUE(winner);
    winner->messages().listen([&](const ChannelMessagePtr &m) { delivered.emplace_back(m->action()); });

    // The upgrade went out origin-form, signed, and was accepted.
    EXPECT_TRUE(peer->hasLine({QStringLiteral("target /?clientId=interop-pc&displayCode=") + code +
                               QStringLiteral("&token=&x-timestamp=")}))
        << peer->output().toStdString();
    EXPECT_FALSE(peer->hasLine({QStringLiteral("refused")})) << peer->output().toStdString();
    EXPECT_EQ(winner->heartbeatDeadline(), Millis(9000));

    // The sender acknowledges the channel, then answers the peer's heartbeat
    // with the acknowledgement of the display status it received.
    EXPECT_TRUE(peer->waitForLine({QStringLiteral(R"(frame {"action":"client-connected","data":{"ack":0}})")}))
        << peer->output().toStdString();
    // The count follows what was received: 0 in the first frame, 1 once the display status has
    // come in.
    EXPECT_TRUE(peer->waitForLine({QStringLiteral(R"(frame {"action":"heartbeat","data":{"ack":1}})")}))
        << peer->output().toStdString();
    // The peer's heartbeat is answered without reaching this listener, so the one display status
    // is the whole list; a duplicate would fail too.
    EXPECT_EQ(delivered, std::vector<std::string>{"display-status"});
    EXPECT_EQ(winner->state(), ChannelState::connected);
}
