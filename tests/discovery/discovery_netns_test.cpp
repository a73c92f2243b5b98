// Discovery and quick connect on a real network of two namespaces (the
// sender 10.77.0.1, the reference receiver 10.77.0.2): the UDP probe's
// broadcast and multicast, the DNS-SD browse on Avahi daemons with private
// buses (against the reference receiver's advertisement and against
// avahi-publish-service), and quick connect with its one-time password.
// Needs root; otherwise skipped with the reason. Nothing leaves the two
// namespaces: the probe is only ever sent from inside them.
#include "connection/discovery/avahi_dns_sd_browser.h"
#include "connection/discovery/device_discovery.h"
#include "connection/discovery/udp_discovery.h"
#include "connection/presentation/present_controller.h"

#include "avahi_pair.h"
#include "log_capture.h"
#include "netns_fixture.h"
#include "presentation_support.h"
#include "receiver/control_server.h"
#include "receiver/scenarios.h"
#include "receiver/udp_responder.h"
#include "test_support.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::receiver::ControlServer;
using quorvel::receiver::ControlServerConfig;
using quorvel::receiver::UdpResponder;
using quorvel::receiver::UdpResponderConfig;
using quorvel::test::AvahiPair;
using quorvel::test::NetnsPair;
using quorvel::test::waitFor;

namespace {

// Each test sets up the receiver on the rx side, then enters the tx side and runs the sender's
// code there. That order matters, because a socket belongs to the namespace in which it was
// opened. The two fixtures do this in SetUp() and return to the host side in TearDown(), after the
// objects under test are gone. Results arrive asynchronously, so the tests wait for a condition
// and compare afterwards; where nothing may happen, they wait a fixed time instead.
const QHostAddress receiverAddress(QStringLiteral("10.77.0.2"));

// False covers every way to fail: the program cannot be started, it runs longer than 10 s, or it
// exits with another code than 0.
bool runIp(const QStringList &arguments)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    // The exit code is read only after the process has finished, since it means nothing before
    // that.
    return ip.waitForFinished(10000) && ip.exitCode() == 0;
}

// The sender's side has no default route: the limited broadcast address and
// the group are routed onto its end of the veth pair, as a LAN's default
// route would carry them.
bool routeProbesOntoTheLink(NetnsPair &net)
{
    const QString ns = net.namespaceName(NetnsPair::tx);
    const QString dev = net.vethName(NetnsPair::tx);
    return runIp({"-n", ns, "route", "replace", "255.255.255.255/32", "dev", dev}) &&
           runIp({"-n", ns, "route", "replace", "224.0.0.0/4", "dev", dev});
}

// Keeps the order of the list, which lets a test pick an entry by its position.
QStringList deviceTexts(const QList<ReceiverDevice> &devices)
{
    QStringList out;
    for (const ReceiverDevice &d : devices)
        out << d.uuid + QLatin1Char('|') + d.name + QLatin1Char('|') + d.displayCode + QLatin1Char('|') + d.ip;
    return out;
}

} // namespace

TEST(DiscoveryNetwork, ProbesReachTheReceiverByBroadcastAndMulticast)
{
    NetnsPair net;
    if (!net.skipReason().isEmpty())
        GTEST_SKIP() << net.skipReason().toStdString();
    ASSERT_TRUE(routeProbesOntoTheLink(net));

    // The responder has to be created and started on this side for its socket to receive what
    // crosses the link.
    ASSERT_TRUE(net.enter(NetnsPair::rx));
    UdpResponderConfig config;
    config.ip = std::nullopt; // the sender takes the datagram's source
    config.dc = QStringLiteral("12345678");
    config.fn = QStringLiteral("Room A");
    config.nested = true;
    UdpResponder responder(config);
    ASSERT_TRUE(responder.start()) << responder.errorString().toStdString();

    ASSERT_TRUE(net.enter(NetnsPair::tx));
    QList<ReceiverDevice> found;
    // No options are given, so the real clock, interface list and probe socket are in use.
    UdpDiscovery udp([&found](const ReceiverDevice &d) { found << d; }, {});
    udp.start();
    ASSERT_TRUE(udp.isRunning());
    ASSERT_TRUE(waitFor([&] { return !found.isEmpty(); }));
    // The address and the uuid both come from the datagram's source. There is one entry although
    // several probes may have been answered, because a known id is not reported again.
    EXPECT_EQ(deviceTexts(found), QStringList{QStringLiteral("udp-quorvel-10.77.0.2|Room A|12345678|10.77.0.2")});
    EXPECT_TRUE(udp.ownAddresses().contains(QStringLiteral("10.77.0.1")));

    // Each kind of target reached the receiver: the link's broadcast address,
    // the limited broadcast address and the group.
    ASSERT_TRUE(waitFor([&] {
        // Built anew at each poll, since probes keep arriving. A set is enough: what counts is
        // that each destination occurs, not how often.
        QSet<QString> destinations;
        for (const auto &probe : responder.probes())
            destinations.insert(probe.destination.toString());
        return destinations.contains(QStringLiteral("10.77.0.255")) &&
               destinations.contains(QStringLiteral("255.255.255.255")) &&
               destinations.contains(QStringLiteral("239.255.255.250"));
    }));
    for (const auto &probe : responder.probes())
        EXPECT_EQ(probe.payload, QByteArray("quorvel"));
    udp.stop();
    // The namespace change outlasts the test body, so the next test would otherwise start on the
    // sender's side.
    net.enter(NetnsPair::host);
}

