// The sender session against the reference receiver's answerer, in one
// process over loopback: negotiation through a small signalling bridge, ICE,
// DTLS, decoded H.264, both data channels, quality changes, stops and a
// receiver that vanishes.
#include "app/pc_state/wakelock_keep_awake.h"
#include "base/event_tracking.h"
#include "base/logging.h"
#include "base/malloc_arenas.h"
#include "media/capture/capture_limits.h"
#include "log_capture.h"
#include "pc_state_fakes.h"
#include "loopback_network.h"
#include "media/capture/capture_source.h"
#include "media/capture/test_capture_source.h"
#include "receiver/media/media_answerer.h"
#include "media/rtc/rtc_sender.h"
#include "process_counts.h"
#include "test_support.h"

#include <QMap>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <gst/gst.h>

#include <nlohmann/json.hpp>

using namespace quorvel;
using quorvel::receiver::MediaAnswerer;
using Json = nlohmann::ordered_json;

namespace {

const QString kSessionId = QStringLiteral("session-1");

// As the program's main() does, before any thread exists: glibc fixes its
// arena limit when the first extra arena is made, so a later call is too late.
const bool arenasBounded = boundMallocArenas();

// The diagnostic events the session sends, as "name target".
struct DiagnosticEvents : TelemetryClient {
    QStringList seen;
    void trackEvent(const QString &name, const EventProperties &properties, const QDateTime &) override
    {
        seen << name + QLatin1Char(' ') + properties.value(QStringLiteral("target")).toString();
    }
};

// The program's keep-awake service over a fake of the platform's switch.
struct KeepAwake {
    std::shared_ptr<QStringList> switches = std::make_shared<QStringList>();
    test::FakeDisplayInhibitor *inhibitor = nullptr;
    std::shared_ptr<KeepAwakeHook> hook;
    KeepAwake()
    {
        auto fake = std::make_unique<test::FakeDisplayInhibitor>(switches);
        inhibitor = fake.get();
        hook = std::make_shared<WakelockKeepAwake>(std::make_shared<WakelockService>(std::move(fake)));
    }
};

Json toJson(const RtcSignal &signal)
{
    Json data{{"sessionId", kSessionId.toStdString()}};
    data["type"] = signal.type == RtcSignalType::offer ? "offer"
        : signal.type == RtcSignalType::answer         ? "answer"
                                                       : "candidate";
    data["sdp"] = signal.sdp.isEmpty() ? Json(nullptr) : Json(signal.sdp.toStdString());
    data["candidate"] = signal.candidate.isEmpty() ? Json(nullptr) : Json(signal.candidate.toStdString());
    data["sdpMid"] = signal.sdpMid ? Json(signal.sdpMid->toStdString()) : Json(nullptr);
    data["sdpMLineIndex"] = signal.sdpMLineIndex ? Json(*signal.sdpMLineIndex) : Json(nullptr);
    return data;
}

RtcSignal fromJson(const Json &data)
{
    RtcSignal signal;
    const std::string type = data.value("type", std::string());
    signal.type = type == "answer" ? RtcSignalType::answer
        : type == "offer"          ? RtcSignalType::offer
                                   : RtcSignalType::candidate;
    if (data.contains("sdp") && data["sdp"].is_string())
        signal.sdp = QString::fromStdString(data["sdp"].get<std::string>());
    if (data.contains("candidate") && data["candidate"].is_string())
        signal.candidate = QString::fromStdString(data["candidate"].get<std::string>());
    if (data.contains("sdpMLineIndex") && data["sdpMLineIndex"].is_number_integer())
        signal.sdpMLineIndex = data["sdpMLineIndex"].get<int>();
    return signal;
}

// The test source, counting the frames it makes.
class CountingSource : public TestCaptureSource
{
public:
    using TestCaptureSource::TestCaptureSource;
    std::shared_ptr<std::atomic<int>> frames = std::make_shared<std::atomic<int>>(0);

