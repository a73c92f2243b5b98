// The presentation controller against the reference receiver on loopback,
// with a recording RTC sender: the flows, the views they produce, the
// rejections, the stop reasons the receiver gets, the reconnect deadline and
// the connect errors with their events.
#include "connection/presentation/present_controller.h"
#include "common/sharing_time.h"

#include "receiver/control_server.h"
#include "presentation_support.h"
#include "receiver/scenarios.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::receiver;
using quorvel::test::EventRecorder;
using quorvel::test::LogCapture;
using quorvel::test::RecordingRtcSender;
using quorvel::test::screenChoice;
using quorvel::test::waitFor;

namespace {

// Puts a controller, a receiver with a scripted scenario and a recording RTC sender together, and
// collects what the controller does in plain fields the tests compare. A test connects, waits for
// a view, acts as the user, the receiver or the RTC layer would, and then reads the views, the
// counters and what the receiver got. Calls on the controller often take effect at once, while
// anything that passes through the socket needs waitFor() or reachView(). A test that expects
// nothing to happen has to let time pass before it looks.
class Rig
{
public:
    explicit Rig(ScenarioConfig scenarioConfig = {}, ControlServerConfig serverConfig = {},
                 std::chrono::milliseconds deadline = std::chrono::milliseconds(10000))
    {
        // Set here whatever the caller's configuration says, so each rig gets a free port of its
        // own.
        serverConfig.port = 0;
        server = std::make_unique<ControlServer>(serverConfig);
        // The scenario is attached before the server starts, so it is in place for the first
        // client.
        scenario = std::make_unique<PresentationScenario>(*server, scenarioConfig);
        // Kept in a field because a fatal gtest assertion cannot be used in a constructor; the
        // test can assert it.
        started = server->start();
        rtc = std::make_shared<RecordingRtcSender>();
        PresentControllerEnvironment env = PresentControllerEnvironment::standard();
        env.rtcSender = rtc;
        env.localAddresses = [] { return QStringList(); };
        // Ignores the decoded code, so any numeric code leads to the loopback receiver.
        env.candidates = [](const DecodedDisplayCode &, const QStringList &) {
            return QStringList{QStringLiteral("127.0.0.1")};
        };
        // Read after start(), when the port chosen by the system is known.
        env.receiverPort = server->port();
        env.reconnectDeadline = deadline;
        // A fixed number in place of a random one. Its two digits let the host approval test see
        // the padding to "0042".
        env.approvalNumber = [] { return 42; };
        env.rememberDisplayCode = [this](const QString &code) { remembered << code; };
        env.closeAllSubWindows = [this] { ++subWindowCloses; };
        env.stopVirtualDisplay = [this] { ++virtualDisplayStops; };
        env.sharingTime = &sharing;
        env.tracker = &tracker;
        controller = std::make_unique<PresentController>(std::move(env));
        // Records changes only: the view at the start is not in the list, and an idle entry means
        // that the controller went back there.
        QObject::connect(&views, &ViewStateNotifier::viewStateChanged, [this] { seen.push_back(views.viewState()); });
        QObject::connect(controller.get(), &PresentController::presentEnded, [this](bool full) {
            ++ends;
            lastEndFull = full;
        });
    }

    ~Rig()
    {
        // The controller must go while all the fields still exist. Left to the order of
        // declaration, seen, results and remembered would be destroyed before it, and its
        // callbacks write to them. The server is stopped after that, so the controller does not
        // see its channel fail.
        controller.reset();
        server->stop();
    }

    void connect(const QString &code = QStringLiteral("1"), const QString &password = {})
    {
        // Appends one entry per answered attempt, so tests with two attempts see both outcomes in
        // order, and an attempt that never answers leaves no entry.
        controller->connect(code, password, &views, [this](bool opened) { results.push_back(opened); });
    }

    // Looks at the latest change, not at the whole history. A view passed through earlier does not
    // count, and neither does the starting view before any change was recorded.
    bool reachView(ViewState state, int ms = 5000)
    {
        return waitFor([&] { return !seen.empty() && seen.back() == state; }, ms);
    }

    QString clientId() const { return controller->participatorId().value_or(QString()); }

    // Connect, Share, source chosen, call set up: the sharing page.
    bool shareUntilPresenting()
    {
        connect();
        if (!reachView(ViewState::selectRole))
            return false;
        controller->joinWithGeneratedName();
        if (!reachView(ViewState::selectScreen))
            return false;
        controller->onSourceDialogClosed(screenChoice(true, false));
        // The recording sender reports the end of the call set-up on request, and the view follows
        // within the call. That is why the view is read below without waiting.
        rtc->finishCall(true);
        return views.viewState() == ViewState::presentStart;
    }

    // Actions of the sequenced messages the receiver got from the client.
    QStringList receivedActions() const
    {
        QStringList out;
        // A message without an action gives an empty string instead of throwing.
        for (const Json &m : server->delivered(clientId()))
            out << QString::fromStdString(m.value("action", std::string()));
        return out;
    }

