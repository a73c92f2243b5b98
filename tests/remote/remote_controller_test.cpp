// The controller's remote-screen requests against the reference receiver on
// loopback, with fake remote-screen media: the requests and their fresh
// identifiers, the receiver's answers (accepted, rejected, kicked, stop), the
// room and multicast descriptions and what reaches the media side, the
// routing of the SFU texts, and the errors that close the reception.
#include "connection/presentation/present_controller.h"
#include "connection/presentation/remote_screen_session.h"
#include "common/sharing_time.h"

#include "presentation_support.h"
#include "receiver/control_server.h"
#include "receiver/remote_screen_scenario.h"
#include "receiver/scenarios.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::receiver;
using quorvel::test::LogCapture;
using quorvel::test::RecordingRtcSender;
using quorvel::test::waitFor;

namespace {

// Reports video until it is closed. The counter belongs to the FakeRemoteScreens that made the
// media and has to outlive it. Only the first close() counts, so the counter gives the number of
// media closed, not of calls; destruction alone does not count.
class FakeMedia : public RemoteScreenMedia
{
public:
    explicit FakeMedia(int *closes) : m_closes(closes) {}
    void close() override
    {
        if (!m_closed)
            ++*m_closes;
        m_closed = true;
    }
    bool hasVideo() const override { return !m_closed; }

private:
    int *m_closes;
    bool m_closed = false;
};

// Records what the controller asks for instead of opening real media. The flags have to be set
// before the request, since openSfu reads them as it runs. The signal pointers are kept but not
// owned.
class FakeRemoteScreens : public RemoteScreenPort
{
public:
    std::unique_ptr<RemoteScreenMedia> openSfu(const SfuRoomSpec &spec, SfuSignal *signal,
                                               RemoteScreenCallbacks cb) override
    {
        rooms.push_back(spec);
        signals.push_back(signal);
        callbacks = cb;
        if (joinWhileOpening && signal) {
            // The join goes out and its reply comes back over the channel
            // before this returns.
            signal->join(spec.roomId, QStringLiteral("uid"), SfuDescription{QStringLiteral("offer"), QStringLiteral("offer")},
                         [this](const SfuDescription &answer) { joinReply = answer; });
            // Waits inside openSfu on purpose: the reply can only arrive if the controller already
            // routes texts to this signal while it is still opening the session. Otherwise
            // joinReply is still empty when the wait ends.
            waitFor([this] { return joinReply.has_value(); }, 5000);
        }
        // The error is reported before the media is returned, so the controller must cope with a
        // failure of a session whose media it does not hold yet.
        if (failOpening && cb.onError)
            cb.onError(QStringLiteral("cannot open"));
        return std::make_unique<FakeMedia>(&closes);
    }
    std::unique_ptr<RemoteScreenMedia> startMulticast(const MulticastSpec &spec, RemoteScreenCallbacks cb) override
    {
        multicasts.push_back(spec);
        callbacks = cb;
        return std::make_unique<FakeMedia>(&closes);
    }

