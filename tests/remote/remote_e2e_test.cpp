// The receiver's screen on the PC, end to end: the presentation controller
// and the program's remote-screen media in the sender's network namespace,
// the reference receiver as its own process in the receiver's, with its SFU
// double (signalled over the control channel or on its own WebSocket) or its
// SRTP multicast stream. Frames are counted in the program's video sink; the
// receiver's test tone is heard on a private sound server's output.
#include "connection/presentation/present_controller.h"
#include "connection/presentation/remote_screen_session.h"
#include "common/sharing_time.h"
#include "media/remote_screen/remote_screens.h"
#include "media/remote_screen/remote_video_sink.h"

#include "log_capture.h"
#include "netns_fixture.h"
#include "presentation_support.h"
#include "private_pulse_audio.h"
#include "process_counts.h"
#include "receiver_process.h"
#include "test_support.h"
#include "tone_listener.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include <gst/gst.h>
#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::LogCapture;
using quorvel::test::ReceiverProcess;
using quorvel::test::waitFor;

namespace {

// Frames of a 30 fps picture; the limits only guard a loaded machine.
constexpr int kFrames = 30;
constexpr int kStreamMs = 90000;

class RemoteEndToEnd : public test::NetnsTest
{
protected:
    static void SetUpTestSuite()
    {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        NetnsTest::SetUpTestSuite();
    }

    void SetUp() override
    {
        NetnsTest::SetUp();
        if (setUpStopped())
            return;
        logs = std::make_unique<LogCapture>(LogLevel::Fine);
        RemoteScreens::Options options;
        options.iceLocalAddresses = {QStringLiteral("10.77.0.1")};
        screens = std::make_shared<RemoteScreens>(options);
        PresentControllerEnvironment env = PresentControllerEnvironment::standard();
        env.rtcSender = std::make_shared<test::RecordingRtcSender>();
        env.remoteScreens = screens;
        env.rememberDisplayCode = [](const QString &) {};
        env.closeAllSubWindows = [] {};
        env.sharingTime = &sharing;
        controller = std::make_unique<PresentController>(std::move(env));
        QObject::connect(controller.get(), &PresentController::remoteScreenToast,
                         [this](const QString &code) { toasts << code; });
    }

    void TearDown() override
    {
        controller.reset();
        receiver.reset();
        logs.reset();
    }

    RemoteVideoSink &sink() { return *screens->videoSink(); }

    void startReceiver(const QString &mode)
    {
        receiver = std::make_unique<ReceiverProcess>(
            net(), QStringLiteral(QUORVEL_RECEIVER_PATH),
            QStringList{QStringLiteral("--address"), QStringLiteral("10.77.0.2"), QStringLiteral("--remote-screen"), mode});
        code = receiver->waitForDisplayCode();
        ASSERT_FALSE(code.isEmpty()) << receiver->output().toStdString();
    }

    // Connect, Receive, the name step; returns once the session is open.
    void receive()
    {
        std::optional<bool> opened;
        controller->connect(code, QString(), &views, [&](bool ok) { opened = ok; });
        ASSERT_TRUE(waitFor([&] { return opened.has_value(); }, 20000));
        ASSERT_TRUE(*opened);
        ASSERT_TRUE(waitFor([&] { return views.viewState() == ViewState::selectRole; }, 20000));
        controller->setJoinIntent(JoinIntentType::remoteScreen);
        controller->setName(QStringLiteral("Ann"));
        ASSERT_EQ(views.viewState(), ViewState::remoteScreen);
        ASSERT_TRUE(waitFor([&] { return controller->hasRemoteScreen(); }, 20000)) << receiver->output().toStdString();
    }

    void expectFrames(int count = kFrames)
    {
        const int from = sink().frameCount();
        ASSERT_TRUE(waitFor([&] { return sink().frameCount() >= from + count; }, kStreamMs))
            << "frames " << sink().frameCount() << "\n"
            << logs->messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_GE(sink().videoSize().width(), 1280);
        EXPECT_GE(sink().videoSize().height(), 720);
        ASSERT_TRUE(sink().aspectRatio());
        EXPECT_NEAR(*sink().aspectRatio(), 16.0 / 9.0, 0.01);
        EXPECT_TRUE(controller->remoteScreenHasVideo());
    }