    std::unique_ptr<ControlServer> server;
    std::unique_ptr<PresentationScenario> scenario;
    // Result of the server's start in the constructor.
    bool started = false;
    std::shared_ptr<RecordingRtcSender> rtc;
    SharingTime sharing{nullptr, nullptr};
    ViewStateNotifier views;
    EventTracker tracker{nullptr};
    std::unique_ptr<PresentController> controller;
    // Every view the controller or the test switched to, in order; comparing the whole list also
    // catches a view shown by mistake in between.
    std::vector<ViewState> seen;
    std::vector<bool> results;
    QStringList remembered;
    int subWindowCloses = 0;
    int virtualDisplayStops = 0;
    // Counts presentEnded. Most tests expect exactly 1, which catches an end reported twice when
    // two causes meet.
    int ends = 0;
    // The argument of the latest presentEnded; it says something only once ends is above 0.
    bool lastEndFull = false;
};

using Views = std::vector<ViewState>;

TEST(PresentationFlow, PlainShareFromConnectToStop)
{
    Rig rig;
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.shareUntilPresenting());
    EXPECT_EQ(rig.results, std::vector<bool>{true});
    EXPECT_EQ(rig.controller->reconnectStateValue(), ChannelReconnectState::success);
    EXPECT_EQ(rig.remembered, QStringList{QStringLiteral("1")});
    EXPECT_EQ(rig.controller->receiverName(), QStringLiteral("Quorvel Reference Receiver"));
    EXPECT_TRUE(rig.controller->isSharingTimerRunning());
    // The first digit follows the sound choice: shareUntilPresenting() asks for sound, so it is 1
    // here, and the window in the host approval test makes it 0.
    EXPECT_TRUE(rig.rtc->calls.contains(QStringLiteral("createSession 1 0")));

    // The join carries the participator id and no name; start-present the
    // receiver's sessionId.
    const QString sessionId = rig.scenario->sessionId(rig.clientId());
    const auto delivered = rig.server->delivered(rig.clientId());
    // Both messages must be there before they are indexed. Their order is part of the check: the
    // join comes before start-present, as the session id is the receiver's to give.
    ASSERT_GE(delivered.size(), 2u);
    EXPECT_EQ(delivered[0]["action"], "join-display");
    EXPECT_EQ(delivered[0]["data"]["clientId"], rig.clientId().toStdString());
    EXPECT_TRUE(delivered[0]["data"]["name"].is_null());
    EXPECT_EQ(delivered[0]["data"]["platform"], "windows");
    EXPECT_EQ(delivered[0]["data"]["intent"], "present");
    EXPECT_EQ(delivered[1]["action"], "start-present");
    EXPECT_EQ(delivered[1]["data"]["sessionId"], sessionId.toStdString());

    // Outgoing signals carry the presentation's sessionId; the receiver's
    // come back to the RTC sender.
    RtcSignal offer;
    offer.type = RtcSignalType::offer;
    offer.sdp = QStringLiteral("v=0");
    // Plays the RTC layer's part: the callback the controller installed takes a bare signal, and
    // the controller adds the session id and sends it on the channel.
    rig.rtc->callbacks.sendPresentSignal(offer);
    ASSERT_TRUE(waitFor([&] { return rig.receivedActions().contains(QStringLiteral("present-signal")); }));
    // The wait above ended when the signal arrived, so the last delivered message is that signal.
    EXPECT_EQ(rig.server->delivered(rig.clientId()).back()["data"]["sessionId"], sessionId.toStdString());
    rig.server->send(rig.clientId(), QStringLiteral("present-signal"),
                     Json{{"sessionId", sessionId.toStdString()}, {"type", "answer"}, {"sdp", "v=0"}});
    ASSERT_TRUE(waitFor([&] { return !rig.rtc->receivedSignals.empty(); }));

    rig.controller->stopByUser();
    ASSERT_TRUE(waitFor([&] { return !rig.scenario->stopReasons().empty(); }));
    // The reason arrives although the same call takes the channel down: the stop message must
    // leave before the channel closes.
    EXPECT_EQ(rig.scenario->stopReasons(), std::vector<int64_t>{401});
    EXPECT_EQ(rig.ends, 1);
    EXPECT_EQ(rig.rtc->hangUps, 1);
    // The complete path of a plain share. It ends in idle directly, with no waiting view between.
    EXPECT_EQ(rig.seen, (Views{ViewState::selectRole, ViewState::selectScreen, ViewState::presentStart,
                               ViewState::idle}));
    EXPECT_FALSE(rig.controller->hasChannel());
    EXPECT_EQ(rig.controller->reconnectStateValue(), ChannelReconnectState::idle);
    EXPECT_EQ(rig.subWindowCloses, 1);
    EXPECT_EQ(rig.controller->totalSharingTime(), QStringLiteral("00:00:00"));
    // The receiver sees the closing later than the controller does. The id is taken from the
    // server's own list, not from the controller, whose presentation has ended.
    ASSERT_TRUE(waitFor([&] { return !rig.server->isConnected(rig.server->clientIds().value(0)); }));
}