    std::vector<SfuRoomSpec> rooms;
    std::vector<SfuSignal *> signals;
    std::vector<MulticastSpec> multicasts;
    RemoteScreenCallbacks callbacks;
    bool joinWhileOpening = false;
    bool failOpening = false;
    std::optional<SfuDescription> joinReply;
    int closes = 0;
};

// Connects a control server on loopback to a controller with fake media and a fake sender. The
// handlers capture this, so a Rig has to stay where it was built. The mode sets up the
// remote-screen scenario, and moderator picks the presentation flow.
class Rig
{
public:
    explicit Rig(RemoteScreenMode mode = RemoteScreenMode::none, bool moderator = false)
    {
        ControlServerConfig config;
        // Port 0 lets the system pick a free port; the real one is read from the server after
        // start().
        config.port = 0;
        server = std::make_unique<ControlServer>(config);
        ScenarioConfig flow;
        flow.flow = moderator ? PresentationFlow::moderator : PresentationFlow::plain;
        scenario = std::make_unique<PresentationScenario>(*server, flow);
        RemoteScreenScenarioConfig remoteConfig;
        remoteConfig.mode = mode;
        remoteConfig.sfuDouble = false;
        remote = std::make_unique<RemoteScreenScenario>(*server, remoteConfig);
        // The SFU texts the sender sends, as the receiver gets them.
        auto earlier = std::move(server->onMessage);
        // Wraps whatever handler is in place once the scenarios are built and calls it first, so
        // the recording takes nothing away from it.
        server->onMessage = [this, earlier](const QString &clientId, const Json &message) {
            if (earlier)
                earlier(clientId, message);
            if (message.value("action", std::string()) == "remote-screen-signal")
                signalTexts << QString::fromStdString(message["data"].value("signal", std::string()));
            // Plays the SFU for a join: the answer repeats the request's id, by which the sender
            // can match a reply to its request. Other methods get no reply here.
            if (message.value("action", std::string()) == "remote-screen-signal" && answerJoins) {
                const Json text = Json::parse(message["data"].value("signal", std::string()));
                if (text.value("method", std::string()) == "join")
                    sendSignal(clientId, QString::fromStdString(
                                             Json{{"id", text["id"]}, {"result", {{"sdp", "answer"}, {"type", "answer"}}}}.dump()));
            }
        };
        // Kept as a flag because a constructor cannot use gtest's fatal assertions; the tests
        // assert it before they go on.
        started = server->start();
        PresentControllerEnvironment env = PresentControllerEnvironment::standard();
        env.rtcSender = rtc;
        env.remoteScreens = media;
        env.localAddresses = [] { return QStringList(); };
        // Whatever the display code decodes to, loopback is the one candidate offered, so the
        // tests can connect with the code "1".
        env.candidates = [](const DecodedDisplayCode &, const QStringList &) {
            return QStringList{QStringLiteral("127.0.0.1")};
        };
        env.receiverPort = server->port();
        env.rememberDisplayCode = [](const QString &) {};
        env.closeAllSubWindows = [] {};
        // The controller gets a bare pointer, so sharing has to outlive it; ~Rig resets the
        // controller first.
        env.sharingTime = &sharing;
        controller = std::make_unique<PresentController>(std::move(env));
        QObject::connect(controller.get(), &PresentController::remoteScreenToast,
                         [this](const QString &code) { toasts << code; });
    }

    ~Rig()
    {
        // The controller goes first, while the server still runs and the members its callbacks
        // write to still exist. Left to the default order, toasts, declared after the controller,
        // would be destroyed before it.
        controller.reset();
        server->stop();
    }

    QString clientId() const { return controller->participatorId().value_or(QString()); }

    // Connect, Receive, the name step: the receive page and a request.
    bool receive()
    {
        controller->connect(QStringLiteral("1"), QString(), &views);
        if (!waitFor([&] { return views.viewState() == ViewState::selectRole; }))
            return false;
        // The intent goes in before the name, because the name step completes the join, which
        // carries both.
        controller->setJoinIntent(JoinIntentType::remoteScreen);
        controller->setName(QStringLiteral("Ann"));
        // The view has to change within setName, without a wait; only the request is waited for.
        // True means that the request arrived, not that it was answered, so the tests wait for the
        // session or the toast themselves.
        return views.viewState() == ViewState::remoteScreen
            && waitFor([&] { return !remote->requestIds().isEmpty(); });
    }

    bool sendSignal(const QString &clientId, const QString &text)
    {
        // The session id comes from the scenario. The text travels as a string inside the JSON,
        // not as nested JSON.
        return server->send(clientId, QStringLiteral("remote-screen-signal"),
                            Json{{"sessionId", remote->sessionId().toStdString()}, {"signal", text.toStdString()}});
    }

    std::unique_ptr<ControlServer> server;
    std::unique_ptr<PresentationScenario> scenario;
    std::unique_ptr<RemoteScreenScenario> remote;
    bool started = false;
    bool answerJoins = false;
    QStringList signalTexts;
    std::shared_ptr<RecordingRtcSender> rtc = std::make_shared<RecordingRtcSender>();
    std::shared_ptr<FakeRemoteScreens> media = std::make_shared<FakeRemoteScreens>();
    SharingTime sharing{nullptr, nullptr};
    ViewStateNotifier views;
    std::unique_ptr<PresentController> controller;
    QStringList toasts;
};

TEST(RemoteScreenRequests, RejectedShowsTheToastAndIdleWithTheChannelOpen)
{
    Rig rig(RemoteScreenMode::reject);
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.receive());
    // The join carried the intent and the name.
    const auto delivered = rig.server->delivered(rig.clientId());
    ASSERT_GE(delivered.size(), 2u);
    EXPECT_EQ(delivered[0]["data"]["intent"], "remoteScreen");
    EXPECT_EQ(delivered[0]["data"]["name"], "Ann");
    EXPECT_EQ(delivered[1]["action"], "start-remote-screen");
    ASSERT_TRUE(waitFor([&] { return !rig.toasts.isEmpty(); }));
    EXPECT_EQ(rig.toasts, QStringList{QStringLiteral("toast_enable_remote_screen")});
    // A rejection ends only the reception: the view goes back but the channel stays, unlike the
    // failures further down, which close both.
    EXPECT_EQ(rig.views.viewState(), ViewState::idle);
    EXPECT_TRUE(rig.controller->hasChannel());
    EXPECT_FALSE(rig.controller->hasRemoteScreen());
}