class DnsSdNetwork : public ::testing::Test
{
protected:
    // GTEST_SKIP returns from SetUp(), and the test body is then not run, but TearDown() is. The
    // daemons need the namespaces, and the bus address has to be in the environment before a
    // browser connects to the bus.
    void SetUp() override
    {
        if (!net.skipReason().isEmpty())
            GTEST_SKIP() << net.skipReason().toStdString();
        avahi = std::make_unique<AvahiPair>(net);
        if (!avahi->skipReason().isEmpty())
            GTEST_SKIP() << avahi->skipReason().toStdString();
        // This process browses through the sender side's daemon.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", avahi->busAddress(NetnsPair::tx).toUtf8());
        ASSERT_TRUE(net.enter(NetnsPair::tx));
    }
    void TearDown() override
    {
        // Discovery ends first, while the process is still on the side where it was started. After
        // a skip the pointer is null and the reset does nothing.
        discovery.reset();
        net.enter(NetnsPair::host);
    }

    // Called by the test rather than by SetUp(), as the test without a daemon uses a browser of
    // its own.
    void startDiscovery()
    {
        DeviceDiscovery::Parts parts;
        parts.createBrowser = [] { return std::make_unique<AvahiDnsSdBrowser>(); };
        parts.createUdpDiscovery = [](UdpDiscovery::OnDevice f, UdpDiscovery::OnDevice l) {
            UdpDiscovery::Options options;
            options.sendProbe = [](const QByteArray &, const QHostAddress &, quint16) {}; // DNS-SD only here
            return std::make_unique<UdpDiscovery>(std::move(f), std::move(l), options);
        };
        // The device limit in parts is left at its default.
        discovery = std::make_unique<DeviceDiscovery>(parts);
        discovery->startDiscovery();
    }

    NetnsPair net;
    std::unique_ptr<AvahiPair> avahi;
    // Declared last and so destroyed first, before the daemons it browses through and the
    // namespaces they run in.
    std::unique_ptr<DeviceDiscovery> discovery;
};

TEST_F(DnsSdNetwork, TheReceiversAdvertisementAndAForeignPublisherAreListedAndLost)
{
    // The browse starts before anything is published, so the services have to be noticed as they
    // appear.
    startDiscovery();
    // The receiver derives its code from its address, so the expected text is computed the same
    // way instead of being written out.
    const QString code = ControlServer::displayCodeFor(receiverAddress);
    QProcess *receiver = avahi->startIn(NetnsPair::rx, QStringLiteral(QUORVEL_RECEIVER_PROGRAM),
                                        {"--address", "10.77.0.2", "--dns-sd", "--dns-sd-name", "room-a"});
    // If nobody appears in time, the receiver's own output goes into the failure message.
    ASSERT_TRUE(waitFor([&] { return discovery->devices().size() == 1; }, 20000))
        << receiver->readAll().toStdString();
    EXPECT_EQ(deviceTexts(discovery->devices()),
              QStringList{QStringLiteral("room-a|Quorvel Reference Receiver|") + code + QStringLiteral("|10.77.0.2")});

    // Debian's own publisher: a second receiver, a pre-release one and one
    // whose "ip" is a host name; only the first is listed.
    QProcess *second = avahi->startIn(NetnsPair::rx, QStringLiteral("avahi-publish-service"),
                                      {"-s", "room-b", "_kx-quorvel._tcp", "5100", "ver=2.1.0", "ip=10.77.0.3", "dc=424242",
                                       "fn=Room B", "uuid=room-b", "md=Quorvel"});
    // Only the "-beta" in "ver" should keep this one out: its address and code are well formed.
    avahi->startIn(NetnsPair::rx, QStringLiteral("avahi-publish-service"),
                   {"-s", "room-c", "_kx-quorvel._tcp", "5100", "ver=2.1.0-beta", "ip=10.77.0.4", "dc=1", "uuid=room-c",
                    "md=Quorvel"});
    avahi->startIn(NetnsPair::rx, QStringLiteral("avahi-publish-service"),
                   {"-s", "room-d", "_kx-quorvel._tcp", "5100", "ver=2.1.0", "ip=rx.example", "dc=2", "uuid=room-d",
                    "md=Quorvel"});
    ASSERT_TRUE(waitFor([&] { return discovery->devices().size() == 2; }, 20000));
    // Two devices may be listed before room-c and room-d have been handled. The pause gives a
    // wrong entry time to show up.
    QTest::qWait(1500); // the other two have been seen by now
    // value(1) gives an empty string when there is no second entry, so the comparison fails
    // instead of reading past the end.
    EXPECT_EQ(deviceTexts(discovery->devices()).value(1), QStringLiteral("room-b|Room B|424242|10.77.0.3"));
    EXPECT_EQ(discovery->devices().size(), 2);

    // Withdrawn services leave the list by the uuid their TXT carried.
    avahi->stop(second);
    ASSERT_TRUE(waitFor([&] { return discovery->devices().size() == 1; }, 20000));
    // The two are withdrawn one after the other, with a wait in between, so each loss is checked
    // by itself.
    avahi->stop(receiver);
    ASSERT_TRUE(waitFor([&] { return discovery->devices().isEmpty(); }, 20000));
}

