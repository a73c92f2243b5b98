// A direct connect over a slow link: the reference receiver in its own network
// namespace, 60 ms of delay on each end of the veth pair (netem), and the
// sender's direct socket with its real time-outs. Needs root and a kernel
// with netem; otherwise skipped with the reason.
#include "connection/channel/channel_client.h"

#include "log_capture.h"
#include "netns_fixture.h"
#include "receiver/control_server.h"
#include "test_support.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::receiver::ControlServer;
using quorvel::receiver::ControlServerConfig;
using quorvel::test::NetnsPair;
using quorvel::test::waitFor;

namespace {

const QHostAddress receiverAddress(QStringLiteral("10.77.0.2"));

struct Run {
    bool ok = false;
    QString output;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(20000);
    Run result;
    result.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (process.error() == QProcess::FailedToStart)
        result.output += process.errorString();
    result.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

// Adds `delay` to everything leaving either end of the veth pair. Gives the
// reason to skip when the kernel has no netem, and fails on any other error.
QString addDelay(const NetnsPair &net, const QString &delay, QString *error)
{
    const QString tc = QStandardPaths::findExecutable(QStringLiteral("tc"), {"/usr/sbin", "/sbin", "/usr/bin"});
    if (tc.isEmpty())
        return QStringLiteral("tc is missing (iproute2): run scripts/setup");
    const QString modprobe = QStandardPaths::findExecutable(QStringLiteral("modprobe"), {"/usr/sbin", "/sbin"});
    if (!modprobe.isEmpty())
        run(modprobe, {QStringLiteral("sch_netem")}); // built in, or absent: tc says which
    for (NetnsPair::Side side : {NetnsPair::tx, NetnsPair::rx}) {
        const Run added = run(tc, {QStringLiteral("-n"), net.namespaceName(side), QStringLiteral("qdisc"),
                                   QStringLiteral("add"), QStringLiteral("dev"), net.vethName(side),
                                   QStringLiteral("root"), QStringLiteral("netem"), QStringLiteral("delay"), delay});
        if (added.ok)
            continue;
        if (added.output.contains(QStringLiteral("qdisc kind is unknown")))
            return QStringLiteral("this kernel has no netem qdisc (sch_netem): ") + added.output;
        *error = QStringLiteral("tc: ") + added.output;
        return {};
    }
    return {};
}

} // namespace

class ChannelDelay : public test::NetnsTest
{
};

TEST_F(ChannelDelay, SixtyMillisecondsEachWayConnectsDirectly)
{
    QString error;
    const QString skip = addDelay(net(), QStringLiteral("60ms"), &error);
    if (!skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    ControlServerConfig config;
    config.address = receiverAddress;
    ControlServer server(config);
    bool started = false;
    ASSERT_TRUE(net().inReceiverNamespace([&] { started = server.start(); }));
    ASSERT_TRUE(started) << server.errorString().toStdString();

    test::LogCapture logs{LogLevel::Fine};
    ChannelClient client(QStringLiteral("pc-delay"), QUrl(QStringLiteral("wss://10.77.0.2:5100")),
                         [](const QString &url, bool reconnect) {
                             return ChannelSocket::create(ChannelSocketKind::direct, url, reconnect);
                         });
    std::optional<ChannelState> last;
    client.states().listen([&](const ChannelState &state) { last = state; });
    client.connect(ControlServer::displayCodeFor(receiverAddress), std::nullopt);
    // The TCP connect takes 120 ms, TLS and the upgrade about as much again.
    ASSERT_TRUE(waitFor([&] { return last == ChannelState::connected || last == ChannelState::closed; }, 20000));
    EXPECT_EQ(last, ChannelState::connected) << logs.lines().join('\n').toStdString();
    client.close();
}