TEST(RemoteScreenRequests, InvitesEachSendAFreshRequestId)
{
    Rig rig(RemoteScreenMode::none, true);
    ASSERT_TRUE(rig.started);
    rig.controller->connect(QStringLiteral("1"), QString(), &rig.views);
    ASSERT_TRUE(waitFor([&] { return rig.views.viewState() == ViewState::selectRole; }));
    // Both invites carry the same session id and go out without a wait between them, so different
    // request ids can only come from the sender making a new one for each.
    for (int i = 0; i < 2; ++i)
        rig.server->send(rig.clientId(), QStringLiteral("invite-remote-screen"), Json{{"sessionId", "invite"}});
    ASSERT_TRUE(waitFor([&] { return rig.remote->requestIds().size() == 2; }));
    EXPECT_EQ(rig.views.viewState(), ViewState::moderatorShare);
    const QStringList ids = rig.remote->requestIds();
    EXPECT_NE(ids[0], ids[1]);
    for (const QString &id : ids) {
        // A UUID without braces has 32 digits and 4 hyphens, 36 characters. The id must not be the
        // one from the invite either.
        EXPECT_EQ(id.size(), 36) << id.toStdString();
        EXPECT_NE(id, QStringLiteral("invite"));
    }
}

TEST(RemoteScreenRequests, AnSfuRoomOverTheChannelRoutesTheTextsBothWays)
{
    Rig rig(RemoteScreenMode::sfuChannel);
    ASSERT_TRUE(rig.started);
    // The join and its reply cross the channel while the session is opened:
    // the session is stored first, so the reply is not lost.
    rig.media->joinWhileOpening = true;
    // Both switches have to be on before receive(), since the room may be opened as soon as the
    // request is answered.
    rig.answerJoins = true;
    ASSERT_TRUE(rig.receive());
    ASSERT_TRUE(waitFor([&] { return rig.controller->hasRemoteScreen(); }));
    ASSERT_EQ(rig.media->rooms.size(), 1u);
    const SfuRoomSpec &room = rig.media->rooms[0];
    EXPECT_EQ(room.sessionId, rig.remote->sessionId());
    EXPECT_EQ(room.roomId, QStringLiteral("room-1"));
    EXPECT_FALSE(room.signalUrl);
    ASSERT_TRUE(rig.media->signals[0]);
    ASSERT_TRUE(rig.media->joinReply);
    EXPECT_EQ(rig.media->joinReply->sdp, QStringLiteral("answer"));
    EXPECT_EQ(rig.media->signals[0]->pendingCount(), 0);
    ASSERT_EQ(rig.signalTexts.size(), 1);
    // Compares the raw text, so the compact form with "method" as the first key is part of what is
    // checked.
    EXPECT_TRUE(rig.signalTexts[0].startsWith(QStringLiteral(R"({"method":"join")")));
    // An SFU offer reaches the signal.
    std::optional<SfuDescription> offered;
    rig.media->signals[0]->onnegotiate = [&](const SfuDescription &d) { offered = d; };
    rig.sendSignal(rig.clientId(), QStringLiteral(R"({"method":"offer","params":{"sdp":"o","type":"offer"}})"));
    ASSERT_TRUE(waitFor([&] { return offered.has_value(); }));
    EXPECT_TRUE(rig.controller->remoteScreenHasVideo());
}

TEST(RemoteScreenRequests, TheReceiversStopIsEchoedWithTheSameSessionId)
{
    Rig rig(RemoteScreenMode::sfuChannel, true);
    ASSERT_TRUE(rig.started);
    rig.controller->connect(QStringLiteral("1"), QString(), &rig.views);
    ASSERT_TRUE(waitFor([&] { return rig.views.viewState() == ViewState::selectRole; }));
    rig.server->send(rig.clientId(), QStringLiteral("invite-remote-screen"), Json::object());
    ASSERT_TRUE(waitFor([&] { return rig.controller->hasRemoteScreen(); }));
    const QString sessionId = rig.remote->sessionId();
    ASSERT_TRUE(rig.remote->stopRemoteScreen(rig.clientId()));
    ASSERT_TRUE(waitFor([&] { return !rig.remote->stopsReceived().isEmpty(); }));
    EXPECT_EQ(rig.remote->stopsReceived(), QStringList{sessionId});
    // No further wait: by the time the receiver has the echo, the controller must have closed the
    // session.
    EXPECT_FALSE(rig.controller->hasRemoteScreen());
    EXPECT_EQ(rig.media->closes, 1);
    EXPECT_EQ(rig.views.viewState(), ViewState::moderatorWait);
    EXPECT_TRUE(rig.controller->hasChannel());
}

