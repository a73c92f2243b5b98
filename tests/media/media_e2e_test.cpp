// The whole presentation path in two network namespaces: the presentation
// controller with the program's RTC sender (a synthetic capture of a known
// size) in the sender's namespace, the reference receiver as its own process
// with its media answerer in the receiver's. The receiver is driven through
// its console and reports what it decoded.
#include "app/logging.h"
#include "connection/presentation/present_controller.h"
#include "connection/presentation/sharing_time.h"
#include "media/capture/test_capture_source.h"
#include "media/rtc/rtc_sender_adapter.h"
#include "media/rtc/rtc_session.h"
#include "netns_fixture.h"
#include "presentation_support.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

using namespace quorvel;
using quorvel::test::NetnsPair;
using quorvel::test::waitFor;

namespace {

const QSize kCaptureSize(1280, 720);
const DesktopSource kScreen{QStringLiteral("0"), QStringLiteral("Screen 1"), SourceKind::Screen, {}};

// The receiver process and the lines it prints.
class ReceiverProcess
{
public:
    explicit ReceiverProcess(NetnsPair &net, const QStringList &extraArguments)
    {
        process.setProgram(QStringLiteral(QUORVEL_RECEIVER_PATH));
        process.setArguments(QStringList{QStringLiteral("--address"), QStringLiteral("10.77.0.2"),
                                         QStringLiteral("--media")} +
                             extraArguments);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            while (process.canReadLine())
                lines << QString::fromUtf8(process.readLine()).trimmed();
        });
        // A process belongs to the namespace of the thread that forks it.
        started = net.enter(NetnsPair::rx);
        process.start();
        started = net.enter(NetnsPair::tx) && started && process.waitForStarted(10000);
    }

    ~ReceiverProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    void command(const QString &line) { process.write((line + QLatin1Char('\n')).toUtf8()); }

    // The first line that matches, waiting for it.
    std::optional<QString> waitLine(const QRegularExpression &pattern, int ms = 15000, qsizetype from = 0)
    {
        std::optional<QString> found;
        waitFor(
            [&] {
                for (qsizetype i = from; i < lines.size(); ++i) {
                    if (pattern.match(lines[i]).hasMatch()) {
                        found = lines[i];
                        return true;
                    }
                }
                return false;
            },
            ms);
        return found;
    }

    qsizetype indexOf(const QRegularExpression &pattern) const
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (pattern.match(lines[i]).hasMatch())
                return i;
        }
        return -1;
    }

    struct Stats {
        int frames = 0;
        QSize size;
        int offers = 0;
        QString channels;
    };

    // Asks for the decoded-frame figures until they satisfy the condition.
    Stats waitStats(const std::function<bool(const Stats &)> &condition, int ms)
    {
        static const QRegularExpression statsLine(
            QStringLiteral("^media frames=(\\d+) size=(\\d+)x(\\d+) offers=(\\d+) channels=(.*)$"));
        Stats stats;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            const qsizetype from = lines.size();
            command(QStringLiteral("media-stats"));
            if (auto line = waitLine(statsLine, 2000, from)) {
                const auto match = statsLine.match(*line);
                stats = {match.captured(1).toInt(), QSize(match.captured(2).toInt(), match.captured(3).toInt()),
                         match.captured(4).toInt(), match.captured(5)};
                if (condition(stats))
                    return stats;
            }
            QTest::qWait(250);
        }
        return stats;
    }

    QProcess process;
    QStringList lines;
    bool started = false;
};

class MediaEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        net = new NetnsPair();
        // Before any engine thread exists: every thread made from here on is
        // in the sender's namespace.
        if (net->skipReason().isEmpty())
            net->enter(NetnsPair::tx);
    }

    static void TearDownTestSuite()
    {
        delete net;
        net = nullptr;
    }

    void SetUp() override
    {
        if (!net->skipReason().isEmpty())
            GTEST_SKIP() << net->skipReason().toStdString();
        setRootLogLevel(LogLevel::Fine);
        sinkId = addLogSink([this](const LogRecord &record) {
            std::lock_guard<std::mutex> lock(logLock);
            logs << record.message;
        });
        events = test::EventRecorder::install();

        sender.setIceLocalAddresses({QStringLiteral("10.77.0.1")});
        RtcSenderAdapter::Options options;
        options.sender = &sender;
        options.createCapture = [](const DesktopSource &, const std::optional<QString> &) {
            TestCaptureSource::Options source;
            source.size = kCaptureSize;
            return std::make_shared<TestCaptureSource>(source);
        };
        PresentControllerEnvironment env = PresentControllerEnvironment::standard();
        env.rtcSender = std::make_shared<RtcSenderAdapter>(std::move(options));
        env.rememberDisplayCode = [](const QString &) {};
        env.closeAllSubWindows = [] {};
        env.sharingTime = &sharing;
        controller = std::make_unique<PresentController>(std::move(env));
        QObject::connect(controller.get(), &PresentController::presentEnded, [this] { ++presentEnds; });
    }

    void TearDown() override
    {
        controller.reset();
        sender.close();
        receiver.reset();
        removeLogSink(sinkId);
    }

    // Connects, joins, asks to present and shares the screen; returns once
    // the call set-up succeeded.
    void share(const QStringList &receiverArguments = {})
    {
        receiver = std::make_unique<ReceiverProcess>(*net, receiverArguments);
        ASSERT_TRUE(receiver->started);
        const auto codeLine = receiver->waitLine(QRegularExpression(QStringLiteral("^Display code: (\\d+)$")));
        ASSERT_TRUE(codeLine);
        const QString code = codeLine->section(QLatin1Char(' '), 2);

        std::optional<bool> opened;
        controller->connect(code, QString(), &views, [&](bool ok) { opened = ok; });
        ASSERT_TRUE(waitFor([&] { return opened.has_value(); }, 15000));
        ASSERT_TRUE(*opened);
        ASSERT_TRUE(waitFor([&] { return views.viewState() == ViewState::selectRole; }, 10000));
        controller->joinWithGeneratedName();
        ASSERT_TRUE(waitFor([&] { return views.viewState() == ViewState::selectScreen; }, 10000));

        controller->chooseSource(ScreenSourceChoice{kScreen, false, false});
        ASSERT_TRUE(sender.session());
        QObject::connect(sender.session(), &RtcSession::hungUp, [this] { ++hangUps; });
        ASSERT_TRUE(waitFor([&] { return views.viewState() == ViewState::presentStart; }, 15000));
    }

    int logIndex(const QString &prefix, int from = 0)
    {
        std::lock_guard<std::mutex> lock(logLock);
        for (int i = from; i < logs.size(); ++i) {
            if (logs[i].startsWith(prefix))
                return i;
        }
        return -1;
    }

    int logCount(const QString &prefix)
    {
        std::lock_guard<std::mutex> lock(logLock);
        return int(std::count_if(logs.cbegin(), logs.cend(), [&](const QString &l) { return l.startsWith(prefix); }));
    }

    static NetnsPair *net;
    RtcSender sender;
    SharingTime sharing{nullptr, nullptr};
    ViewStateNotifier views;
    std::unique_ptr<PresentController> controller;
    std::unique_ptr<ReceiverProcess> receiver;
    std::shared_ptr<test::EventRecorder> events;
    int hangUps = 0;
    int presentEnds = 0;
    std::mutex logLock;
    QStringList logs;
    int sinkId = -1;
};

NetnsPair *MediaEndToEnd::net = nullptr;

} // namespace