    GstElement *createVideoSource(QString *error) override
    {
        GstElement *bin = TestCaptureSource::createVideoSource(error);
        if (GstPad *pad = bin ? gst_element_get_static_pad(bin, "src") : nullptr) {
            gst_pad_add_probe(
                pad, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad *, GstPadProbeInfo *, gpointer data) {
                    ++*static_cast<std::shared_ptr<std::atomic<int>> *>(data)->get();
                    return GST_PAD_PROBE_OK;
                },
                new std::shared_ptr<std::atomic<int>>(frames),
                [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<int>> *>(data); });
            gst_object_unref(pad);
        }
        return bin;
    }
};

class RtcSessionLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::cerr << "network: " << test::isolationNote().toStdString() << "\n";
        setRootLogLevel(LogLevel::Fine);
        sinkId = addLogSink([this](const LogRecord &record) {
            std::lock_guard<std::mutex> lock(logLock);
            logs << record.message;
            if (record.level >= LogLevel::Severe)
                severe << record.message + QStringLiteral(" | ") + record.error;
        });
        sender.setIceLocalAddresses({QStringLiteral("127.0.0.1")});
        keepAwake = std::make_unique<KeepAwake>();
        sender.setKeepAwakeHook(keepAwake->hook);
        tracker.setTelemetryClient(diagnostics);
        sender.setEventTracker(&tracker);
        sender.setIceServers(QList<RtcIceServer>{});
        resetAnswerer();
        profiles.profiles = builtInEncoderProfiles();
        profiles.selectedName = kDefaultProfileName;
    }

    // A fresh receiver whose signals travel through the bridge.
    // videoCodec: the only video codec it accepts ("VP8"...), or any.
    void resetAnswerer(const QString &videoCodec = {})
    {
        answerer = std::make_unique<MediaAnswerer>(
            MediaAnswerer::Options{{QStringLiteral("127.0.0.1")}, false, videoCodec});
        answerer->sendPresentSignal = [this](const Json &data) {
            // Through "the network": a serialised round trip, delivered later.
            const Json copy = Json::parse(data.dump());
            if (holdAnswerUntilCandidates && copy["type"] == "answer") {
                heldAnswer = copy;
                return;
            }
            QTimer::singleShot(0, &sender, [this, copy] {
                if (copy["type"] == "candidate")
                    ++candidatesToSender;
                sender.onSignal(fromJson(copy));
                if (heldAnswer && candidatesToSender >= 1) {
                    answerDeliveredAfterCandidates = true;
                    sender.onSignal(fromJson(*std::exchange(heldAnswer, std::nullopt)));
                }
            });
        };
    }

    void TearDown() override
    {
        sender.close();
        if (answerer)
            answerer->stop();
        removeLogSink(sinkId);
    }

    RtcSessionCallbacks callbacks()
    {
        RtcSessionCallbacks c;
        c.sendPresentSignal = [this](const RtcSignal &signal) {
            if (signal.type == RtcSignalType::offer) {
                ++offersSent;
                lastOffer = signal.sdp;
            }
            const Json data = Json::parse(toJson(signal).dump());
            QTimer::singleShot(0, answerer.get(), [this, data] { answerer->handlePresentSignal(data); });
        };
        c.onPeerConnectionState = [this](PeerConnectionState state) { states << state; };
        c.onStopFromPeer = [this] { ++stopsFromPeer; };
        c.onStreamInterrupted = [this] {
            ++interruptions;
            // What the controller does: stop (hang-up) and end the presentation.
            sender.disableTracksAndHangUp();
            sender.close();
        };
        return c;
    }

    void startPresenting(QSize size = QSize(1920, 1080), bool sound = false, bool still = false)
    {
        ASSERT_TRUE(sender.createSession(sound, false, profiles, callbacks()));
        session = sender.session();
        QObject::connect(session, &RtcSession::hungUp, [this] { ++hangUps; });
        TestCaptureSource::Options options;
        options.size = size;
        options.audio = sound;
        options.still = still;
        source = std::make_shared<CountingSource>(options);
        sender.start(source, [this](bool ok) { startResult = ok; });
    }

    bool waitConnected(int ms = 20000)
    {
        return test::waitFor([this] { return states.contains(PeerConnectionState::Connected); }, ms);
    }

    // The codec names of the offer's video section in payload order, leaving
    // out retransmission.
    QStringList offeredVideoCodecs() const
    {
        QStringList payloads, names;
        QMap<QString, QString> codecOf;
        bool video = false;
        for (const QString &line : lastOffer.split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QLatin1String("m=")))
                video = line.startsWith(QLatin1String("m=video"));
            if (video && line.startsWith(QLatin1String("m=")))
                payloads = line.section(QLatin1Char(' '), 3).split(QLatin1Char(' '));
            if (video && line.startsWith(QLatin1String("a=rtpmap:")))
                codecOf[line.mid(9).section(QLatin1Char(' '), 0, 0)] =
                    line.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 0);
        }
        for (const QString &payload : payloads) {
            if (codecOf.value(payload) != QLatin1String("rtx"))
                names << codecOf.value(payload, QStringLiteral("?") + payload);
        }
        return names;
    }

    int indexOfLog(const QString &text)
    {
        std::lock_guard<std::mutex> lock(logLock);
        for (int i = 0; i < logs.size(); ++i) {
            if (logs[i].startsWith(text))
                return i;
        }
        return -1;
    }

    std::shared_ptr<DiagnosticEvents> diagnostics = std::make_shared<DiagnosticEvents>();
    EventTracker tracker{std::make_shared<StandInAnalyticsClient>()};
    RtcSender sender;
    std::unique_ptr<MediaAnswerer> answerer;
    std::unique_ptr<KeepAwake> keepAwake;
    EncoderProfiles profiles;
    QPointer<RtcSession> session;
    std::shared_ptr<CountingSource> source;
    std::optional<bool> startResult;
    QList<PeerConnectionState> states;
    int offersSent = 0, stopsFromPeer = 0, interruptions = 0, hangUps = 0, candidatesToSender = 0;
    bool holdAnswerUntilCandidates = false, answerDeliveredAfterCandidates = false;
    std::optional<Json> heldAnswer;
    QString lastOffer;
    std::mutex logLock;
    QStringList logs, severe;
    int sinkId = -1;
};

} // namespace