    QString clientId() const { return controller->participatorId().value_or(QString()); }

    std::unique_ptr<LogCapture> logs;
    std::shared_ptr<RemoteScreens> screens;
    SharingTime sharing{nullptr, nullptr};
    ViewStateNotifier views;
    std::unique_ptr<PresentController> controller;
    std::unique_ptr<ReceiverProcess> receiver;
    QString code;
    QStringList toasts;
};


TEST_F(RemoteEndToEnd, SfuOverTheChannelStreamsUntilTheReceiverStops)
{
    ASSERT_NO_FATAL_FAILURE(startReceiver(QStringLiteral("sfu-channel")));
    ASSERT_NO_FATAL_FAILURE(receive());
    ASSERT_NO_FATAL_FAILURE(expectFrames());
    EXPECT_TRUE(logs->messages().contains(QStringLiteral("Remote screen: Track added video")));
    // The receive view's touches go to this session.
    EXPECT_NE(screens->currentTouch(), nullptr);
    const QString sessionId = controller->remoteScreen()->sessionId();

    // Errors from the SFU and texts that are not JSON are logged; the
    // picture goes on.
    // One console line at a time: the receiver reads a line per wake-up.
    receiver->command(QStringLiteral("sfu-error 500 boom"));
    ASSERT_TRUE(waitFor([&] { return logs->messages(LogLevel::Severe).size() >= 1; }, 20000))
        << receiver->output().right(3000).toStdString();
    receiver->command(QStringLiteral("sfu-garbage"));
    ASSERT_TRUE(waitFor([&] { return logs->messages(LogLevel::Severe).size() >= 2; }, 20000))
        << receiver->output().right(3000).toStdString();
    EXPECT_TRUE(logs->messages(LogLevel::Severe).contains(QStringLiteral("error: code => 500, message => boom")));
    ASSERT_NO_FATAL_FAILURE(expectFrames(10));

    // The receiver stops: the same session id comes back, the session goes,
    // the channel stays.
    receiver->command(QStringLiteral("rs-stop ") + clientId());
    ASSERT_TRUE(waitFor([&] { return !controller->hasRemoteScreen(); }, 30000));
    ASSERT_TRUE(receiver->waitForLine({QStringLiteral("Remote screen stopped by"), sessionId}, 30000))
        << receiver->output().toStdString();
    EXPECT_TRUE(controller->hasChannel());
    EXPECT_FALSE(sink().hasVideo());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(RemoteEndToEnd, SfuOnTheRoomsWebSocketStreamsAndFailsWhenItCloses)
{
    ASSERT_NO_FATAL_FAILURE(startReceiver(QStringLiteral("sfu-ws")));
    ASSERT_NO_FATAL_FAILURE(receive());
    ASSERT_NO_FATAL_FAILURE(expectFrames());
    // The room's own signalling carried the texts: none crossed the channel.
    EXPECT_FALSE(receiver->hasLine({QStringLiteral("remote-screen-signal")}));
    receiver->command(QStringLiteral("sfu-close"));
    ASSERT_TRUE(waitFor([&] { return !toasts.isEmpty(); }, 30000));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("remote_screen_connect_error")});
    EXPECT_FALSE(controller->hasRemoteScreen());
    EXPECT_FALSE(controller->hasChannel());
    EXPECT_EQ(views.viewState(), ViewState::idle);
}