TEST_F(MediaEndToEnd, StreamsAndFollowsTheReceiverUntilItStops)
{
    // The receiver's answer leaves after its first candidate.
    ASSERT_NO_FATAL_FAILURE(share({QStringLiteral("--answer-after-candidate")}));
    const QString sessionId = controller->sessionId();

    // Decoded at the capture's size, both data channels open.
    auto stats = receiver->waitStats(
        [](const auto &s) {
            const QStringList open = s.channels.split(QLatin1Char(','));
            return s.frames >= 60 && open.contains(QStringLiteral("pc-dc")) &&
                open.contains(QStringLiteral("pc-dc-control"));
        },
        30000);
    EXPECT_GE(stats.frames, 60);
    EXPECT_EQ(stats.size, kCaptureSize);
    EXPECT_EQ(stats.offers, 1);

    // Candidates that came before the answer waited for it.
    const qsizetype firstCandidate = receiver->indexOf(QRegularExpression(QStringLiteral("^>> .*\"type\":\"candidate\"")));
    const qsizetype answer = receiver->indexOf(QRegularExpression(QStringLiteral("^>> .*\"type\":\"answer\"")));
    ASSERT_GE(firstCandidate, 0);
    ASSERT_GT(answer, firstCandidate);
    const int remoteSet = logIndex(QStringLiteral("Remote description set"));
    ASSERT_GE(remoteSet, 0);
    EXPECT_GT(logIndex(QStringLiteral("Adding remote candidate")), remoteSet);

    // A quality change reaches the capture without a new offer.
    receiver->command(QStringLiteral("media-quality %1 640 360 15").arg(sessionId));
    stats = receiver->waitStats([](const auto &s) { return s.size == QSize(640, 360); }, 20000);
    EXPECT_EQ(stats.size, QSize(640, 360));
    EXPECT_EQ(stats.offers, 1);
    ASSERT_TRUE(sender.session());
    EXPECT_EQ(sender.session()->sentSize(), QSize(640, 360));
    EXPECT_EQ(sender.session()->frameRate(), 15.0);

    // Pause and resume reach the receiver on the data channel; the control
    // bar's rectangles stay on this side.
    controller->pausePresent(QRect(10, 10, 40, 40), QRect(60, 10, 40, 40));
    const QString pauseLine = QStringLiteral("media control {\"action\":\"pause-present\",\"data\":{\"sessionId\":\"%1\"}}").arg(sessionId);
    EXPECT_TRUE(receiver->waitLine(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(pauseLine) + QLatin1Char('$'))));
    EXPECT_TRUE(sender.session()->paused());
    controller->resumePresent();
    EXPECT_TRUE(receiver->waitLine(QRegularExpression(QStringLiteral("^media control .*\"action\":\"resume-present\""))));
    EXPECT_FALSE(sender.session()->paused());

    // The receiver's stop on the data channel: one hang-up, the stop goes
    // back with reason 404, and the view stays.
    receiver->command(QStringLiteral("media-stop %1 401").arg(sessionId));
    const QRegularExpression stop404(QStringLiteral("^<< .*\"action\":\"stop-present\".*\"code\":404"));
    EXPECT_TRUE(receiver->waitLine(stop404, 10000));
    QTest::qWait(500);
    EXPECT_EQ(hangUps, 1);
    EXPECT_EQ(views.viewState(), ViewState::presentStart);
    const auto stops = receiver->lines.filter(QRegularExpression(QStringLiteral("^<< .*\"action\":\"stop-present\"")));
    EXPECT_EQ(stops.size(), 1) << stops.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(presentEnds, 0);
}

TEST_F(MediaEndToEnd, AKilledReceiverEndsInOneHangUpAndTheInterruptedPath)
{
    // Short liveness thresholds, and a control channel that stays patient, so
    // the media side notices first.
    sender.setLivenessThresholds({1500, 3500, 250});
    ASSERT_NO_FATAL_FAILURE(share({QStringLiteral("--heartbeat-interval"), QStringLiteral("30000"),
                                   QStringLiteral("--heartbeat-timeout"), QStringLiteral("60000")}));
    const auto stats = receiver->waitStats([](const auto &s) { return s.frames >= 10; }, 30000);
    ASSERT_GE(stats.frames, 10);

    receiver->process.kill();
    ASSERT_TRUE(receiver->process.waitForFinished(5000));
    ASSERT_TRUE(waitFor([&] { return presentEnds > 0; }, 20000));
    QTest::qWait(1500);
    EXPECT_EQ(hangUps, 1);
    EXPECT_EQ(presentEnds, 1);
    EXPECT_EQ(views.viewState(), ViewState::idle);
    EXPECT_GE(logIndex(QStringLiteral("Peer connection state: RTCPeerConnectionStateFailed")), 0);
    EXPECT_TRUE(events->names().contains(QStringLiteral("cast_fail"))) << events->names().join(' ').toStdString();
    EXPECT_EQ(sender.session(), nullptr);
}