TEST_F(RtcSessionLoopback, StreamsDecodedVideoAndOpensBothChannels)
{
    startPresenting();
    ASSERT_TRUE(test::waitFor([this] { return startResult.has_value(); }, 10000));
    EXPECT_TRUE(*startResult);
    ASSERT_TRUE(waitConnected()) << severe.join('\n').toStdString();
    ASSERT_TRUE(test::waitFor([this] { return answerer->framesDecoded() >= 60; }, 20000))
        << answerer->framesDecoded() << " frames";
    EXPECT_EQ(answerer->frameSize(), QSize(1920, 1080));
    ASSERT_TRUE(test::waitFor([this] { return answerer->openChannels().size() == 2; }, 10000));
    EXPECT_TRUE(answerer->openChannels().contains("pc-dc"));
    EXPECT_TRUE(answerer->openChannels().contains("pc-dc-control"));
    EXPECT_TRUE(test::waitFor([this] { return session->controlChannelState() == "RTCDataChannelOpen"; }));
    EXPECT_EQ(offersSent, 1);
    EXPECT_TRUE(sender.wasConnected());
    EXPECT_EQ(*keepAwake->switches, QStringList{"on"});
    EXPECT_TRUE(keepAwake->inhibitor->inhibited);
    EXPECT_EQ(session->encoderBitrateKbps(), 5000);
    EXPECT_GE(indexOfLog("updateEncodingParameters result: {true}"), 0);

    // The video track carries the content hint "detail": the encoder's
    // still-image tuning beside zero latency.
    const QString hintLine = QStringLiteral("Applied content hint \"details\" to video track");
    EXPECT_GT(indexOfLog(hintLine), indexOfLog("Adding track: video"));
    const int tune = indexOfLog("Content hint detail: x264 tune ");
    ASSERT_GE(tune, 0);
    {
        std::lock_guard<std::mutex> lock(logLock);
        EXPECT_EQ(logs.count(hintLine), 1);
        EXPECT_TRUE(logs[tune].contains("stillimage") && logs[tune].contains("zerolatency"))
            << logs[tune].toStdString();
    }

    // The states of the peer connection and of both data channels go out as
    // diagnostic events.
    const QStringList events{"pc_state RTCPeerConnectionStateConnecting", "pc_state RTCPeerConnectionStateConnected",
                             "dc_state RTCDataChannelOpen", "control_dc_state RTCDataChannelOpen"};
    EXPECT_TRUE(test::waitFor([&] {
        return std::all_of(events.begin(), events.end(), [&](const QString &e) { return diagnostics->seen.contains(e); });
    })) << diagnostics->seen.join(", ").toStdString();

    // Pause and resume reach the receiver on the control channel.
    sender.pause(kSessionId, QRect(0, 0, 10, 10), QRect(20, 0, 10, 10));
    EXPECT_TRUE(session->paused());
    sender.resume(kSessionId);
    ASSERT_TRUE(test::waitFor([this] { return answerer->controlMessages().size() >= 2; }));
    EXPECT_EQ(Json::parse(answerer->controlMessages()[0].toStdString())["action"], "pause-present");
    EXPECT_EQ(Json::parse(answerer->controlMessages()[1].toStdString())["action"], "resume-present");
    EXPECT_TRUE(severe.isEmpty()) << severe.join('\n').toStdString();

    sender.close();
    EXPECT_EQ(hangUps, 1);
    EXPECT_EQ(*keepAwake->switches, (QStringList{"on", "off"}));
    EXPECT_FALSE(keepAwake->inhibitor->inhibited);
    EXPECT_EQ(sender.session(), nullptr);
}

