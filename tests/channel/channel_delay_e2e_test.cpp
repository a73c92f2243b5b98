// A direct connect over a slow link: the reference receiver in its own network
// namespace behind a relay that holds every chunk 60 ms in each direction
// (user space: these kernels have no netem), and the sender's direct socket
// with its real time-outs. The TLS handshake and the upgrade then take two
// delayed round trips, longer than the 200 ms TCP connect limit alone. A
// second link adds jitter and segments held back as if lost. Needs root;
// otherwise skipped with the reason.
#include "connection/channel/channel_client.h"

#include "delaying_relay.h"
#include "log_capture.h"
#include "netns_fixture.h"
#include "receiver/control_server.h"
#include "test_support.h"

#include <QElapsedTimer>

#include <optional>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::receiver::ControlServer;
using quorvel::receiver::ControlServerConfig;
using quorvel::test::waitFor;

namespace {

const QHostAddress receiverAddress(QStringLiteral("10.77.0.2"));

struct Link {
    const char *what;
    test::LinkShape shape;
};

} // namespace

class ChannelDelay : public test::NetnsTest, public ::testing::WithParamInterface<Link>
{
};

INSTANTIATE_TEST_SUITE_P(
    Links, ChannelDelay,
    ::testing::Values(Link{"SixtyMillisecondsEachWay", {std::chrono::milliseconds(60)}},
                      Link{"JitteryAndLossy",
                           {std::chrono::milliseconds(60), std::chrono::milliseconds(40), 0.1,
                            std::chrono::milliseconds(200)}}),
    [](const ::testing::TestParamInfo<Link> &info) { return std::string(info.param.what); });

TEST_P(ChannelDelay, ConnectsDirectly)
{
    // In rx: the receiver on its loopback, the relay on the veth address the
    // display code names.
    ControlServerConfig config;
    config.port = 0;
    ControlServer server(config);
    bool started = false;
    std::optional<test::DelayingRelay> relay;
    ASSERT_TRUE(net().inReceiverNamespace([&] {
        started = server.start();
        relay.emplace(receiverAddress, 5100, config.address, server.port(), GetParam().shape);
    }));
    ASSERT_TRUE(started) << server.errorString().toStdString();
    ASSERT_TRUE(relay->ok()) << relay->errorString().toStdString();

    test::LogCapture logs{LogLevel::Fine};
    ChannelClient client(QStringLiteral("pc-delay"), QUrl(QStringLiteral("wss://10.77.0.2:5100")),
                         [](const QString &url, bool reconnect) {
                             return ChannelSocket::create(ChannelSocketKind::direct, url, reconnect);
                         });
    std::optional<ChannelState> last;
    client.states().listen([&](const ChannelState &state) { last = state; });
    QElapsedTimer elapsed;
    elapsed.start();
    client.connect(ControlServer::displayCodeFor(receiverAddress), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return last == ChannelState::connected || last == ChannelState::closed; }, 20000));
    EXPECT_EQ(last, ChannelState::connected) << logs.lines().join('\n').toStdString();
    // Through the relay: TLS and the upgrade took at least two delayed
    // round trips.
    EXPECT_GE(relay->connectionsRelayed(), 1);
    EXPECT_GE(elapsed.elapsed(), 4 * 60);
    client.close();
}
