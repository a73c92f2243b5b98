// Statistics of a real call: a webrtcbin sender streaming 1080p30 to a
// webrtcbin answerer over loopback, read once a second through the encoder
// probe, with both log files on and the hang-up event at the end.

#include "loopback_call.h"
#include "media/stats/rtc_log_writer.h"
#include "media/stats/session_statistics.h"
#include "media/stats/stats_source.h"
#include "stats_test_support.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

TEST(LiveStats, OneSampleASecondOf1080p30WithBothLogsAndTheHangUpEvent)
{
    QTemporaryDir temp;
    RtcLogWriter writer([] { return QDateTime::currentMSecsSinceEpoch(); });
    writer.configure(temp.path(), true, true);
    auto telemetry = std::make_shared<KeptTelemetry>();
    EventTracker tracker(std::make_shared<KeptAnalytics>());
    tracker.setTelemetryClient(telemetry);

    LoopbackCall call;
    ASSERT_TRUE(call.start()) << call.errorText;
    ASSERT_TRUE(writer.startEventLog(true));

    SessionStatistics stats(SessionStatisticsOptions{.logWriter = &writer, .tracker = &tracker});
    stats.setSource(std::make_shared<WebrtcStatsSource>(call.sender, EncoderProbe::install(call.encoder, call.payloader)));
    QElapsedTimer clock;
    std::vector<qint64> arrivals;
    QObject::connect(&stats, &SessionStatistics::sampleAdded, [&] { arrivals.push_back(clock.elapsed()); });
    clock.start();
    stats.startStats();

    ASSERT_TRUE(waitFor([&] { return arrivals.size() >= 5; }, 15000)) << arrivals.size() << " samples";
    stats.stopStatsTimer();
    stats.reportHangUp();
    writer.stopEventLog();

    // Once a second.
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        EXPECT_GT(arrivals[i] - arrivals[i - 1], 700) << i;
        EXPECT_LT(arrivals[i] - arrivals[i - 1], 1300) << i;
    }
    const auto samples = stats.sampleHistory().samples();
    const OutboundVideoSample &last = samples.back();
    EXPECT_EQ(last.frameWidth, 1920);
    EXPECT_EQ(last.frameHeight, 1080);
    ASSERT_TRUE(last.framesPerSecond.has_value());
    EXPECT_NEAR(*last.framesPerSecond, 30, 8);
    EXPECT_NEAR(last.framesEncodedPerSecond.value_or(0), 30, 8);
    EXPECT_GT(last.bytesSentPerSecond.value_or(0), 0);
    EXPECT_GT(last.encodeTimeAvgMs.value_or(0), 0);
    EXPECT_EQ(last.encoderImplementation, QStringLiteral("x264enc"));
    EXPECT_NEAR(last.mediaSourceFramesPerSecond.value_or(0), 30, 8);
    // The bundled sound stream is not taken for the video.
    EXPECT_GT(last.packetsSent.value_or(0), 100);

    const auto candidates = stats.statsAggregator()->candidateLists();
    ASSERT_EQ(candidates["local"].size(), 1u);
    EXPECT_EQ(candidates["local"][0]["address"], "127.0.0.1");

    QDir dir(temp.path());
    const QStringList statsLogs = dir.entryList({"webrtc_stats_log_*"}, QDir::Files);
    const QStringList eventLogs = dir.entryList({"webrtc_event_log_*"}, QDir::Files);
    ASSERT_EQ(statsLogs.size(), 1);
    ASSERT_EQ(eventLogs.size(), 1);
    QFile statsLog(dir.filePath(statsLogs[0]));
    ASSERT_TRUE(statsLog.open(QIODevice::ReadOnly));
    const QByteArray statsText = statsLog.readAll();
    EXPECT_GE(statsText.count("\n\n"), 5);
    EXPECT_NO_THROW(nlohmann::json::parse(statsText.left(statsText.indexOf("\n\n")).toStdString()));
    QFile eventLog(dir.filePath(eventLogs[0]));
    ASSERT_TRUE(eventLog.open(QIODevice::ReadOnly));
    EXPECT_GE(eventLog.readAll().count("\"event\":\"stats-summary\""), 5);

    int events = 0;
    for (const SentEvent &event : telemetry->sent) {
        if (event.name != QLatin1String("video_outbound_stats"))
            continue;
        ++events;
        const QStringList fps = event.properties.value(QStringLiteral("framesPerSecond")).toString().split(u',');
        EXPECT_EQ(std::size_t(fps.size()), (samples.size() + 1) / 2);
        EXPECT_NEAR(fps.back().toDouble(), 30, 8);
    }
    EXPECT_EQ(events, 1);
}