// A still screen reaches the encoder (and the receiver) about once a second;
// moving content frame for frame. Counted against the frames the source
// made, so a slow machine changes nothing.
TEST_F(RtcSessionLoopback, StillScreenIsSentOnceASecondMovingContentWhole)
{
    for (const bool still : {true, false}) {
        SCOPED_TRACE(still ? "still" : "moving");
        states.clear();
        resetAnswerer();
        startPresenting(QSize(640, 360), false, still);
        ASSERT_TRUE(waitConnected()) << severe.join('\n').toStdString();
        // The first frame arrives without waiting for the next scheduled key
        // frame or the next unchanged frame let through.
        ASSERT_TRUE(test::waitFor([this] { return answerer->framesDecoded() >= 1; }, 20000));
        const int made = *source->frames, decoded = answerer->framesDecoded();
        ASSERT_TRUE(test::waitFor([&] { return *source->frames >= made + 150; }, 60000));
        const int madeSince = *source->frames - made;
        const int decodedSince = answerer->framesDecoded() - decoded;
        if (still) {
            // One a second of the source's 30, plus the key frames asked for
            // in the first second and a frame or two on its way.
            EXPECT_GE(decodedSince, madeSince / 30 - 2) << madeSince << " made";
            EXPECT_LE(decodedSince, madeSince / 30 + 8) << madeSince << " made";
        } else {
            // The leaky queues may drop a few on a loaded machine.
            EXPECT_GE(decodedSince, madeSince / 2) << madeSince << " made";
        }
        sender.disableTracksAndHangUp();
        sender.close();
    }
}

TEST_F(RtcSessionLoopback, CandidatesBeforeTheAnswerAreAddedAfterIt)
{
    holdAnswerUntilCandidates = true;
    startPresenting(QSize(640, 360));
    ASSERT_TRUE(waitConnected()) << severe.join('\n').toStdString();
    EXPECT_TRUE(answerDeliveredAfterCandidates);
    const int answerSet = indexOfLog("Remote description set");
    const int firstAdded = indexOfLog("Adding remote candidate");
    ASSERT_GE(answerSet, 0);
    EXPECT_GT(firstAdded, answerSet);
    EXPECT_TRUE(test::waitFor([this] { return answerer->framesDecoded() >= 10; }, 10000));
}