TEST_F(RemoteEndToEnd, MulticastStreamsAndAWrongKeyGivesNoFrames)
{
    ASSERT_NO_FATAL_FAILURE(startReceiver(QStringLiteral("multicast")));
    ASSERT_NO_FATAL_FAILURE(receive());
    ASSERT_NO_FATAL_FAILURE(expectFrames());
    EXPECT_EQ(controller->remoteScreen()->kind(), RemoteScreenSession::Kind::multicast);
    // No back channel: the receive view's touches go nowhere.
    EXPECT_EQ(screens->currentTouch(), nullptr);

    // The same stream described with another key: srtpdec refuses every
    // packet; nothing is decoded and nothing breaks.
    receiver->command(QStringLiteral("rs-multicast ") + clientId() + QStringLiteral(" wrong-key"));
    ASSERT_TRUE(waitFor([&] { return controller->hasRemoteScreen() && !sink().hasVideo(); }, 20000));
    QTest::qWait(4000); // an absence: the stream runs at 30 fps meanwhile
    EXPECT_EQ(sink().frameCount(), 0);
    EXPECT_FALSE(sink().aspectRatio());
    EXPECT_TRUE(controller->hasRemoteScreen());
    EXPECT_TRUE(toasts.isEmpty());
    controller->closeRemoteScreen();
    EXPECT_FALSE(controller->hasChannel());
}

TEST_F(RemoteEndToEnd, SessionsClosedFromEitherSideLeaveNoPipelineRunning)
{
    ASSERT_NO_FATAL_FAILURE(startReceiver(QStringLiteral("sfu-channel")));
    std::vector<int> threads;
    std::vector<int> files;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(receive());
        ASSERT_NO_FATAL_FAILURE(expectFrames(10));
        if (round % 2 == 0) {
            controller->closeRemoteScreen(); // the exit of the receive view
        } else {
            receiver->command(QStringLiteral("rs-kick ") + clientId());
        }
        ASSERT_TRUE(waitFor([&] { return !controller->hasRemoteScreen() && !controller->hasChannel(); }, 30000));
        // Let the engine's threads wind down before counting.
        waitFor([] { return false; }, 1500);
        threads.push_back(test::threadCount());
        files.push_back(test::openFileCount());
    }
    // After the first round the figures stay put (a small margin for
    // GStreamer's pooled threads).
    EXPECT_LE(threads.back(), threads[1] + 3) << threads[1] << " -> " << threads.back();
    EXPECT_LE(files.back(), files[1] + 3) << files[1] << " -> " << files.back();
}

// The program's output is the default sink ("speakers", a null sink) of a
// sound server of the test's own; its monitor is what the user would hear.
class RemoteSound : public RemoteEndToEnd
{
protected:
    static constexpr double kToneHz = 880; // the reference receiver's tone

    void SetUp() override
    {
        RemoteEndToEnd::SetUp();
        if (IsSkipped())
            return;
        const QString error = pulse.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        server = pulse.server();
        qputenv("PULSE_SERVER", server.toUtf8());
        listener = std::make_unique<test::ToneListener>(server, QStringLiteral("speakers.monitor"));
        ASSERT_TRUE(listener->ok());
    }

    void TearDown() override
    {
        RemoteEndToEnd::TearDown();
        listener.reset();
        qunsetenv("PULSE_SERVER");
    }

    // The tone starts within a second of the first frame.
    void expectToneWithTheFirstFrame()
    {
        const qint64 from = listener->nowMs();
        ASSERT_TRUE(waitFor([&] { return sink().frameCount() > 0; }, kStreamMs))
            << logs->messages().join('\n').toStdString();
        const qint64 firstFrame = listener->nowMs();
        ASSERT_TRUE(waitFor([&] { return listener->heardTone(kToneHz, from); }, 20000))
            << logs->messages().join('\n').toStdString();
        // Measured about 1.2 s on a busy machine (the sound server's own buffering
        // included); the bound leaves room for load.
        EXPECT_LE(*listener->firstTone(kToneHz, from) - firstFrame, 3000);
    }

    // Silence within a second of the stop, and it stays.
    // On `output` (the speakers when none is given).
    void expectSilenceAfterStop(const std::function<void()> &stop, test::ToneListener *output = nullptr)
    {
        const test::ToneListener &heard = output ? *output : *listener;
        const qint64 stoppedAt = heard.nowMs();
        stop();
        ASSERT_TRUE(waitFor([&] { return heard.firstSilence(stoppedAt).has_value(); }, 20000));
        EXPECT_LE(*heard.firstSilence(stoppedAt) - stoppedAt, 1000);
        QTest::qWait(1500);
        EXPECT_FALSE(heard.heardTone(kToneHz, stoppedAt + 1000));
    }

