// The whole presentation path in two network namespaces: the presentation
// controller with the program's RTC sender (a synthetic capture of a known
// size) in the sender's namespace, the reference receiver as its own process
// with its media answerer in the receiver's. The receiver is driven through
// its console and reports what it decoded. Last, fifty sessions one after the
// other must leave no GStreamer object, thread, open file or memory behind.
#include "base/logging.h"
#include "connection/presentation/present_controller.h"
#include "common/sharing_time.h"
#include "media/capture/test_capture_source.h"
#include "app/rtc_sender_adapter.h"
#include "media/rtc/rtc_session.h"
#include "netns_fixture.h"
#include "presentation_support.h"
#include "process_counts.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <iostream>
#include <mutex>

using namespace quorvel;
using quorvel::test::NetnsPair;
using quorvel::test::waitFor;

namespace {

const QSize kCaptureSize(1280, 720);
const DesktopSource kScreen{QStringLiteral("0"), QStringLiteral("Screen 1"), SourceKind::Screen, {}};

// The GStreamer elements and pads alive in this process, as GStreamer's own
// "leaks" tracer sees them: it follows every one from its creation and is
// asked to log those still alive; the log records are caught here rather
// than printed. The tracer must be named before GStreamer starts.
class GstLiveObjects
{
public:
    static void startGStreamer()
    {
        if (gst_is_initialized())
            return; // too late: active() stays false
        qputenv("GST_TRACERS", R"(leaks(filters="GstElement,GstPad",log-leaks-on-deinit=false))");
        gst_init(nullptr, nullptr);
        qunsetenv("GST_TRACERS"); // not for the receiver's process
        GList *tracers = gst_tracing_get_active_tracers();
        for (GList *l = tracers; l; l = l->next) {
            if (!s_tracer && g_str_equal(G_OBJECT_TYPE_NAME(l->data), "GstLeaksTracer"))
                s_tracer = GST_TRACER(gst_object_ref(l->data));
        }
        g_list_free_full(tracers, gst_object_unref);
        gst_debug_remove_log_function(gst_debug_log_default);
        gst_debug_add_log_function(&GstLiveObjects::catchOrPrint, nullptr, nullptr);
        gst_debug_set_threshold_for_name("GST_TRACER", GST_LEVEL_TRACE);
    }

    static bool active() { return s_tracer != nullptr; }

    // "<type> <description>" of each, sorted.
    static QStringList list()
    {
        std::lock_guard<std::mutex> lock(s_lock);
        s_alive.clear();
        g_signal_emit_by_name(s_tracer, "log-live-objects");
        s_alive.sort();
        return s_alive;
    }

private:
    static void catchOrPrint(GstDebugCategory *category, GstDebugLevel level, const gchar *file,
                             const gchar *function, gint line, GObject *object, GstDebugMessage *message,
                             gpointer)
    {
        if (g_strcmp0(gst_debug_category_get_name(category), "GST_TRACER") != 0) {
            gst_debug_log_default(category, level, file, function, line, object, message, nullptr);
            return;
        }
        // "object-alive, type-name=(string)GstPad, address=(gpointer)0x…,
        // description=(string)<queue0:src>, ref-count=(uint)1, trace=…"
        static const QRegularExpression alive(QStringLiteral(
            "^object-alive, type-name=\\(string\\)([^,]+), .*description=\\(string\\)(.*), ref-count="));
        const auto match = alive.match(QString::fromUtf8(gst_debug_message_get(message)));
        if (match.hasMatch()) // inside list(), on its thread, which holds the lock
            s_alive << match.captured(1) + QLatin1Char(' ') + match.captured(2);
    }