TEST(PresentationFlow, HostApprovalShowsAFourDigitCode)
{
    Rig rig(ScenarioConfig{PresentationFlow::hostApproval, std::nullopt, std::nullopt, false});
    rig.connect();
    ASSERT_TRUE(rig.reachView(ViewState::selectRole));
    EXPECT_TRUE(rig.controller->authorizationRequired());
    rig.controller->joinWithGeneratedName();
    // The view is switched by the test because no page exists here to do it.
    rig.views.toAuthorizeWait(); // what the role page does
    // The number 42 from the rig is filled up to four digits, and the same text must reach the
    // receiver.
    EXPECT_EQ(rig.controller->authorizationCode(), QStringLiteral("0042"));
    ASSERT_TRUE(waitFor([&] { return !rig.scenario->approvalCodes().isEmpty(); }));
    EXPECT_EQ(rig.scenario->approvalCodes(), QStringList{QStringLiteral("0042")});
    // Until the host approves, the sender stays in the waiting view; the approval brings the
    // source choice.
    rig.scenario->approve(rig.clientId());
    ASSERT_TRUE(rig.reachView(ViewState::selectScreen));
    // Sound is asked for along with a window, and the session is still made without it.
    rig.controller->onSourceDialogClosed(screenChoice(true, true, SourceKind::Window));
    EXPECT_TRUE(rig.rtc->calls.contains(QStringLiteral("createSession 0 0"))); // a window shares no sound
    rig.rtc->finishCall(true);
    EXPECT_EQ(rig.seen, (Views{ViewState::selectRole, ViewState::authorizeWait, ViewState::selectScreen,
                               ViewState::presentStart}));
}

TEST(PresentationFlow, ModeratorStopsAndAllowsAgainWithANewSession)
{
    Rig rig(ScenarioConfig{PresentationFlow::moderator, std::nullopt, std::nullopt, true});
    rig.connect();
    ASSERT_TRUE(rig.reachView(ViewState::selectRole));
    EXPECT_TRUE(rig.controller->moderatorMode());
    rig.views.toModeratorName(); // the role page's Share under a moderator
    // Giving the name is what joins in this mode. The join carries that name, whereas the plain
    // flow sends null.
    rig.controller->setName(QStringLiteral("Ada"));
    ASSERT_TRUE(rig.reachView(ViewState::selectScreen));
    EXPECT_EQ(rig.scenario->joinNames(), QStringList{QStringLiteral("Ada")});
    EXPECT_EQ(rig.server->delivered(rig.clientId())[0]["data"]["isConnectedViaModeratorMode"], true);
    rig.controller->onSourceDialogClosed(screenChoice(false, false));
    rig.rtc->finishCall(true);
    // Under a moderator the sharing page is a different view from the plain flow's presentStart.
    EXPECT_EQ(rig.views.viewState(), ViewState::moderatorStart);

    // The moderator's stop ends the stream but not the participation: the sender answers with 404,
    // goes back to waiting, keeps its channel, and presentEnded is not sent.
    rig.scenario->stopPresent(rig.clientId());
    ASSERT_TRUE(rig.reachView(ViewState::moderatorWait));
    ASSERT_TRUE(waitFor([&] { return !rig.scenario->stopReasons().empty(); }));
    EXPECT_EQ(rig.scenario->stopReasons(), std::vector<int64_t>{404});
    EXPECT_TRUE(rig.controller->hasChannel());
    EXPECT_EQ(rig.ends, 0);

    rig.scenario->allowAgain(rig.clientId());
    ASSERT_TRUE(rig.reachView(ViewState::selectScreen));
    const QStringList sessions = rig.scenario->sessionIds(rig.clientId());
    // Two sessions are expected by now, one from the first permission and one from the second. The
    // size is asserted before the entries are used.
    ASSERT_EQ(sessions.size(), 2);
    EXPECT_NE(sessions[0], sessions[1]);
    EXPECT_EQ(rig.controller->sessionId(), sessions[1]);
    // Collects the session id of each start-present. Comparing with the receiver's list shows that
    // the second start used the new id and that none was sent twice.
    QStringList started;
    for (const Json &m : rig.server->delivered(rig.clientId())) {
        if (m["action"] == "start-present")
            started << QString::fromStdString(m["data"]["sessionId"].get<std::string>());
    }
    EXPECT_EQ(started, sessions);

    // The user's stop under a moderator keeps the channel.
    rig.controller->onSourceDialogClosed(screenChoice(false, false));
    rig.rtc->finishCall(true);
    // The user's own stop takes the same way back to waiting here, while in the plain flow it ends
    // everything.
    rig.controller->stopByUser();
    EXPECT_EQ(rig.views.viewState(), ViewState::moderatorWait);
    EXPECT_TRUE(rig.controller->hasChannel());
    EXPECT_EQ(rig.seen, (Views{ViewState::selectRole, ViewState::moderatorName, ViewState::moderatorWait,
                               ViewState::selectScreen, ViewState::moderatorStart, ViewState::moderatorWait,
                               ViewState::selectScreen, ViewState::moderatorStart, ViewState::moderatorWait}));
}

