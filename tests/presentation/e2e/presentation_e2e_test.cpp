// The whole connect of a display code: the controller with the program's own
// candidate addresses, sockets and cloud lookup, the receiver and the cloud
// double in another network namespace. Also the real 10 s reconnect deadline.
#include "connection/presentation/present_controller.h"
#include "common/sharing_time.h"

#include "receiver/cloud_double.h"
#include "receiver/control_server.h"
#include "netns_fixture.h"
#include "presentation_support.h"
#include "receiver/scenarios.h"
#include "test_support.h"
#include "tls_trust.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::receiver;
using quorvel::test::EventRecorder;
using quorvel::test::RecordingRtcSender;
using quorvel::test::waitFor;

namespace {

// Drives one PresentController per test and checks who wins, what the losers are left as, and
// which error, view and tracker property come out. The fixture starts the servers a test needs,
// builds the controller around the members it shares with it, turns an instance index into a
// display code and waits for the connect callback. Servers must be up before connect(), since the
// race begins there; leaving one out is how a test makes that path fail. The deadline test at the
// end needs no namespace and uses loopback.
const QHostAddress receiverAddress(QStringLiteral("10.77.0.2"));

class NamespaceConnect : public test::NetnsTest
{
protected:
    // A skip or a fatal assertion in the base SetUp returns from that function alone, so this one
    // has to ask whether it may go on. The authority is fetched before a test builds its
    // controller; the return value is dropped here, and startCloud() fetches it again to issue
    // certificates.
    void SetUp() override
    {
        NetnsTest::SetUp();
        if (setUpStopped())
            return;
        test::trustedTestAuthority();
    }

    void TearDown() override
    {
        // The controller goes first, while the servers, the views and the result its callback
        // writes to still exist. Its sockets are thus gone before the servers they talk to.
        controller.reset();
        tunnel.reset();
        cloud.reset();
        direct.reset();
    }

    // Servers are made in the receiver's namespace.
    void startDirect(int delayMs = 0)
    {
        // The lambda's own outcome travels through ok, because the helper's return value is
        // asserted separately. The server object is made inside the lambda as well as started
        // there: a socket stays in the namespace it was created in, so later calls such as
        // setOutgoingDelay() can come from the test's side.
        bool ok = false;
        ASSERT_TRUE(net().inReceiverNamespace([&] {
            ControlServerConfig config;
            config.address = receiverAddress;
            direct = std::make_unique<ControlServer>(config);
            ok = direct->start();
        }));
        ASSERT_TRUE(ok) << direct->errorString().toStdString();
        direct->setOutgoingDelay(delayMs);
    }

    void startCloud(CloudDouble::Mode mode)
    {
        bool ok = false;
        ASSERT_TRUE(net().inReceiverNamespace([&] {
            auto &authority = test::trustedTestAuthority();
            // Both TLS servers get certificates issued for the receiver's address, since the
            // controller reaches the lookup and the tunnel by that address and not by a host name.
            cloud = std::make_unique<CloudDouble>(authority.issue(receiverAddress));
            ok = cloud->start(receiverAddress, 8443);
            ControlServerConfig config;
            config.address = receiverAddress;
            tunnel = std::make_unique<ControlServer>(config);
            ok = ok && tunnel->listenTunnel(receiverAddress, 5443, authority.issue(receiverAddress));
        }));
        ASSERT_TRUE(ok);
        cloud->setMode(mode);
        // The port must match the one given to listenTunnel() above: the controller learns of the
        // tunnel from this URL in the lookup's reply.
        cloud->setTunnelUrl(QStringLiteral("wss://10.77.0.2:5443/tunnel/0001"));
    }