TEST_F(RtcSessionLoopback, ControlChannelStopAndQualityChange)
{
    startPresenting();
    ASSERT_TRUE(waitConnected()) << severe.join('\n').toStdString();
    ASSERT_TRUE(test::waitFor([this] { return answerer->framesDecoded() >= 10; }, 10000));
    ASSERT_TRUE(test::waitFor([this] { return session->controlChannelState() == "RTCDataChannelOpen"; }));

    // A quality change: new caps on the encoder path, no new offer.
    ASSERT_TRUE(answerer->sendChangeQuality(kSessionId, 1280, 720, 15));
    ASSERT_TRUE(test::waitFor([this] { return answerer->frameSize() == QSize(1280, 720); }, 10000))
        << answerer->frameSize().width() << "x" << answerer->frameSize().height();
    EXPECT_EQ(session->sentSize(), QSize(1280, 720));
    EXPECT_EQ(session->frameRate(), 15.0);
    EXPECT_EQ(offersSent, 1);
    EXPECT_EQ(answerer->offersReceived(), 1);
    const int before = answerer->framesDecoded();
    EXPECT_TRUE(test::waitFor([&] { return answerer->framesDecoded() >= before + 15; }, 10000));

    // A frame that is not JSON is logged and dropped; the channel lives on.
    Json garbage = "not an envelope";
    ASSERT_TRUE(answerer->sendControl(garbage));
    ASSERT_TRUE(test::waitFor([this] { return indexOfLog("_onControlMessage") >= 0; }));
    // Actions the session does not handle are ignored.
    ASSERT_TRUE(answerer->sendControl(Json{{"action", "heartbeat"}, {"data", {{"ack", 1}}}}));

    ASSERT_TRUE(answerer->sendStopPresent(kSessionId));
    ASSERT_TRUE(test::waitFor([this] { return stopsFromPeer == 1; }));
    QTest::qWait(200);
    EXPECT_EQ(stopsFromPeer, 1);
    EXPECT_EQ(interruptions, 0);

    // The controller's answer, then its hang-up: the stop still reaches the
    // receiver on "pc-dc-control".
    const QByteArray stop = R"({"action":"stop-present","seq":7,"data":{"sessionId":"session-1"}})";
    sender.sendControlMessage(stop);
    sender.disableTracksAndHangUp();
    EXPECT_TRUE(test::waitFor([this, stop] { return answerer->controlMessages().contains(QString::fromUtf8(stop)); }))
        << answerer->controlMessages().join('\n').toStdString();
}

// The offer lists H.264, VP8 and VP9 in that order; a receiver that takes
// only one of them gets that one, also after a quality change (which makes
// no new offer).
TEST_F(RtcSessionLoopback, SendsTheCodecTheReceiverChose)
{
    for (const QString &codec : {QStringLiteral("H264"), QStringLiteral("VP8"), QStringLiteral("VP9")}) {
        SCOPED_TRACE(codec.toStdString());
        states.clear();
        offersSent = 0;
        resetAnswerer(codec);
        startPresenting(QSize(640, 360));
        ASSERT_TRUE(waitConnected()) << severe.join('\n').toStdString();
        EXPECT_EQ(offeredVideoCodecs(), (QStringList{"H264", "VP8", "VP9"})) << lastOffer.toStdString();
        EXPECT_GE(indexOfLog("succeeded to set codec preferences"), 0);
        ASSERT_TRUE(test::waitFor([this] { return answerer->framesDecoded() >= 10; }, 20000));
        EXPECT_EQ(answerer->videoCodec(), codec);
        EXPECT_EQ(session->videoCodec(), codec);
        EXPECT_EQ(session->encoderBitrateKbps(), 5000);

        ASSERT_TRUE(test::waitFor([this] { return session->controlChannelState() == "RTCDataChannelOpen"; }));
        ASSERT_TRUE(answerer->sendChangeQuality(kSessionId, 320, 180, 15));
        ASSERT_TRUE(test::waitFor([this] { return answerer->frameSize() == QSize(320, 180); }, 10000));
        const int before = answerer->framesDecoded();
        EXPECT_TRUE(test::waitFor([&] { return answerer->framesDecoded() >= before + 10; }, 10000));
        EXPECT_EQ(answerer->videoCodec(), codec);
        EXPECT_EQ(offersSent, 1);
        EXPECT_TRUE(severe.isEmpty()) << severe.join('\n').toStdString();
        sender.disableTracksAndHangUp();
        sender.close();
    }
}