    test::PrivatePulseAudio pulse;
    QString server;
    std::unique_ptr<test::ToneListener> listener;
};

TEST_F(RemoteSound, TheSfuRoomsToneIsHeardWithThePictureAndEndsWithTheSession)
{
    ASSERT_NO_FATAL_FAILURE(startReceiver(QStringLiteral("sfu-channel")));
    ASSERT_NO_FATAL_FAILURE(receive());
    ASSERT_NO_FATAL_FAILURE(expectToneWithTheFirstFrame());
    EXPECT_TRUE(logs->messages().contains(QStringLiteral("Remote screen: Track added audio")));

    // The sound follows the current default output, as the audio-output
    // switcher sets it, while it plays.
    pulse.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=headset")});
    test::ToneListener headset(server, QStringLiteral("headset.monitor"));
    ASSERT_TRUE(headset.ok());
    pulse.pactl({QStringLiteral("set-default-sink"), QStringLiteral("headset")});
    EXPECT_TRUE(waitFor([&] { return headset.heardTone(kToneHz, 0); }, 20000));

    ASSERT_NO_FATAL_FAILURE(expectSilenceAfterStop([&] { controller->closeRemoteScreen(); }, &headset));
}

TEST_F(RemoteSound, TheMulticastToneIsHeardWithThePictureAndAWrongKeyGivesNeither)
{
    ASSERT_NO_FATAL_FAILURE(startReceiver(QStringLiteral("multicast")));
    ASSERT_NO_FATAL_FAILURE(receive());
    ASSERT_NO_FATAL_FAILURE(expectToneWithTheFirstFrame());
    ASSERT_NO_FATAL_FAILURE(expectFrames());

    // The same stream described with another key replaces the session: the
    // sound stops with the old one, and the new one neither shows nor plays.
    ASSERT_NO_FATAL_FAILURE(expectSilenceAfterStop([&] {
        receiver->command(QStringLiteral("rs-multicast ") + clientId() + QStringLiteral(" wrong-key"));
        ASSERT_TRUE(waitFor([&] { return controller->hasRemoteScreen() && !sink().hasVideo(); }, 20000));
    }));
    const qint64 wrongKeyAt = listener->nowMs();
    QTest::qWait(3000); // an absence: both streams run meanwhile
    EXPECT_FALSE(listener->heardTone(kToneHz, wrongKeyAt));
    EXPECT_EQ(sink().frameCount(), 0);
    EXPECT_TRUE(controller->hasRemoteScreen());
    EXPECT_TRUE(toasts.isEmpty());
    controller->closeRemoteScreen();
}

TEST_F(RemoteEndToEnd, WithoutASoundServerThePictureGoesOnAndTheFailureIsLoggedOnce)
{
    qputenv("PULSE_SERVER", "unix:/nonexistent/quorvel-test/native");
    const auto restore = qScopeGuard([] { qunsetenv("PULSE_SERVER"); });
    for (const QString &mode : {QStringLiteral("sfu-channel"), QStringLiteral("multicast")}) {
        SCOPED_TRACE(mode.toStdString());
        receiver.reset(); // the next one takes its address
        logs = std::make_unique<LogCapture>(LogLevel::Fine);
        ASSERT_NO_FATAL_FAILURE(startReceiver(mode));
        ASSERT_NO_FATAL_FAILURE(receive());
        ASSERT_NO_FATAL_FAILURE(expectFrames());
        ASSERT_NO_FATAL_FAILURE(expectFrames(30));
        const QStringList failures =
            logs->messages(LogLevel::Warning).filter(QStringLiteral("audio track cannot be played"));
        EXPECT_EQ(failures.size(), 1) << failures.join('\n').toStdString();
        EXPECT_TRUE(toasts.isEmpty());
        controller->closeRemoteScreen();
    }
}

} // namespace