TEST(PresentationFlow, StopReasonsReachTheReceiver)
{
    struct Row {
        const char *name;
        // Plays the event that ends the share, from the user, the RTC layer or the touch path,
        // once the source has been chosen.
        std::function<void(Rig &)> act;
        int64_t code;
        int ends;
    };
    // Each cause has its own code. A stop from the peer is the one row without presentEnded; the
    // other four end the presentation.
    const std::vector<Row> rows{
        {"user stop", [](Rig &r) { r.controller->stopByUser(); }, 401, 1},
        {"call set-up failed", [](Rig &r) { r.rtc->finishCall(false); }, 402, 1},
        {"stream interrupted", [](Rig &r) { r.rtc->callbacks.onStreamInterrupted(); }, 403, 1},
        {"stop from peer", [](Rig &r) { r.rtc->callbacks.onStopFromPeer(); }, 404, 0},
        {"touch stop", [](Rig &r) { r.rtc->callbacks.onTouchCommand(false, true); }, 405, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.connect();
        ASSERT_TRUE(rig.reachView(ViewState::selectRole));
        rig.controller->joinWithGeneratedName();
        ASSERT_TRUE(rig.reachView(ViewState::selectScreen));
        rig.controller->onSourceDialogClosed(screenChoice(false, false));
        // In the 402 row the action itself finishes the call with a failure, so the call must
        // still be open when it runs.
        if (row.code != 402)
            rig.rtc->finishCall(true);
        row.act(rig);
        ASSERT_TRUE(waitFor([&] { return !rig.scenario->stopReasons().empty(); }));
        EXPECT_EQ(rig.scenario->stopReasons(), std::vector<int64_t>{row.code});
        EXPECT_EQ(rig.ends, row.ends);
        // One copy goes over the RTC control channel besides the frame on the main channel.
        ASSERT_EQ(rig.rtc->controlMessages.size(), 1);
        EXPECT_TRUE(rig.rtc->controlMessages[0].contains(QStringLiteral("\"code\":%1").arg(row.code)));
        // The copy for "pc-dc-control" leaves before the hang-up closes that
        // channel, and carries the sequence number of the channel's frame.
        const qsizetype copySent = rig.rtc->calls.indexOf(QStringLiteral("sendControlMessage stop-present"));
        // indexOf() gives -1 when nothing is found, and -1 would pass the comparison below, so the
        // position is checked first.
        ASSERT_GE(copySent, 0);
        EXPECT_LT(copySent, rig.rtc->calls.indexOf(QStringLiteral("disableTracksAndHangUp")));
        const Json copy = Json::parse(rig.rtc->controlMessages[0].toStdString());
        // Picks the raw stop frame out of everything the receiver got. Its sequence number must
        // equal the copy's, so that a receiver getting both can tell that they are one message.
        const QStringList frames = rig.server->receivedFrames(rig.clientId())
                                       .filter(QStringLiteral("\"action\":\"stop-present\""));
        ASSERT_EQ(frames.size(), 1);
        ASSERT_TRUE(copy.contains("seq"));
        EXPECT_EQ(copy["seq"], Json::parse(frames[0].toStdString())["seq"]);
        EXPECT_FALSE(rig.controller->isSharingTimerRunning());
    }
}

TEST(PresentationFlow, NoSessionEndsLikeAFailedCallSetUp)
{
    // No encoder profile to make a session with ("--profiles" naming a file
    // that could not be loaded): the receiver hears 402 and the page goes home.
    Rig rig;
    // Makes the recording sender refuse to create a session, so the failure comes before any call
    // is set up.
    rig.rtc->sessionPossible = false;
    rig.connect();
    ASSERT_TRUE(rig.reachView(ViewState::selectRole));
    rig.controller->joinWithGeneratedName();
    ASSERT_TRUE(rig.reachView(ViewState::selectScreen));
    rig.controller->onSourceDialogClosed(screenChoice());
    ASSERT_TRUE(waitFor([&] { return !rig.scenario->stopReasons().empty(); }));
    EXPECT_EQ(rig.scenario->stopReasons(), std::vector<int64_t>{402});
    // The sender must not be started without a session; stopping is all that may follow.
    EXPECT_FALSE(rig.rtc->calls.contains(QStringLiteral("start")));
    EXPECT_EQ(rig.ends, 1);
    EXPECT_EQ(rig.views.viewState(), ViewState::idle);
}

TEST(PresentationFlow, RejectionsSetTheirFlagAndEndOnce)
{
    struct Row {
        // Chooses which request is refused: the join itself, or the start of presenting after a
        // join that went well.
        bool join;
        int code;
        bool moderator;
        bool PresentController::*flag;
        int ends;
    };
    using C = PresentController;
    // The same code means different things by request: 401 refuses a join because the session is
    // full, but a present because the screen is full. An unknown code such as 499 still ends the
    // presentation but sets no flag and raises no notice. The last row has a moderator, so the
    // refusal leaves the sender in the session with its channel open.
    const std::vector<Row> rows{
        {true, 401, false, nullptr, 1}, {true, 402, false, nullptr, 1}, {true, 403, false, nullptr, 1},
        {true, 404, false, nullptr, 1}, {true, 499, false, nullptr, 1}, {false, 401, false, nullptr, 1},
        {false, 401, true, nullptr, 0},
    };
    // Matched to the rows by index, like kindOf below, so a new row needs an entry in all three
    // lists at the same place. The fifth entry returns false because 499 has no flag.
    const std::vector<std::function<bool(const C &)>> flagOf{
        [](const C &c) { return c.sessionFull(); },         [](const C &c) { return c.moderatorExited(); },
        [](const C &c) { return c.remoteScreenBusy(); },    [](const C &c) { return c.joinedBeforeModerator(); },
        [](const C &) { return false; },                    [](const C &c) { return c.screenFull(); },
        [](const C &c) { return c.screenFull(); },
    };
    // The notice each rejection raises for the main window's dialogs.
    const QStringList kindOf{"sessionFull", "moderatorExited", "remoteScreenBusy", "moderatorOn",
                             "",            "screenFull",      "screenFull"};
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(QStringLiteral("%1 %2 moderator=%3").arg(row.join ? "join" : "present").arg(row.code).arg(row.moderator).toStdString());
        ScenarioConfig config{row.moderator ? PresentationFlow::moderator : PresentationFlow::plain, std::nullopt,
                              std::nullopt, true};
        (row.join ? config.joinRejectCode : config.presentRejectCode) = row.code;
        Rig rig(config);
        // Set up before connecting, so no notice can come too early to be counted.
        QSignalSpy notices(rig.controller.get(), &PresentController::notice);
        rig.connect();
        ASSERT_TRUE(rig.reachView(ViewState::selectRole));
        if (row.moderator)
            rig.controller->setName(QStringLiteral("Ada"));
        else
            rig.controller->joinWithGeneratedName();
        // Either sign is enough to go on: the moderator row never ends and the 499 row never sets
        // a flag.
        ASSERT_TRUE(waitFor([&] { return flagOf[i](*rig.controller) || rig.ends > 0; }));
        // Leaves time for a second notice or a second end, which the exact counts below would then
        // catch.
        QTest::qWait(50);
        EXPECT_EQ(flagOf[i](*rig.controller), row.code != 499);
        ASSERT_EQ(notices.size(), kindOf[int(i)].isEmpty() ? 0 : 1);
        if (!notices.isEmpty()) {
            EXPECT_EQ(notices[0][0].toString(), kindOf[int(i)]);
        }
        EXPECT_EQ(rig.ends, row.ends);
        // The channel survives exactly in the row that does not end.
        EXPECT_EQ(rig.controller->hasChannel(), row.ends == 0);
        if (row.ends) {
            EXPECT_EQ(rig.views.viewState(), ViewState::idle);
        }
    }
}