TEST_F(DnsSdNetwork, NoDaemonMeansNoBrowseWithAWarning)
{
    // Replaces the address set in SetUp() with a socket path at which nobody listens.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    test::LogCapture log;
    AvahiDnsSdBrowser browser;
    // The failure is reported by the return value, and the handler is not needed for it.
    EXPECT_FALSE(browser.start(DeviceDiscovery::serviceType(), [](const DnsSdEvent &) {}));
    EXPECT_EQ(log.count(QStringLiteral("DNS-SD daemon not reachable")), 1);
}

// ---- quick connect ----

class QuickConnectNetwork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!net.skipReason().isEmpty())
            GTEST_SKIP() << net.skipReason().toStdString();
        ASSERT_TRUE(net.enter(NetnsPair::rx));
        ControlServerConfig config;
        config.address = receiverAddress;
        config.port = 5100;
        config.password = QStringLiteral("4711");
        // Created on the rx side, so that it listens at an address the sender reaches across the
        // link.
        server = std::make_unique<ControlServer>(config);
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
        // The scenario works on the server by reference, so the server has to outlive it.
        scenario = std::make_unique<receiver::PresentationScenario>(*server, receiver::ScenarioConfig{});
        ASSERT_TRUE(net.enter(NetnsPair::tx));

        // The standard environment is kept except for two parts: the RTC sender is replaced by a
        // recording one, and display codes go to a list instead of being saved.
        PresentControllerEnvironment env = PresentControllerEnvironment::standard();
        env.rtcSender = sender;
        env.rememberDisplayCode = [this](const QString &code) { remembered << code; };
        controller = std::make_unique<PresentController>(std::move(env));
        QObject::connect(controller.get(), &PresentController::connectFailed,
                         [this](const QString &code) { failures << code; });
    }
    void TearDown() override
    {
        // The controller's callbacks write to failures and remembered, which are declared after it
        // and would be destroyed before it. It therefore has to go here and not with the members.
        controller.reset();
        net.enter(NetnsPair::rx);
        // The scenario goes before the server it refers to, and both on the side where they were
        // created.
        scenario.reset();
        server.reset();
        net.enter(NetnsPair::host);
    }

    // The display code is that of the real receiver whatever address is passed in, so a device
    // with another address is wrong in that one respect only.
    ReceiverDevice device(const QString &ip = QStringLiteral("10.77.0.2")) const
    {
        ReceiverDevice d;
        d.uuid = QStringLiteral("room-a");
        d.name = QStringLiteral("Room A");
        d.displayCode = ControlServer::displayCodeFor(receiverAddress);
        d.ip = ip;
        d.port = 9999; // not used: the channel goes to port 5100
        return d;
    }

    NetnsPair net;
    std::unique_ptr<ControlServer> server;
    std::unique_ptr<receiver::PresentationScenario> scenario;
    std::shared_ptr<test::RecordingRtcSender> sender = std::make_shared<test::RecordingRtcSender>();
    std::unique_ptr<PresentController> controller;
    QStringList failures;
    QStringList remembered;
};

