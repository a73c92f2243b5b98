// Statistics of a real presentation: our sender session streams a 1080p30
// test picture with sound to the reference receiver over loopback, with both
// WebRTC log files switched on, a TURN server (with credentials) in its ICE
// configuration and a telemetry client that keeps what it is given.

#include "base/event_tracking.h"
#include "media/capture/test_capture_source.h"
#include "receiver/media/media_answerer.h"
#include "media/rtc/rtc_sender.h"
#include "media/stats/rtc_log_writer.h"
#include "media/stats/session_statistics.h"
#include "media/stats/video_outbound_stats_event.h"
#include "stats_test_support.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace quorvel;
using quorvel::receiver::MediaAnswerer;
using Json = nlohmann::ordered_json;

namespace {

const QString kTurnUser = QStringLiteral("stats-turn-user-5f1c");
const QString kTurnCredential = QStringLiteral("stats-turn-credential-9a7e");

Json toReceiver(const RtcSignal &signal)
{
    if (signal.type == RtcSignalType::offer)
        return {{"type", "offer"}, {"sdp", signal.sdp.toStdString()}};
    return {{"type", "candidate"},
            {"candidate", signal.candidate.toStdString()},
            {"sdpMLineIndex", signal.sdpMLineIndex.value_or(0)}};
}

RtcSignal fromReceiver(const Json &data)
{
    RtcSignal signal;
    if (data.value("type", "") == "answer") {
        signal.type = RtcSignalType::answer;
        signal.sdp = QString::fromStdString(data.value("sdp", ""));
    } else {
        signal.candidate = QString::fromStdString(data.value("candidate", ""));
        signal.sdpMLineIndex = data.value("sdpMLineIndex", 0);
    }
    return signal;
}

QStringList icePasswords(const QString &sdp)
{
    QStringList passwords;
    static const QRegularExpression pattern(QStringLiteral("a=ice-pwd:([^\\r\\n]+)"));
    for (auto it = pattern.globalMatch(sdp); it.hasNext();)
        passwords << it.next().captured(1).trimmed();
    passwords.removeDuplicates();
    return passwords;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The test picture, whose thread stalls once, a few seconds in. Like any
// paced live source that fell behind, it then pushes the frames it owes back
// to back: none of them may reach the encoder as a burst.
class StallingSource : public TestCaptureSource
{
public:
    static constexpr int kStallAtFrame = 120;
    static constexpr int kStallMs = 600;

    using TestCaptureSource::TestCaptureSource;

    GstElement *createVideoSource(QString *error) override
    {
        GstElement *bin = TestCaptureSource::createVideoSource(error);
        if (GstPad *pad = bin ? gst_element_get_static_pad(bin, "src") : nullptr) {
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, stallOnce, new int(0),
                              [](gpointer count) { delete static_cast<int *>(count); });
            gst_object_unref(pad);
        }
        return bin;
    }

private:
    static GstPadProbeReturn stallOnce(GstPad *, GstPadProbeInfo *, gpointer data)
    {
        if (++*static_cast<int *>(data) == kStallAtFrame)
            std::this_thread::sleep_for(std::chrono::milliseconds(kStallMs));
        return GST_PAD_PROBE_OK;
    }
};

class SessionStatsLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logFolder.isValid());
        logWriter.configure(logFolder.path(), true, true);
        tracker.setTelemetryClient(telemetry);
        sender.setRtcLogWriter(&logWriter);
        sender.setEventTracker(&tracker);

        sender.setIceLocalAddresses({QStringLiteral("127.0.0.1")});
        sender.setIceServers(QList<RtcIceServer>{
            {{QStringLiteral("turn:127.0.0.1:3478")}, kTurnUser, kTurnCredential}});
        answerer = std::make_unique<MediaAnswerer>(MediaAnswerer::Options{{QStringLiteral("127.0.0.1")}, false});
        answerer->sendPresentSignal = [this](const Json &data) {
            if (data.value("type", "") == "answer")
                answerSdp = QString::fromStdString(data.value("sdp", ""));
            QTimer::singleShot(0, &sender, [this, data] { sender.onSignal(fromReceiver(data)); });
        };
        profiles.profiles = builtInEncoderProfiles();
        profiles.selectedName = kDefaultProfileName;
    }

    void TearDown() override
    {
        sender.close();
        answerer->stop();
        logWriter.reset();
        tracker.setTelemetryClient(nullptr);
    }

    RtcSessionCallbacks callbacks()
    {
        RtcSessionCallbacks c;
        c.sendPresentSignal = [this](const RtcSignal &signal) {
            if (signal.type == RtcSignalType::offer)
                offerSdp = signal.sdp;
            const Json data = toReceiver(signal);
            QTimer::singleShot(0, answerer.get(), [this, data] { answerer->handlePresentSignal(data); });
        };
        return c;
    }

    std::vector<const test::SentEvent *> videoStatsEvents() const
    {
        std::vector<const test::SentEvent *> events;
        for (const test::SentEvent &event : telemetry->sent) {
            if (event.name == QLatin1String("video_outbound_stats"))
                events.push_back(&event);
        }
        return events;
    }

    QString onlyFile(const char *prefix) const
    {
        const QStringList names = QDir(logFolder.path()).entryList({QLatin1String(prefix) + u'*'}, QDir::Files);
        return names.size() == 1 ? logFolder.filePath(names.front()) : QString();
    }

    QTemporaryDir logFolder;
    std::shared_ptr<test::KeptTelemetry> telemetry = std::make_shared<test::KeptTelemetry>();
    RtcLogWriter logWriter{[] { return QDateTime::currentMSecsSinceEpoch(); }};
    EventTracker tracker{std::make_shared<StandInAnalyticsClient>()};
    RtcSender sender;
    std::unique_ptr<MediaAnswerer> answerer;
    EncoderProfiles profiles;
    QString offerSdp, answerSdp;
};

} // namespace