TEST(PresentationFlow, CancelledSourceDialogStopsWith401)
{
    // The same cancel in both modes: the receiver hears 401 each time, but under a moderator the
    // sender goes back to waiting and keeps the channel, while the plain flow goes home and closes
    // it.
    for (const bool moderator : {false, true}) {
        Rig rig(ScenarioConfig{moderator ? PresentationFlow::moderator : PresentationFlow::plain, std::nullopt,
                               std::nullopt, true});
        rig.connect();
        ASSERT_TRUE(rig.reachView(ViewState::selectRole));
        moderator ? rig.controller->setName(QStringLiteral("Ada")) : rig.controller->joinWithGeneratedName();
        ASSERT_TRUE(rig.reachView(ViewState::selectScreen));
        rig.controller->cancelSourceDialog();
        // A virtual display the dialog may have started is stopped first.
        EXPECT_EQ(rig.virtualDisplayStops, 1);
        ASSERT_TRUE(waitFor([&] { return !rig.scenario->stopReasons().empty(); }));
        EXPECT_EQ(rig.scenario->stopReasons(), std::vector<int64_t>{401});
        EXPECT_EQ(rig.views.viewState(), moderator ? ViewState::moderatorWait : ViewState::idle);
        EXPECT_EQ(rig.controller->hasChannel(), moderator);
    }
}

TEST(PresentationFlow, StopPresentOnTheChannelOutsideModeratorModeChangesNothing)
{
    Rig rig;
    ASSERT_TRUE(rig.shareUntilPresenting());
    // The message is well formed and names the current session, so it is ignored because of the
    // mode and not because of its contents.
    rig.server->send(rig.clientId(), QStringLiteral("stop-present"),
                     Json{{"sessionId", rig.controller->sessionId().toStdString()}, {"reason", Json{{"code", 401}}}});
    // Nothing is expected to happen, so there is no event to wait for; the pause gives a wrong
    // reaction time to show.
    QTest::qWait(300);
    EXPECT_TRUE(rig.scenario->stopReasons().empty());
    EXPECT_EQ(rig.views.viewState(), ViewState::presentStart);
    EXPECT_TRUE(rig.controller->isSharingTimerRunning());
}