TEST(RemoteScreenRequests, KickedClosesTheSessionAndTheChannel)
{
    Rig rig(RemoteScreenMode::sfuChannel);
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.receive());
    ASSERT_TRUE(waitFor([&] { return rig.controller->hasRemoteScreen(); }));
    // Kept from before the kick, because the last check asks the server about this id after the
    // controller's channel is gone.
    const QString id = rig.clientId();
    rig.remote->kick(id);
    ASSERT_TRUE(waitFor([&] { return !rig.controller->hasChannel(); }));
    EXPECT_FALSE(rig.controller->hasRemoteScreen());
    EXPECT_EQ(rig.media->closes, 1);
    EXPECT_EQ(rig.views.viewState(), ViewState::idle);
    EXPECT_TRUE(rig.toasts.isEmpty());
    EXPECT_TRUE(waitFor([&] { return !rig.server->isConnected(id); }));
}

TEST(RemoteScreenRequests, AReceiveJoinRefusedWith401ClosesAndThenSetsSessionFull)
{
    Rig rig(RemoteScreenMode::sfuChannel);
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.receive());
    ASSERT_TRUE(waitFor([&] { return rig.controller->hasRemoteScreen(); }));
    // Notes the view at each notice from here on. The comparison at the end then checks two
    // things: the notice came exactly once, and the view was already idle when it did.
    std::vector<ViewState> viewsAtNotice;
    QObject::connect(rig.controller.get(), &PresentController::notice,
                     [&] { viewsAtNotice.push_back(rig.views.viewState()); });
    // The refusal arrives although the session already runs, so the controller has to close what
    // it opened; code 401 also sets sessionFull.
    rig.server->send(rig.clientId(), QStringLiteral("join-display-rejected"), Json{{"reason", {{"code", 401}, {"text", "full"}}}});
    ASSERT_TRUE(waitFor([&] { return rig.controller->sessionFull(); }));
    EXPECT_FALSE(rig.controller->hasRemoteScreen());
    EXPECT_FALSE(rig.controller->hasChannel());
    // The dialog's flag comes after the receive view closed.
    EXPECT_EQ(viewsAtNotice, std::vector<ViewState>{ViewState::idle});
}