// Without a codec to prefer, the preferences are not set: the offer is
// rewritten to keep H.264 alone, and that is what is sent.
TEST_F(RtcSessionLoopback, WithoutCodecPreferencesTheOfferKeepsOnlyH264)
{
    sender.setVideoCodecAvailable([](const char *) { return false; });
    startPresenting(QSize(640, 360));
    ASSERT_TRUE(waitConnected()) << severe.join('\n').toStdString();
    EXPECT_GE(indexOfLog("failed to set codec preferences"), 0);
    EXPECT_LT(indexOfLog("succeeded to set codec preferences"), 0);
    EXPECT_GE(indexOfLog("modifySDPForCodecPreferences vcodec:h264"), 0);
    EXPECT_EQ(offeredVideoCodecs(), QStringList{"H264"}) << lastOffer.toStdString();
    ASSERT_TRUE(test::waitFor([this] { return answerer->framesDecoded() >= 10; }, 20000));
    EXPECT_EQ(answerer->videoCodec(), QStringLiteral("H264"));
}

TEST_F(RtcSessionLoopback, VanishedReceiverEndsInOneHangUp)
{
    // Thresholds well above a stall of a loaded machine, so healthy traffic
    // never looks lost, and short enough for the test.
    sender.setLivenessThresholds({3000, 6000, 250});
    startPresenting(QSize(640, 360));
    ASSERT_TRUE(waitConnected()) << severe.join('\n').toStdString();
    ASSERT_TRUE(test::waitFor([this] { return answerer->framesDecoded() >= 10; }, 10000));
    QList<ChannelReconnectState> reconnect;
    QObject scope; // ends the connection with this test's locals
    QObject::connect(sender.webrtcReconnectState(), &ReconnectStateNotifier::changed, &scope,
                     [&] { reconnect << sender.webrtcReconnectState()->value(); });
    // Healthy traffic for a while: no false alarm.
    QTest::qWait(2500);
    EXPECT_TRUE(reconnect.isEmpty());

    answerer->setNetworkDropped(true);
    ASSERT_TRUE(test::waitFor([this] { return interruptions > 0; }, 20000));
    QTest::qWait(500);
    EXPECT_EQ(interruptions, 1);
    EXPECT_EQ(hangUps, 1);
    EXPECT_EQ(keepAwake->switches->count("off"), 1);
    EXPECT_FALSE(keepAwake->inhibitor->inhibited);
    ASSERT_GE(reconnect.size(), 2);
    EXPECT_EQ(reconnect[0], ChannelReconnectState::reconnecting);
    EXPECT_EQ(reconnect[1], ChannelReconnectState::fail);
    EXPECT_TRUE(states.contains(PeerConnectionState::Disconnected));
    EXPECT_EQ(states.last(), PeerConnectionState::Failed);
}

TEST_F(RtcSessionLoopback, SharesSoundOfAScreenWhenAsked)
{
    startPresenting(QSize(640, 360), true);
    ASSERT_TRUE(waitConnected()) << severe.join('\n').toStdString();
    EXPECT_TRUE(test::waitFor([this] { return answerer->audioBuffers() >= 20; }, 10000));
    EXPECT_TRUE(test::waitFor([this] { return answerer->framesDecoded() >= 10; }, 10000));
}

TEST_F(RtcSessionLoopback, PresentStopCyclesLeaveNoThreadsOrFiles)
{
    ASSERT_TRUE(arenasBounded);
    int threadsAfterWarmUp = 0, filesAfterWarmUp = 0;
    qint64 residentAfterWarmUp = 0;
    const int cycles = 50;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        states.clear();
        resetAnswerer();
        startPresenting(QSize(320, 180));
        ASSERT_TRUE(waitConnected()) << "cycle " << cycle << "\n" << severe.join('\n').toStdString();
        ASSERT_TRUE(test::waitFor([this] { return answerer->framesDecoded() >= 3; }, 10000)) << "cycle " << cycle;
        // The controller's stop.
        sender.disableTracksAndHangUp();
        sender.close();
        answerer->stop();
        answerer.reset();
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            // The fixture keeps every log line; not the program's memory.
            std::lock_guard<std::mutex> lock(logLock);
            logs.clear();
        }
        if (cycle == 1) {
            threadsAfterWarmUp = test::threadCount();
            filesAfterWarmUp = test::openFileCount();
        }
        if (cycle == 10)
            residentAfterWarmUp = test::residentBytes();
        if (cycle % 10 == 0)
            std::cerr << "cycle " << cycle << ": " << test::residentBytes() / (1 << 20) << " MB resident\n";
    }
    EXPECT_EQ(hangUps, cycles);
    // Thread pools may keep an idle worker or two.
    EXPECT_LE(test::threadCount(), threadsAfterWarmUp + 2);
    EXPECT_LE(test::openFileCount(), filesAfterWarmUp + 2);
    // The resident size levels off: 40 more cycles add little (without the
    // bound on the allocator's arenas it grew by megabytes a cycle).
    EXPECT_LE(test::residentBytes() - residentAfterWarmUp, 20LL << 20)
        << residentAfterWarmUp / (1 << 20) << " MB after 10 cycles, " << test::residentBytes() / (1 << 20)
        << " MB after " << cycles;
    EXPECT_EQ(offersSent, cycles);
}