TEST(PresentationFlow, ReceiverMessagesMissingFieldsAreDroppedWithAWarning)
{
    // Installed before the rig, so that it also hears what is logged while connecting.
    LogCapture logs;
    Rig rig;
    rig.connect();
    ASSERT_TRUE(rig.reachView(ViewState::selectRole));
    const size_t viewsBefore = rig.seen.size();
    // Three incomplete messages: a status message without its status, a permission with no fields
    // at all, and a status holding nothing but the moderator flag.
    rig.server->send(rig.clientId(), QStringLiteral("display-status"), Json{{"name", "x"}});
    rig.server->send(rig.clientId(), QStringLiteral("allow-present"), Json::object());
    rig.server->send(rig.clientId(), QStringLiteral("display-status"),
                     Json{{"name", "y"}, {"status", Json{{"moderator", true}}}});
    // One warning for each message also shows that the first bad one did not stop the handling of
    // the next two.
    ASSERT_TRUE(waitFor([&] { return logs.count(QStringLiteral("Unhandled exception")) == 3; }));
    EXPECT_EQ(rig.seen.size(), viewsBefore);
    EXPECT_FALSE(rig.receivedActions().contains(QStringLiteral("start-present")));
    // The third message did say that there is a moderator. The flag stays false, so a message with
    // missing fields is dropped whole and not applied in part.
    EXPECT_FALSE(rig.controller->moderatorMode());
    // The channel lives on.
    rig.controller->joinWithGeneratedName();
    ASSERT_TRUE(rig.reachView(ViewState::selectScreen));
}