TEST_F(QuickConnectNetwork, PasswordRequiredThenWrongThenRightReachesTheRolePage)
{
    // No password and no view state to update.
    controller->quickConnect(std::nullopt, nullptr, device());
    EXPECT_TRUE(controller->isQuickConnecting());
    // Read while the attempt is running, to be compared below with the id that the server
    // received.
    const QString clientId = controller->participatorId().value_or(QString());
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures, QStringList{QStringLiteral("authenticationRequired")});
    EXPECT_FALSE(controller->isQuickConnecting());
    // Straight to port 5100 of the device's address, with an empty token.
    ASSERT_FALSE(server->requestTargets().isEmpty());
    // Everything after the first question mark of the request target is the query.
    const QUrlQuery first(server->requestTargets().first().section(QLatin1Char('?'), 1));
    EXPECT_EQ(first.queryItemValue(QStringLiteral("displayCode")), device().displayCode);
    // An absent item and an empty one both read as an empty string, so the presence of the token
    // has to be checked separately.
    EXPECT_TRUE(first.hasQueryItem(QStringLiteral("token")));
    EXPECT_EQ(first.queryItemValue(QStringLiteral("token")), QString());
    EXPECT_EQ(first.queryItemValue(QStringLiteral("clientId")), clientId);

    controller->clearConnectError();
    controller->quickConnect(QStringLiteral("1234"), nullptr, device());
    // The list is not cleared between attempts: one entry from the first and one from this make
    // two.
    ASSERT_TRUE(waitFor([&] { return failures.size() == 2; }));
    EXPECT_EQ(failures.last(), QStringLiteral("invalidOtp"));

    controller->clearConnectError();
    ViewStateNotifier views;
    // Starting from another page makes the arrival at selectRole a real change.
    views.setViewState(ViewState::deviceList);
    controller->quickConnect(QStringLiteral("4711"), &views, device());
    ASSERT_TRUE(waitFor([&] { return controller->hasChannel(); }));
    ASSERT_TRUE(waitFor([&] { return views.viewState() == ViewState::selectRole; }));
    EXPECT_EQ(controller->receiverName(), QStringLiteral("Quorvel Reference Receiver"));
    EXPECT_FALSE(controller->connectErrorValue().has_value());
    EXPECT_TRUE(remembered.isEmpty()) << "a quick-connected code is not saved";
    EXPECT_EQ(failures.size(), 2);

    // A drop and reconnect is the controller's business: no second outcome.
    const QString id = *controller->participatorId();
    server->dropConnections(id);
    // Four connections are the two refused attempts, the successful one and the reconnect. The
    // count is needed because isConnected() alone could still be true from before the drop.
    ASSERT_TRUE(waitFor([&] { return server->connectionCount() >= 4 && server->isConnected(id); }));
    // A later close by the receiver ends the presentation without a connect error.
    server->closeWith(id, 0);
    ASSERT_TRUE(waitFor([&] { return !controller->hasChannel(); }));
    // Leaves time for a late failure, which would make the count three.
    QTest::qWait(200);
    EXPECT_EQ(failures.size(), 2);
    EXPECT_FALSE(controller->connectErrorValue().has_value());
}

TEST_F(QuickConnectNetwork, ANewAttemptAbandonsTheOldOneAndBadDevicesStartNothing)
{
    // Nobody answers at 10.77.0.9: this attempt would end in networkError.
    controller->quickConnect(QStringLiteral("4711"), nullptr, device(QStringLiteral("10.77.0.9")));
    EXPECT_TRUE(controller->isQuickConnecting());
    // Started while the first attempt is still waiting for an answer, so it has to take over from
    // it.
    controller->quickConnect(QStringLiteral("4711"), nullptr, device());
    ASSERT_TRUE(waitFor([&] { return controller->hasChannel(); }));
    // Longer than three connect attempts to the silent address would take.
    QTest::qWait(4500);
    // If the abandoned attempt had lived on, its networkError would be in this list by now.
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_EQ(server->clientIds().size(), 1);
    EXPECT_TRUE(controller->hasChannel());

    test::LogCapture log;
    ReceiverDevice lettered = device();
    // Only the code is bad here, and in the next device only the address, so each refusal has one
    // cause and its own log line.
    lettered.displayCode = QStringLiteral("12a");
    controller->quickConnect(std::nullopt, nullptr, lettered);
    ReceiverDevice named = device(QStringLiteral("rx.example"));
    controller->quickConnect(std::nullopt, nullptr, named);
    EXPECT_EQ(log.count(QStringLiteral("Display Code must be entirely numeric")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Quick connect refused")), 1);
    EXPECT_FALSE(controller->isQuickConnecting());
}