TEST_F(RtcSessionLoopback, EarlyQualityChangeAppliesOnceAfterPublish)
{
    startPresenting();
    ASSERT_FALSE(session->published());
    PresentConstraints first{30, 640, 360, 0};
    PresentConstraints last{15, std::nullopt, 720, 0}; // 1280 follows from the height
    session->onQualityChangeRequest(&first);
    session->onQualityChangeRequest(&last); // replaces the stored one
    EXPECT_EQ(session->sentSize(), QSize(1920, 1080)); // not applied before the offer is out
    ASSERT_TRUE(waitConnected()) << severe.join('\n').toStdString();
    EXPECT_EQ(session->sentSize(), QSize(1280, 720));
    EXPECT_EQ(session->frameRate(), 15.0);
    EXPECT_TRUE(test::waitFor([this] { return answerer->frameSize() == QSize(1280, 720); }, 10000));
    EXPECT_EQ(offersSent, 1);
}

TEST_F(RtcSessionLoopback, CaptureErrorEndsInOneHangUpAndTheInterruptedPath)
{
    startPresenting(QSize(640, 360));
    ASSERT_TRUE(waitConnected()) << severe.join('\n').toStdString();
    source->simulateError(QStringLiteral("window closed"));
    source->simulateError(QStringLiteral("window closed again"));
    ASSERT_TRUE(test::waitFor([this] { return interruptions > 0; }));
    QTest::qWait(200);
    EXPECT_EQ(interruptions, 1);
    EXPECT_EQ(hangUps, 1);
    EXPECT_EQ(sender.session(), nullptr);
}

namespace {

// A source whose capture the desktop refuses at the start.
class RefusedSource : public CaptureSource
{
public:
    QString id() const override { return QStringLiteral("0"); }
    Kind kind() const override { return Kind::Screen; }
    QSize nativeSize() const override { return {640, 360}; }
    GstElement *createVideoSource(QString *error) override
    {
        *error = QStringLiteral("NotAllowedError: Permission denied");
        return nullptr;
    }
};

} // namespace

TEST_F(RtcSessionLoopback, RefusedCaptureIsLoggedAsAWarning)
{
    test::LogCapture log;
    ASSERT_TRUE(sender.createSession(false, false, profiles, callbacks()));
    sender.start(std::make_shared<RefusedSource>(), [this](bool ok) { startResult = ok; });
    ASSERT_TRUE(test::waitFor([this] { return startResult.has_value(); }));
    EXPECT_FALSE(*startResult);
    EXPECT_EQ(log.messages(LogLevel::Warning).count("getDisplayMedia"), 1);
    EXPECT_TRUE(log.messages(LogLevel::Severe).isEmpty()) << log.lines().join('\n').toStdString();

    // The same words from a capture that fails while streaming.
    log.clear();
    startPresenting(QSize(640, 360));
    source->simulateError(QStringLiteral("screen capture: permission denied"));
    ASSERT_TRUE(test::waitFor([this] { return interruptions > 0; }));
    EXPECT_EQ(log.messages(LogLevel::Warning).count("Capture error"), 1);
    EXPECT_TRUE(log.messages(LogLevel::Severe).isEmpty()) << log.lines().join('\n').toStdString();
}