TEST(PresentationFlow, ConnectErrorsFromReceiverBehaviours)
{
    struct Row {
        const char *name;
        // Sets up the receiver's behaviour. A row without a function means that no receiver is
        // listening at all.
        std::function<void(ControlServerConfig &)> set;
        QString password;
        ChannelConnectError error;
        QStringList events;
    };
    // Each row pairs a refusal with its error and the exact list of events. A wrong password and
    // an unknown code add an event of their own after connect_fail; a missing password does not
    // count as a wrong one.
    const std::vector<Row> rows{
        {"wrong password", [](ControlServerConfig &c) { c.password = QStringLiteral("secret"); },
         QStringLiteral("nope"), ChannelConnectError::invalidOtp,
         {QStringLiteral("connect_fail:invalidOtp"), QStringLiteral("invalid_password")}},
        {"missing password", [](ControlServerConfig &c) { c.password = QStringLiteral("secret"); }, QString(),
         ChannelConnectError::authenticationRequired, {QStringLiteral("connect_fail:authenticationRequired")}},
        {"unknown display code", [](ControlServerConfig &c) { c.displayCode = QStringLiteral("7"); }, QString(),
         ChannelConnectError::invalidDisplayCode,
         {QStringLiteral("connect_fail:invalidDisplayCode"), QStringLiteral("invalid_display_code")}},
        {"rate limit", [](ControlServerConfig &c) { c.rateLimited = true; }, QString(),
         ChannelConnectError::rateLimitExceeded, {QStringLiteral("connect_fail:rateLimitExceeded")}},
        {"refused", nullptr, QString(), ChannelConnectError::networkError,
         {QStringLiteral("connect_fail:networkError")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ControlServerConfig config;
        if (row.set)
            row.set(config);
        Rig rig({}, config);
        // The rig starts its server in the constructor, which gives the controller a real port
        // number. Stopping it afterwards leaves that port refusing.
        if (!row.set)
            rig.server->stop();
        // Installed before connecting, because the failure events come from the attempt itself.
        auto events = EventRecorder::install(rig.tracker);
        rig.connect(QStringLiteral("1"), row.password);
        ASSERT_TRUE(waitFor([&] { return !rig.results.empty(); }, 10000));
        EXPECT_EQ(rig.results, std::vector<bool>{false});
        ASSERT_TRUE(rig.controller->connectErrorValue());
        EXPECT_EQ(*rig.controller->connectErrorValue(), row.error);
        // A failed connect is also reported through presentEnded, but with false, unlike the end
        // of a presentation that had a channel.
        EXPECT_EQ(rig.ends, 1);
        EXPECT_FALSE(rig.lastEndFull);
        QStringList got;
        // Keeps the failure events and passes over the others, such as the one for the attempt
        // itself. For connect_fail the target is added, since it holds the kind of error.
        for (const auto &e : events->events) {
            if (e.name == QLatin1String("connect_fail"))
                got << e.name + QLatin1Char(':') + e.properties.value(QStringLiteral("target")).toString();
            else if (e.name == QLatin1String("invalid_password") || e.name == QLatin1String("invalid_display_code"))
                got << e.name;
        }
        EXPECT_EQ(got, row.events);
        EXPECT_TRUE(rig.seen.empty()); // the view is left as it was
    }
}

// The device list's password dialog reacts to connectFailed alone: a new
// attempt starts without the last one's error, and no page resets it.
TEST(PresentationFlow, ANewAttemptStartsWithoutTheLastConnectError)
{
    ControlServerConfig config;
    config.password = QStringLiteral("secret");
    Rig rig({}, config);
    rig.connect(QStringLiteral("1"), QStringLiteral("nope"));
    ASSERT_TRUE(waitFor([&] { return !rig.results.empty(); }));
    ASSERT_EQ(rig.controller->connectErrorValue(), ChannelConnectError::invalidOtp);
    // Made after the first failure, so that it counts only the changes of the second attempt.
    QSignalSpy changes(rig.controller.get(), &PresentController::changed);
    rig.connect(QStringLiteral("1"), QStringLiteral("secret"));
    // Read straight after connect() returns, before the event loop has run: the old error is
    // cleared at the start of the attempt and not by its success.
    EXPECT_FALSE(rig.controller->connectErrorValue().has_value());
    EXPECT_FALSE(changes.isEmpty());
    ASSERT_TRUE(rig.reachView(ViewState::selectRole));
    EXPECT_EQ(rig.results, (std::vector<bool>{false, true}));
}

TEST(PresentationFlow, EmptyOrNonNumericCodesStartNothing)
{
    LogCapture logs;
    Rig rig;
    auto events = EventRecorder::install(rig.tracker);
    // Nothing entered, a letter among digits, and a minus sign. The last one would pass as a
    // number, but the code must consist of digits only.
    for (const QString &code : {QString(), QStringLiteral("12a4"), QStringLiteral("-5")}) {
        rig.connect(code);
        EXPECT_EQ(rig.controller->connector(), nullptr);
    }
    QTest::qWait(100);
    // The caller's callback is not used for a refused code, not even with false, so a caller
    // cannot rely on hearing back. The log line is the one trace it leaves.
    EXPECT_TRUE(rig.results.empty());
    EXPECT_EQ(logs.count(QStringLiteral("Display Code must be entirely numeric")), 3);
    EXPECT_FALSE(events->names().contains(QStringLiteral("connect")));
    EXPECT_EQ(logs.count(QStringLiteral("Unhandled exception")), 0);
}

TEST(PresentationFlow, ANewConnectAbandonsTheAttemptInFlight)
{
    Rig rig;
    rig.server->setOutgoingDelay(400); // channel-connected arrives late
    rig.connect();
    // A QPointer goes to null by itself when the connector is deleted, so it is safe to hold
    // across the second connect.
    const QPointer<ChannelConnector> first = rig.controller->connector();
    ASSERT_TRUE(first);
    rig.connect();
    ASSERT_TRUE(rig.reachView(ViewState::selectRole));
    // Longer than the 400 ms delay, so the greeting for the first attempt would have arrived by
    // now.
    QTest::qWait(600);
    // One entry for two calls: the abandoned attempt does not answer its callback, neither with
    // success nor with failure.
    EXPECT_EQ(rig.results, std::vector<bool>{true});
    // Only the second attempt's client is still connected at the receiver.
    int connected = 0;
    // Goes through all the ids the server has seen. Both attempts may be listed, but only one may
    // still be connected, and it must be the controller's current one.
    for (const QString &id : rig.server->clientIds())
        connected += rig.server->isConnected(id) ? 1 : 0;
    EXPECT_EQ(connected, 1);
    EXPECT_TRUE(rig.server->isConnected(rig.clientId()));
}

TEST(PresentationFlow, ReconnectDeadlineEndsThePresentation)
{
    // The deadline is shortened to 400 ms, so the end can be seen without the program's full wait.
    Rig rig({}, {}, std::chrono::milliseconds(400));
    rig.connect();
    ASSERT_TRUE(rig.reachView(ViewState::selectRole));
    std::vector<ChannelReconnectState> states;
    // The signal is sent for other changes too, so a state is added only when it differs from the
    // last one recorded.
    QObject::connect(rig.controller.get(), &PresentController::changed,
                     [&] { if (states.empty() || states.back() != rig.controller->reconnectStateValue()) states.push_back(rig.controller->reconnectStateValue()); });
    auto events = EventRecorder::install(rig.tracker);
    // Refusing comes before dropping, so no reconnect can succeed in between and stop the
    // deadline.
    rig.server->setRejectUpgrades(true);
    rig.server->dropConnections();
    ASSERT_TRUE(waitFor([&] { return rig.ends == 1; }));
    // True here, unlike after a failed connect: an open presentation was taken down.
    EXPECT_TRUE(rig.lastEndFull);
    EXPECT_EQ(rig.views.viewState(), ViewState::idle);
    EXPECT_TRUE(events->names().contains(QStringLiteral("channel_reconnect_timeout")));
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0], ChannelReconnectState::reconnecting);
    // The fail state is looked for anywhere after the first entry, because the reset at the end
    // may add another state behind it.
    EXPECT_TRUE(std::find(states.begin(), states.end(), ChannelReconnectState::fail) != states.end());
}

TEST(PresentationFlow, NoDeadlineOnceThePeerConnectionWasConnected)
{
    Rig rig({}, {}, std::chrono::milliseconds(300));
    ASSERT_TRUE(rig.shareUntilPresenting());
    // Both are needed to play a running stream: the callback tells the controller, and the field
    // is what the recording sender says when asked.
    rig.rtc->callbacks.onPeerConnectionState(PeerConnectionState::Connected);
    rig.rtc->connected = true;
    rig.server->setRejectUpgrades(true);
    rig.server->dropConnections();
    ASSERT_TRUE(waitFor([&] { return rig.controller->reconnectStateValue() == ChannelReconnectState::reconnecting; }));
    // With the stream up, losing the channel does not start the deadline: the picture still
    // reaches the receiver without it.
    EXPECT_FALSE(rig.controller->isReconnectTimerArmed());
    // Well past the 300 ms deadline, so an armed timer would have ended the presentation by now.
    QTest::qWait(800);
    EXPECT_EQ(rig.ends, 0);
    EXPECT_EQ(rig.views.viewState(), ViewState::presentStart);
    // The channel comes back: success.
    rig.server->setRejectUpgrades(false);
    ASSERT_TRUE(waitFor([&] { return rig.controller->reconnectStateValue() == ChannelReconnectState::success; }));
}