    void makeController()
    {
        // Starts from the standard environment and replaces just the RTC sender, the API base, the
        // user-interface hooks and the shared objects. Candidates, receiver port and reconnect
        // deadline stay as the program has them, which is what these tests are after.
        PresentControllerEnvironment env = PresentControllerEnvironment::standard();
        env.rtcSender = rtc;
        env.apiBase = QStringLiteral("https://10.77.0.2:8443");
        env.rememberDisplayCode = [](const QString &) {};
        env.closeAllSubWindows = [] {};
        env.sharingTime = &sharing;
        env.tracker = &tracker;
        controller = std::make_unique<PresentController>(std::move(env));
    }

    // True means that the callback answered within 15 s, not that a channel opened; the outcome
    // itself is in result. Tests therefore assert the return value first and then compare result.
    bool connect(quint64 instanceIndex)
    {
        makeController();
        controller->connect(ControlServer::displayCodeFor(receiverAddress, instanceIndex), QString(), &views,
                            [this](bool opened) { result = opened; });
        return waitFor([&] { return result.has_value(); }, 15000);
    }

    std::unique_ptr<ControlServer> direct;
    std::unique_ptr<ControlServer> tunnel;
    std::unique_ptr<CloudDouble> cloud;
    std::shared_ptr<RecordingRtcSender> rtc = std::make_shared<RecordingRtcSender>();
    // The environment holds plain pointers to sharing and tracker, and connect() passes one to
    // views. They are declared before the controller so that they are destroyed after it.
    SharingTime sharing{nullptr, nullptr};
    ViewStateNotifier views;
    EventTracker tracker{nullptr};
    std::unique_ptr<PresentController> controller;
    // Empty until the connect callback runs, which keeps "no answer yet" apart from "answered with
    // false".
    std::optional<bool> result;
};

TEST_F(NamespaceConnect, TheReceiversOwnAddressWinsWhileTheOthersFail)
{
    startDirect();
    ASSERT_TRUE(connect(0));
    EXPECT_EQ(result, true);
    ASSERT_TRUE(waitFor([&] { return views.viewState() == ViewState::selectRole; }));
    ASSERT_TRUE(controller->channel());
    EXPECT_EQ(controller->channel()->baseUri().host(), QStringLiteral("10.77.0.2"));
    EXPECT_EQ(controller->channel()->baseUri().port(), 5100);
    // The sender's other address gave a candidate no route leads to.
    ASSERT_TRUE(controller->connector());
    const auto &clients = controller->connector()->directClients();
    // Checked before at(), which throws for a missing key. The candidate has the receiver's last
    // three octets behind another first octet, so it was raced and lost rather than never tried.
    ASSERT_TRUE(clients.count(QStringLiteral("192.77.0.2")));
    EXPECT_EQ(clients.at(QStringLiteral("192.77.0.2"))->state(), ChannelState::closed);
    EXPECT_EQ(tracker.commonProperties().value(QStringLiteral("connectivity")).toString(),
              QStringLiteral("intranet"));
}

TEST_F(NamespaceConnect, AllCandidatesRefusingIsANetworkError)
{
    // No server was started, so the direct candidates have nothing to connect to. connect() must
    // still get its answer: a candidate that neither opened nor failed would keep the race
    // undecided past the 15 s wait.
    ASSERT_TRUE(connect(0));
    EXPECT_EQ(result, false);
    ASSERT_TRUE(controller->connectErrorValue());
    EXPECT_EQ(*controller->connectErrorValue(), ChannelConnectError::networkError);
}

TEST_F(NamespaceConnect, LookupNotFoundWhileDirectFailsIsInstanceNotFound)
{
    startCloud(CloudDouble::Mode::notFound);
    auto events = EventRecorder::install(tracker);
    ASSERT_TRUE(connect(1));
    EXPECT_EQ(result, false);
    ASSERT_TRUE(controller->connectErrorValue());
    // The lookup's definite answer is reported in place of the network error that the failed
    // direct candidates would give alone, as the test before this one shows.
    EXPECT_EQ(*controller->connectErrorValue(), ChannelConnectError::instanceNotFound);
    EXPECT_TRUE(events->names().contains(QStringLiteral("invalid_display_code")));
    EXPECT_EQ(cloud->badSignatures(), 0);
    ASSERT_EQ(cloud->requests().size(), 1);
    // The group is the receiver address without its first octet: 77, 0 and 2 are 0x4d, 0x00 and
    // 0x02. The request carries it in decimal, as arg() prints it, 5046274.
    EXPECT_EQ(cloud->requests()[0], QStringLiteral("GET /v1/instance?instanceIndex=1&groupId=%1").arg(0x4d0002));
}

TEST_F(NamespaceConnect, TunnelWinsOverASlowDirectReceiverWhichIsThenClosed)
{
    // The direct receiver holds back what it sends for 1000 ms, which gives the lookup and the
    // tunnel time to finish first.
    startDirect(1000);
    startCloud(CloudDouble::Mode::tunnelUrl);
    ScenarioConfig plain;
    // The scenario is attached to the tunnel server alone, so the views reached at the end can
    // only come from messages that went through the tunnel.
    PresentationScenario scenario(*tunnel, plain);
    ASSERT_TRUE(connect(1));
    EXPECT_EQ(result, true);
    ASSERT_TRUE(controller->channel());
    EXPECT_EQ(controller->channel()->baseUri().port(), 5443);
    EXPECT_EQ(tracker.commonProperties().value(QStringLiteral("connectivity")).toString(),
              QStringLiteral("internet"));
    const QString id = controller->participatorId().value_or(QString());
    // The direct receiver accepted the client too, but it is closed.
    ASSERT_TRUE(waitFor([&] { return direct->connectionCount() > 0; }));
    ASSERT_TRUE(waitFor([&] { return !direct->isConnected(id); }));
    EXPECT_TRUE(tunnel->isConnected(id));
    // The tunnelled channel carries the presentation.
    ASSERT_TRUE(waitFor([&] { return views.viewState() == ViewState::selectRole; }));
    controller->joinWithGeneratedName();
    ASSERT_TRUE(waitFor([&] { return views.viewState() == ViewState::selectScreen; }));
}

TEST(PresentationDeadline, RealTenSecondReconnectDeadline)
{
    ControlServerConfig config;
    config.port = 0;
    ControlServer server(config);
    ASSERT_TRUE(server.start());
    auto rtc = std::make_shared<RecordingRtcSender>();
    SharingTime sharing(nullptr, nullptr);
    PresentControllerEnvironment env = PresentControllerEnvironment::standard();
    env.rtcSender = rtc;
    env.candidates = [](const DecodedDisplayCode &, const QStringList &) { return QStringList{QStringLiteral("127.0.0.1")}; };
    // Port 0 lets the system pick a free port, so the real number is known only after start().
    env.receiverPort = server.port();
    env.rememberDisplayCode = [](const QString &) {};
    env.closeAllSubWindows = [] {};
    env.sharingTime = &sharing;
    PresentController controller(env);
    ViewStateNotifier views;
    controller.connect(QStringLiteral("1"), QString(), &views);
    ASSERT_TRUE(waitFor([&] { return views.viewState() == ViewState::selectRole; }));
    int ends = 0;
    QObject::connect(&controller, &PresentController::presentEnded, [&] { ++ends; });
    // Upgrades are refused before the connections are dropped; the other way round, a quick
    // reconnect could slip in and no deadline would be reached.
    server.setRejectUpgrades(true);
    QElapsedTimer clock;
    clock.start();
    server.dropConnections();
    ASSERT_TRUE(waitFor([&] { return ends > 0; }, 15000));
    // The clock starts just before the drop. The lower bound leaves 100 ms for timer inaccuracy
    // under 10 s, and the 15 s wait above is the upper bound.
    EXPECT_GE(clock.elapsed(), 9900);
    EXPECT_EQ(views.viewState(), ViewState::idle);
    EXPECT_EQ(ends, 1);
}

} // namespace