    static inline GstTracer *s_tracer = nullptr;
    static inline std::mutex s_lock;
    static inline QStringList s_alive;
};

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
        started = net.inReceiverNamespace([this] { process.start(); }) && process.waitForStarted(10000);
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
        QString codec;
        int offers = 0;
        QString channels;
    };

    // Asks for the decoded-frame figures until they satisfy the condition.
    Stats waitStats(const std::function<bool(const Stats &)> &condition, int ms)
    {
        static const QRegularExpression statsLine(QStringLiteral(
            "^media frames=(\\d+) size=(\\d+)x(\\d+) codec=(\\S+) offers=(\\d+) channels=(.*)$"));
        Stats stats;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            const qsizetype from = lines.size();
            command(QStringLiteral("media-stats"));
            if (auto line = waitLine(statsLine, 2000, from)) {
                const auto match = statsLine.match(*line);
                stats = {match.captured(1).toInt(), QSize(match.captured(2).toInt(), match.captured(3).toInt()),
                         match.captured(4), match.captured(5).toInt(), match.captured(6)};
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

class MediaEndToEnd : public test::NetnsTest
{
protected:
    static void SetUpTestSuite()
    {
        // Two malloc arenas rather than one for every thread up to eight per
        // core: the memory a session leaves behind is then the program's
        // doing, not new arenas that threads of later sessions set up.
        ::mallopt(M_ARENA_MAX, 2);
        GstLiveObjects::startGStreamer();
        NetnsTest::SetUpTestSuite();
    }

    void SetUp() override
    {
        NetnsTest::SetUp();
        if (setUpStopped())
            return;
        setRootLogLevel(LogLevel::Fine);
        sinkId = addLogSink([this](const LogRecord &record) {
            std::lock_guard<std::mutex> lock(logLock);
            logs << record.message;
        });
        events = test::EventRecorder::install(EventTracker::instance());

        sender.setIceLocalAddresses({QStringLiteral("10.77.0.1")});
        RtcSenderAdapter::Options options;
        options.sender = &sender;
        options.createCapture = [this](const DesktopSource &, const std::optional<QString> &) {
            TestCaptureSource::Options source;
            source.size = captureSize;
            source.still = captureStill;
            return std::make_shared<TestCaptureSource>(source);
        };
        PresentControllerEnvironment env = PresentControllerEnvironment::standard();
        env.rtcSender = std::make_shared<RtcSenderAdapter>(std::move(options));
        env.rememberDisplayCode = [](const QString &) {};
        env.closeAllSubWindows = [] {};
        env.sharingTime = &sharing;
        env.tracker = &EventTracker::instance();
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

    void startReceiver(const QStringList &receiverArguments = {})
    {
        receiver = std::make_unique<ReceiverProcess>(net(), receiverArguments);
        ASSERT_TRUE(receiver->started);
        const auto codeLine = receiver->waitLine(QRegularExpression(QStringLiteral("^Display code: (\\d+)$")));
        ASSERT_TRUE(codeLine);
        code = codeLine->section(QLatin1Char(' '), 2);
    }

    // A receiver, then the call: see present().
    void share(const QStringList &receiverArguments = {})
    {
        ASSERT_NO_FATAL_FAILURE(startReceiver(receiverArguments));
        ASSERT_NO_FATAL_FAILURE(present());
    }

    // Connects, joins, asks to present and shares the screen; returns once
    // the call set-up succeeded.
    void present()
    {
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

    QSize captureSize = kCaptureSize;
    bool captureStill = false;
    QString code;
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


// The reference receiver accepting one video codec only.
class MediaCodecEndToEnd : public MediaEndToEnd, public ::testing::WithParamInterface<const char *>
{
};

} // namespace

// A receiver that decodes only one of the offered codecs gets that codec:
// moving frames, then a quality change that keeps it without a new offer,
// then, in a second presentation, a still screen once a second.
TEST_P(MediaCodecEndToEnd, SendsTheOnlyCodecTheReceiverTakes)
{
    const QString codec = QString::fromLatin1(GetParam());
    captureSize = QSize(640, 360);
    ASSERT_NO_FATAL_FAILURE(share({QStringLiteral("--video-codec"), codec}));
    const QString sessionId = controller->sessionId();
    auto stats = receiver->waitStats([](const auto &s) { return s.frames >= 30; }, 30000);
    EXPECT_GE(stats.frames, 30);
    EXPECT_EQ(stats.codec, codec.toUpper());
    EXPECT_EQ(stats.size, captureSize);
    ASSERT_TRUE(sender.session());
    EXPECT_EQ(sender.session()->videoCodec(), codec.toUpper());
    EXPECT_GE(logIndex(QStringLiteral("Sending video as ") + codec.toUpper()), 0);

    receiver->command(QStringLiteral("media-quality %1 320 180 15").arg(sessionId));
    stats = receiver->waitStats([](const auto &s) { return s.size == QSize(320, 180); }, 20000);
    EXPECT_EQ(stats.size, QSize(320, 180));
    const int afterChange = stats.frames;
    stats = receiver->waitStats([&](const auto &s) { return s.frames >= afterChange + 15; }, 20000);
    EXPECT_GE(stats.frames, afterChange + 15);
    EXPECT_EQ(stats.codec, codec.toUpper());
    EXPECT_EQ(stats.offers, 1);

    controller->stopByUser();
    ASSERT_TRUE(waitFor([&] { return views.viewState() == ViewState::idle && !sender.session(); }));
    captureStill = true;
    ASSERT_NO_FATAL_FAILURE(present());
    stats = receiver->waitStats([](const auto &s) { return s.frames >= 1 && s.offers == 2; }, 30000);
    ASSERT_GE(stats.frames, 1);
    EXPECT_EQ(stats.codec, codec.toUpper());
    // The key frames asked for in the first second have passed; from then on
    // one frame a second. Counted over the receiver's own clock, so a slow
    // machine shows fewer frames, never more.
    QTest::qWait(1500);
    const int first = receiver->waitStats([](const auto &) { return true; }, 2000).frames;
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(4000);
    const int last = receiver->waitStats([](const auto &) { return true; }, 2000).frames;
    const double seconds = clock.elapsed() / 1000.0;
    EXPECT_GE(last - first, int(seconds) - 2) << seconds << " s";
    EXPECT_LE(last - first, int(seconds) + 3) << seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(Codecs, MediaCodecEndToEnd, ::testing::Values("h264", "vp8", "vp9"),
                         [](const auto &info) { return std::string(info.param); });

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
    const auto channelStop = receiver->waitLine(stop404, 10000);
    EXPECT_TRUE(channelStop);
    // Its copy on "pc-dc-control" leaves before the hang-up, with the same
    // sequence number.
    const auto dataChannelStop = receiver->waitLine(
        QRegularExpression(QStringLiteral("^media control .*\"action\":\"stop-present\".*\"code\":404")), 10000);
    ASSERT_TRUE(dataChannelStop) << receiver->lines.join(QLatin1Char('\n')).toStdString();
    const QRegularExpression seq(QStringLiteral("\"seq\":(\\d+)"));
    ASSERT_TRUE(channelStop && seq.match(*channelStop).hasMatch());
    EXPECT_EQ(seq.match(*dataChannelStop).captured(1), seq.match(*channelStop).captured(1));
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

// connect, present, stop, again and again against one receiver, as a person
// who shares many times a day: every session's GStreamer elements and pads go
// with it, and threads, open files and resident memory level off.
TEST_F(MediaEndToEnd, ConnectPresentStopCyclesLeaveNothingBehind)
{
    ASSERT_TRUE(GstLiveObjects::active()) << "GStreamer was started before the leaks tracer was named";
    captureSize = QSize(320, 180);
    ASSERT_NO_FATAL_FAILURE(startReceiver());
    const QStringList before = GstLiveObjects::list();

    constexpr int kCycles = 50;
    std::vector<qint64> resident;
    int threadsAfterWarmUp = 0, filesAfterWarmUp = 0;
    QElapsedTimer clock;
    clock.start();
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE(testing::Message() << "cycle " << cycle);
        ASSERT_NO_FATAL_FAILURE(present());
        const auto stats = receiver->waitStats([](const auto &s) { return s.frames >= 3; }, 30000);
        ASSERT_GE(stats.frames, 3);
        if (cycle == 0) { // what is counted is there while it runs
            const QStringList running = GstLiveObjects::list();
            EXPECT_FALSE(running.filter(QRegularExpression(QStringLiteral("^GstWebRTCBin "))).isEmpty());
        }
        controller->stopByUser();
        ASSERT_TRUE(waitFor([&] { return views.viewState() == ViewState::idle && !sender.session(); }));
        // The session's last references go on the engine's threads: wait for
        // them, then nothing of it may be left.
        QStringList alive;
        waitFor(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                alive = GstLiveObjects::list();
                return alive == before;
            },
            10000);
        const QSet<QString> beforeSet(before.cbegin(), before.cend());
        QStringList left;
        for (const QString &object : alive) {
            if (!beforeSet.contains(object))
                left << object;
        }
        ASSERT_TRUE(alive == before) << "left behind: " << left.join(QStringLiteral(", ")).toStdString();
        // What the test itself keeps of a cycle (log lines, the receiver's
        // output, events) goes, so that only the program's memory is weighed.
        {
            std::lock_guard<std::mutex> lock(logLock);
            logs.clear();
        }
        receiver->lines.clear();
        events->events.clear();
        ::malloc_trim(0);
        resident.push_back(test::residentBytes());
        if (cycle == 9) {
            threadsAfterWarmUp = test::threadCount();
            filesAfterWarmUp = test::openFileCount();
        }
    }
    const qint64 elapsedMs = clock.elapsed();
    EXPECT_EQ(hangUps, kCycles);
    EXPECT_EQ(presentEnds, kCycles);
    // Thread pools may keep an idle worker or two.
    EXPECT_LE(test::threadCount(), threadsAfterWarmUp + 2);
    EXPECT_LE(test::openFileCount(), filesAfterWarmUp + 2);

    // Resident memory levels off after a warm-up: over the last 25 cycles it
    // grows by no more than a fixed allowance (the mean of cycles 45-49 against
    // that of cycles 20-24, so that one cycle's noise does not count). A
    // session left behind whole takes some 600 KiB even at this small picture
    // size (15 MiB over those 25 cycles); without a leak the level rises by
    // well under 1 MiB. The allowance is in bytes, not time: a slow or loaded
    // machine changes nothing.
    auto meanOf = [&](int from, int to) {
        qint64 sum = 0;
        for (int i = from; i < to; ++i)
            sum += resident[i];
        return sum / (to - from);
    };
    const qint64 early = meanOf(20, 25);
    const qint64 late = meanOf(45, 50);
    constexpr qint64 kAllowance = 6 * 1024 * 1024;
    std::cerr << kCycles << " cycles in " << elapsedMs / 1000.0 << " s; resident MiB by cycle:";
    for (qint64 bytes : resident)
        std::cerr << ' ' << bytes / (1024 * 1024);
    std::cerr << "\nmean of cycles 20-24 " << early / 1024 << " KiB, of 45-49 " << late / 1024
              << " KiB: " << (late - early) / 25 / 1024 << " KiB a cycle\n";
    EXPECT_LE(late, early + kAllowance);
}