// A receiver restarted mid-presentation takes the sender's reconnect for a new
// client: the presentation ends at once (not when its dead stream is found
// out) with the failed reconnect reported, and the next connect starts anew.
TEST(PresentationFlow, AReceiverRestartedMidPresentationEndsItAtOnce)
{
    Rig rig;
    ASSERT_TRUE(rig.shareUntilPresenting());
    rig.rtc->callbacks.onPeerConnectionState(PeerConnectionState::Connected);
    rig.rtc->connected = true;
    QSignalSpy reconnect(rig.controller.get(), &PresentController::channelReconnect);
    // Everything sent so far was acknowledged by the first receiver.
    ASSERT_TRUE(waitFor([&] {
        return rig.controller->channel() && rig.controller->channel()->sequencer().outgoing.unacknowledged.empty();
    }));

    // The port is read before the stop, because the new server has to listen where the sender will
    // reconnect.
    const quint16 port = rig.server->port();
    // The scenario was built on the old server, so it goes before that server is stopped and
    // replaced.
    rig.scenario.reset();
    rig.server->stop();
    ControlServerConfig fresh;
    fresh.port = port;
    rig.server = std::make_unique<ControlServer>(fresh);
    // Attached before start(), as in the rig's constructor, because the sender may reconnect as
    // soon as the port is open.
    rig.scenario = std::make_unique<PresentationScenario>(*rig.server, ScenarioConfig{});
    ASSERT_TRUE(rig.server->start()) << rig.server->errorString().toStdString();

    ASSERT_TRUE(waitFor([&] { return rig.ends == 1; }));
    EXPECT_TRUE(rig.lastEndFull);
    EXPECT_EQ(rig.views.viewState(), ViewState::idle);
    // The failed reconnect is reported exactly once, even though the reset that follows puts the
    // state back to idle.
    ASSERT_EQ(reconnect.count(), 1);
    EXPECT_EQ(reconnect.at(0).at(0).toString(), QStringLiteral("fail"));
    EXPECT_FALSE(rig.rtc->hasSession);
    EXPECT_FALSE(rig.controller->hasChannel());
    EXPECT_FALSE(rig.controller->isSharingTimerRunning());
    EXPECT_EQ(rig.controller->reconnectStateValue(), ChannelReconnectState::idle);

    // The next presentation, with the new receiver, runs as the first did.
    rig.rtc->connected = false;
    // The next share is judged by its own views, without those of the first.
    rig.seen.clear();
    ASSERT_TRUE(rig.shareUntilPresenting());
    EXPECT_EQ(rig.controller->reconnectStateValue(), ChannelReconnectState::success);
    // Still the one report from before: a fresh connect is not a reconnect.
    EXPECT_EQ(reconnect.count(), 1);
}

TEST(PresentationFlow, ChannelClosedByTheReceiverReportsOneCastFailure)
{
    Rig rig;
    ASSERT_TRUE(rig.shareUntilPresenting());
    auto events = EventRecorder::install(rig.tracker);
    // Two signs of the same failure, first from the RTC layer and then from the receiver closing
    // the channel. Together they must give one end, one cast_error and one hang-up.
    rig.rtc->callbacks.onPeerConnectionState(PeerConnectionState::Failed);
    rig.server->closeWith(rig.clientId(), 1, QStringLiteral("RTC connection failed"));
    ASSERT_TRUE(waitFor([&] { return rig.ends == 1; }));
    EXPECT_EQ(events->names().count(QStringLiteral("cast_error")), 1);
    EXPECT_EQ(events->names().count(QStringLiteral("cast_fail")), 0);
    EXPECT_TRUE(events->targets().contains(QStringLiteral("channel_closed:ChannelCloseCode.remoteClose")));
    EXPECT_EQ(rig.views.viewState(), ViewState::idle);
    EXPECT_EQ(rig.rtc->hangUps, 1);
}

TEST(PresentationFlow, PresentEndStillResetsWhenTheHangUpFails)
{
    LogCapture logs;
    Rig rig;
    ASSERT_TRUE(rig.shareUntilPresenting());
    // The recording sender now throws when it is closed, which happens in the middle of
    // presentEnd().
    rig.rtc->throwOnClose = true;
    rig.controller->presentEnd();
    // The exception is caught and logged, and the rest of the reset still runs: the view goes
    // home, the timer stops and the end is reported once.
    EXPECT_EQ(logs.count(QStringLiteral("SEVERE presentEnd hang-up failed")), 1);
    EXPECT_EQ(rig.views.viewState(), ViewState::idle);
    EXPECT_FALSE(rig.controller->isSharingTimerRunning());
    EXPECT_EQ(rig.ends, 1);
}

} // namespace