TEST_F(SessionStatsLive, OneSampleATickOf1080p30BothLogsWithoutSecretsAndOneHangUpEvent)
{
    ASSERT_TRUE(sender.createSession(true, false, profiles, callbacks()));
    RtcSession *session = sender.session();
    SessionStatistics &statistics = session->statistics();
    QElapsedTimer clock;
    std::vector<qint64> arrivals;
    QObject::connect(&statistics, &SessionStatistics::sampleAdded, &statistics,
                     [&] { arrivals.push_back(clock.elapsed()); });
    TestCaptureSource::Options source;
    source.audio = true;
    std::optional<bool> started;
    clock.start();
    sender.start(std::make_shared<StallingSource>(source), [&](bool ok) { started = ok; });

    constexpr std::size_t kSamples = 8;
    // However long a loaded machine takes for them.
    ASSERT_TRUE(test::waitFor([&] { return arrivals.size() >= kSamples; }, 120000)) << arrivals.size() << " samples";
    ASSERT_TRUE(started.value_or(false));
    EXPECT_GT(answerer->framesDecoded(), 0);
    const std::vector<OutboundVideoSample> history = statistics.sampleHistory().samples();
    const auto candidates = statistics.statsAggregator()->candidateLists();
    sender.disableTracksAndHangUp();
    sender.close();
    // Nothing late (a tick in flight, the session's destruction) adds an event.
    QTest::qWait(1500);

    // One sample a tick at most: the n-th sample comes n ticks after the
    // start or later (a busy machine only delays them; 5% is the timer's
    // own slack).
    std::cerr << "samples at (ms):";
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        std::cerr << ' ' << arrivals[i];
        EXPECT_GE(arrivals[i], qint64(i + 1) * 950) << "sample " << i;
    }
    std::cerr << "\n";

    // The picture once the encoder has settled: full size, and the bundled
    // sound stream not taken for the video.
    ASSERT_EQ(history.size(), arrivals.size());
    std::vector<double> laterFps;
    std::cerr << "later samples:";
    for (std::size_t i = 2; i < history.size(); ++i) {
        const OutboundVideoSample &sample = history[i];
        const OutboundVideoSample &previous = history[i - 1];
        EXPECT_EQ(sample.frameWidth, 1920) << "sample " << i;
        EXPECT_EQ(sample.frameHeight, 1080) << "sample " << i;
        laterFps.push_back(sample.framesPerSecond.value_or(0));
        // The counters only grow.
        for (const auto field : {&OutboundVideoSample::bytesSent, &OutboundVideoSample::framesEncoded,
                                 &OutboundVideoSample::framesSent}) {
            ASSERT_TRUE((sample.*field).has_value() && (previous.*field).has_value()) << "sample " << i;
            EXPECT_GE(*(sample.*field), *(previous.*field)) << "sample " << i;
        }
        // An encode time wherever the tick saw frames encoded.
        EXPECT_EQ(sample.encodeTimeAvgMs.has_value(), sample.framesEncodedPerSecond.value_or(0) > 0)
            << "sample " << i;
        EXPECT_TRUE(sample.mediaSourceFramesPerSecond.has_value()) << "sample " << i;
        std::cerr << ' ' << laterFps.back() << " fps/" << sample.bytesSentPerSecond.value_or(0) / 1000 << " kB/s";
    }
    std::cerr << "\n";
    // The video went out: the last reading counts more bytes than the first.
    EXPECT_GT(history.back().bytesSent.value_or(0), history.front().bytesSent.value_or(0));
    // Live frames only: the frames the source owed after its stall are not
    // sent as a backlog (which gave 45 frames and more in one second). A busy
    // machine sends fewer frames, never more than the source's 30 a second.
    EXPECT_LE(*std::max_element(laterFps.begin(), laterFps.end()), 36);
    std::nth_element(laterFps.begin(), laterFps.begin() + laterFps.size() / 2, laterFps.end());
    EXPECT_LE(laterFps[laterFps.size() / 2], 32);
    ASSERT_FALSE(candidates["local"].empty());
    EXPECT_EQ(candidates["local"][0]["address"], "127.0.0.1");

    // The hang-up turned exactly this history into the event.
    const auto events = videoStatsEvents();
    ASSERT_EQ(events.size(), 1u);
    const EventProperties expected = videoOutboundStatsProperties(history);
    for (const auto &[key, value] : expected.entries())
        EXPECT_EQ(events[0]->properties.value(key), value) << key.toStdString();
    const QStringList fps = events[0]->properties.value(QStringLiteral("framesPerSecond")).toString().split(u',');
    EXPECT_EQ(std::size_t(fps.size()), (history.size() + 1) / 2);
    // It starts at the session's first sample, which has no differences yet.
    EXPECT_TRUE(events[0]->properties.value(QStringLiteral("framesEncodedPerSecond")).toString().startsWith("null,"));
    EXPECT_EQ(events[0]->properties.value(QStringLiteral("encoderImplementation")).toString(), "x264enc (video/H264)");

    // The statistics log: one JSON list of reports a reading, blank line apart.
    const QString statsPath = onlyFile("webrtc_stats_log_");
    const QString eventPath = onlyFile("webrtc_event_log_");
    ASSERT_FALSE(statsPath.isEmpty());
    ASSERT_FALSE(eventPath.isEmpty());
    const QByteArray statsText = readAll(statsPath);
    ASSERT_TRUE(statsText.endsWith("\n\n"));
    std::size_t readings = 0, videoReadings = 0;
    // Compact JSON holds no line feed, so each non-empty line is one record.
    for (const QByteArray &record : statsText.split('\n')) {
        if (record.isEmpty())
            continue;
        const Json reports = Json::parse(record.toStdString());
        ASSERT_TRUE(reports.is_array());
        ++readings;
        bool video = false;
        for (const Json &report : reports) {
            ASSERT_TRUE(report.contains("id") && report.contains("type") && report.contains("timestamp"));
            ASSERT_TRUE(report["values"].is_object());
            video = video || (report["type"] == "outbound-rtp" && report["values"].value("kind", "") == "video");
        }
        videoReadings += video ? 1 : 0;
    }
    EXPECT_EQ(std::size_t(statsText.count("\n\n")), readings);
    EXPECT_GE(readings, history.size());
    EXPECT_GE(videoReadings, history.size());

    // The event log: JSON lines from start to stop, with both descriptions,
    // and a summary for each sample.
    const QByteArray eventText = readAll(eventPath);
    std::vector<std::string> names;
    for (const QByteArray &line : eventText.split('\n')) {
        if (!line.isEmpty())
            names.push_back(Json::parse(line.toStdString()).value("event", ""));
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "log-start");
    EXPECT_EQ(names.back(), "log-stop");
    for (const char *name : {"local-description", "remote-description", "local-candidate", "connection-state"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(std::size_t(std::count(names.begin(), names.end(), "stats-summary")), arrivals.size());
    EXPECT_TRUE(eventText.contains("a=ice-pwd:***"));

    // No ICE password of either side and no TURN credential in either file.
    QStringList secrets = icePasswords(offerSdp) + icePasswords(answerSdp);
    ASSERT_GE(secrets.size(), 2) << "no ICE passwords in the descriptions";
    secrets << kTurnUser << kTurnCredential;
    for (const QString &secret : secrets) {
        EXPECT_FALSE(statsText.contains(secret.toUtf8())) << secret.toStdString();
        EXPECT_FALSE(eventText.contains(secret.toUtf8())) << secret.toStdString();
    }
}