TEST(RemoteScreenRequests, FailuresShowTheErrorToastAndCloseEverything)
{
    struct Case {
        const char *name;
        Json info;
        bool failOpening;
    };
    // An http address where a WebSocket one is needed, signalling outside the channel without an
    // address, and a valid room whose media reports an error.
    const Case cases[] = {
        {"room url not ws", Json{{"sessionId", "s"}, {"ionSfuRoom", {{"url", "http://10.0.0.1/ws"}, {"roomId", "r"}}}}, false},
        {"no room url", Json{{"sessionId", "s"}, {"ionSfuRoom", {{"roomId", "r"}, {"signalOverChannel", false}}}}, false},
        {"media fails", Json{{"sessionId", "s"}, {"ionSfuRoom", {{"roomId", "r"}, {"signalOverChannel", true}}}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new Rig for each case, so toasts and closed channels do not carry over. It runs with
        // mode none, and the test sends the description itself.
        Rig rig;
        ASSERT_TRUE(rig.started);
        rig.media->failOpening = c.failOpening;
        ASSERT_TRUE(rig.receive());
        rig.server->send(rig.clientId(), QStringLiteral("remote-screen-info"), c.info);
        ASSERT_TRUE(waitFor([&] { return !rig.toasts.isEmpty(); }));
        EXPECT_EQ(rig.toasts, QStringList{QStringLiteral("remote_screen_connect_error")});
        EXPECT_FALSE(rig.controller->hasRemoteScreen());
        EXPECT_FALSE(rig.controller->hasChannel());
        EXPECT_EQ(rig.views.viewState(), ViewState::idle);
    }
}

TEST(RemoteScreenRequests, MulticastInfoReachesTheMediaWithItsKeyButNoLogLine)
{
    // The SSRC is the largest unsigned 32-bit value, which a signed 32-bit integer could not hold.
    // The key's 32 hex digits make 16 bytes and the salt's 28 make 14.
    const Json good{{"sessionId", "m1"}, {"ip", "239.255.77.1"}, {"videoPort", 5004}, {"audioPort", 5006},
                    {"ssrc", 4294967295LL}, {"keyHex", "00112233445566778899aabbccddeeff"},
                    {"saltHex", "0123456789abcdef0123456789ab"}, {"videoRoc", 3}, {"audioRoc", 0}};
    {
        Rig rig;
        ASSERT_TRUE(rig.started);
        ASSERT_TRUE(rig.receive());
        // Starts before the description is sent and takes the finest level, so a key or salt
        // written to a debug line during its handling would show up in the search below.
        LogCapture logs(LogLevel::Finest);
        rig.server->send(rig.clientId(), QStringLiteral("multicast-info"), good);
        ASSERT_TRUE(waitFor([&] { return rig.controller->hasRemoteScreen(); }));
        ASSERT_EQ(rig.media->multicasts.size(), 1u);
        const MulticastSpec &spec = rig.media->multicasts[0];
        EXPECT_EQ(spec.sessionId, QStringLiteral("m1"));
        EXPECT_EQ(spec.ip, QStringLiteral("239.255.77.1"));
        EXPECT_EQ(spec.videoPort, 5004);
        EXPECT_EQ(spec.ssrc, 4294967295u);
        EXPECT_EQ(spec.key.toHex(), QByteArray("00112233445566778899aabbccddeeff"));
        EXPECT_EQ(spec.salt.size(), 14);
        EXPECT_EQ(spec.videoRoc, 3u);
        const QString all = logs.messages().join(QLatin1Char('\n'));
        EXPECT_FALSE(all.contains(QStringLiteral("00112233445566778899aabbccddeeff")));
        EXPECT_FALSE(all.contains(QStringLiteral("0123456789abcdef0123456789ab")));
    }
    struct Bad {
        const char *name;
        const char *key;
        Json value;
    };
    // Each entry changes one field of the good description, so the refusal comes from that field.
    // The bad key keeps its 32 characters and fails only by its digits; the salt has 2 bytes
    // instead of 14; the address lies outside the multicast range; 70000 exceeds the highest port,
    // 65535; an SSRC cannot be negative.
    const Bad bad[] = {{"not hex key", "keyHex", "zz112233445566778899aabbccddeeff"},
                       {"short salt", "saltHex", "0123"},
                       {"unicast address", "ip", "10.0.0.1"},
                       {"port out of range", "videoPort", 70000},
                       {"negative ssrc", "ssrc", -1}};
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        Rig rig;
        ASSERT_TRUE(rig.started);
        ASSERT_TRUE(rig.receive());
        Json info = good;
        info[b.key] = b.value;
        rig.server->send(rig.clientId(), QStringLiteral("multicast-info"), info);
        ASSERT_TRUE(waitFor([&] { return !rig.toasts.isEmpty(); }));
        EXPECT_EQ(rig.toasts, QStringList{QStringLiteral("remote_screen_connect_error")});
        // The description has to be refused before startMulticast is called, not by the media.
        EXPECT_TRUE(rig.media->multicasts.empty());
        EXPECT_FALSE(rig.controller->hasChannel());
    }
}

TEST(RemoteScreenRequests, SignalsWithoutASessionAreDroppedAndPresentEndClosesIt)
{
    Rig rig(RemoteScreenMode::sfuChannel);
    ASSERT_TRUE(rig.started);
    // Goes through the steps of receive() by hand, because the text has to be sent between the
    // connection and the join.
    rig.controller->connect(QStringLiteral("1"), QString(), &rig.views);
    ASSERT_TRUE(waitFor([&] { return rig.views.viewState() == ViewState::selectRole; }));
    // No session yet: the text is dropped, the channel lives on.
    rig.sendSignal(rig.clientId(), QStringLiteral(R"({"method":"offer","params":{"sdp":"o","type":"offer"}})"));
    rig.controller->setJoinIntent(JoinIntentType::remoteScreen);
    rig.controller->setName(QStringLiteral("Ann"));
    ASSERT_TRUE(waitFor([&] { return rig.controller->hasRemoteScreen(); }));
    EXPECT_TRUE(rig.controller->hasChannel());
    // presentEnd has to close the session before it returns, so the checks after it do not wait.
    rig.controller->presentEnd();
    EXPECT_FALSE(rig.controller->hasRemoteScreen());
    EXPECT_EQ(rig.media->closes, 1);
}

} // namespace
