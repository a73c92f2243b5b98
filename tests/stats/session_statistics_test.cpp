// A session's statistics over its life: ticks, history, the listener, the
// encoded-size update, the ten-minute analytics summary and the hang-up event.

#include "log_capture.h"
#include "media/stats/rtc_log_writer.h"
#include "media/stats/session_statistics.h"
#include "stats_fixtures.h"
#include "stats_test_support.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The byte count doubles as the report's timestamp. Expected rates are still plain differences
// between two readings: 1000 and then 3000 bytes give 2000, although the timestamps lie 2000 apart
// as well.
StatsReports videoReading(qint64 bytes, qint64 width = 1920, qint64 height = 1080)
{
    return {{QStringLiteral("out"), QStringLiteral("outbound-rtp"), double(bytes),
             {{"kind", "video"}, {"ssrc", 7}, {"bytesSent", bytes}, {"frameWidth", width}, {"frameHeight", height},
              {"framesPerSecond", 30.0}, {"encoderImplementation", "x264enc"}}}};
}

// Member order matters: tracker is built from analytics, and stats is given raw pointers to
// logWriter and tracker, so it is declared last and destroyed first. Its clock reads now, which
// lets a test move time by assignment.
class SessionStatisticsTest : public ::testing::Test
{
protected:
    SessionStatisticsTest()
        : analytics(std::make_shared<KeptAnalytics>()), tracker(analytics),
          logWriter([] { return qint64(1700000000000); })
    {
        tracker.setTelemetryClient(telemetry);
        stats = std::make_unique<SessionStatistics>(SessionStatisticsOptions{
            .clock = [this] { return now; }, .logWriter = &logWriter, .tracker = &tracker});
        stats->setSource(source);
    }

    std::vector<SentEvent> telemetryEvents(const QString &name) const
    {
        std::vector<SentEvent> out;
        for (const SentEvent &e : telemetry->sent)
            if (e.name == name)
                out.push_back(e);
        return out;
    }

    qint64 now = 0;
    std::shared_ptr<KeptAnalytics> analytics;
    std::shared_ptr<KeptTelemetry> telemetry = std::make_shared<KeptTelemetry>();
    EventTracker tracker;
    RtcLogWriter logWriter;
    std::shared_ptr<ScriptedStatsSource> source = std::make_shared<ScriptedStatsSource>();
    std::unique_ptr<SessionStatistics> stats;
};

} // namespace

// Lets the real timer drive the ticks, at 20 ms, where the other tests call onStatsTick
// themselves.
TEST_F(SessionStatisticsTest, StartRunsTheOneSecondTimerUntilStopped)
{
    SessionStatistics timed(SessionStatisticsOptions{.tickIntervalMs = 20, .logWriter = &logWriter, .tracker = &tracker});
    timed.setSource(source);
    for (int i = 0; i < 3; ++i)
        source->readings.push_back(videoReading(1000 * (i + 1)));
    timed.startStats();
    EXPECT_TRUE(timed.timerActive());
    EXPECT_TRUE(waitFor([&] { return timed.sampleHistory().size() == 3; }));
    timed.stopStatsTimer();
    EXPECT_FALSE(timed.timerActive());
    // Taken after the stop: the 80 ms wait has room for about four 20 ms ticks, so a timer still
    // running would raise the count.
    const int requests = source->requests;
    QTest::qWait(80);
    EXPECT_EQ(source->requests, requests);

    SessionStatistics defaults;
    defaults.startStats();
    EXPECT_TRUE(defaults.timerActive());
    defaults.stopStatsTimer();
}

TEST_F(SessionStatisticsTest, SamplesReachHistoryListenerAndAggregator)
{
    LogCapture log;
    std::vector<OutboundVideoSample> heard;
    std::vector<std::pair<int, int>> encoded;
    stats->setSampleListener([&](const OutboundVideoSample &s) { heard.push_back(s); });
    stats->setEncodedSizeListener([&](int w, int h) { encoded.emplace_back(w, h); });
    stats->startStats();

    // The third and fourth readings yield no sample, which leaves four out of six. The checks
    // follow the loop directly, so each reading has to be handled before onStatsTick returns.
    source->readings = {videoReading(1000), videoReading(3000), std::nullopt, StatsReports{},
                        videoReading(6000, 1280, 720), videoReading(9000, 1280, 720)};
    for (int i = 0; i < 6; ++i)
        stats->onStatsTick();

    ASSERT_EQ(stats->sampleHistory().size(), 4u);
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_EQ(stats->statsAggregator()->samples().size(), 4u);
    EXPECT_EQ(heard[1].bytesSentPerSecond, 2000);
    // An empty reading has no video: the next sample starts afresh.
    EXPECT_FALSE(heard[2].bytesSentPerSecond.has_value());
    EXPECT_EQ(heard[3].bytesSentPerSecond, 3000);

    // 1920x1080 is what the bitrate was set for; the change to 1280x720 reapplies it once.
    EXPECT_EQ(encoded, (std::vector<std::pair<int, int>>{{1280, 720}}));
    EXPECT_EQ(stats->encodedWidth(), 1280);
    // The first size is logged as a change too, although the encoded-size listener is not called
    // for it.
    EXPECT_EQ(log.count(LogLevel::Info, QStringLiteral("Outbound video size has changed to 1920x1080")), 1);
    EXPECT_EQ(log.count(LogLevel::Info, QStringLiteral("Outbound video size has changed to 1280x720")), 1);
}

TEST_F(SessionStatisticsTest, AFaultyReadingIsLoggedAndTheNextTickGoesOn)
{
    LogCapture log;
    stats->startStats();
    StatsReports faulty = videoReading(2000);
    // Text where a number belongs spoils the whole reading, even though its bytesSent of 2000 is
    // valid. The error must not leave onStatsTick, or the loop below would end early.
    faulty[0].values["frameWidth"] = "wide";
    source->readings = {videoReading(1000), faulty, videoReading(4000)};
    for (int i = 0; i < 3; ++i)
        stats->onStatsTick();
    EXPECT_EQ(log.count(LogLevel::Warning, QStringLiteral("onStatsReports")), 1);
    ASSERT_EQ(stats->sampleHistory().size(), 2u);
    // 4000 - 1000: the last good sample stays the base. Had the faulty reading replaced it, this
    // would be 2000.
    EXPECT_EQ(stats->sampleHistory().last().bytesSentPerSecond, 3000);
}

TEST_F(SessionStatisticsTest, HistoryKeepsTwentyAndTheHangUpReportsItOnce)
{
    stats->startStats();
    // 21 readings against a limit of 20 push out exactly one sample, the one with 1000 bytes, so
    // 2000 moves to the front.
    for (int i = 1; i <= 21; ++i)
        source->readings.push_back(videoReading(1000 * i));
    for (int i = 0; i < 21; ++i)
        stats->onStatsTick();
    ASSERT_EQ(stats->sampleHistory().size(), 20u);
    EXPECT_EQ(stats->sampleHistory().samples().front().bytesSent, 2000);

    stats->stopStatsTimer();
    stats->reportHangUp();
    stats->reportHangUp();
    const auto events = telemetryEvents(QStringLiteral("video_outbound_stats"));
    ASSERT_EQ(events.size(), 1u);
    // The report starts at the second sample (the first was dropped): 2nd, 4th, ... 20th.
    const QStringList fps = events[0].properties.value(QStringLiteral("framesPerSecond")).toString().split(u',');
    EXPECT_EQ(fps.size(), 10);
    EXPECT_EQ(fps.front(), QStringLiteral("30.0"));
    // Each sample keeps the difference worked out when it arrived. Taking every other sample
    // therefore leaves 1000, not 2000, and the first entry has a value although its predecessor
    // was dropped.
    EXPECT_EQ(events[0].properties.value(QStringLiteral("bytesSentPerSecond")).toString(),
              QStringLiteral("1000,1000,1000,1000,1000,1000,1000,1000,1000,1000"));
    EXPECT_EQ(events[0].properties.value(QStringLiteral("encoderImplementation")).toString(),
              QStringLiteral("x264enc"));
}

TEST_F(SessionStatisticsTest, AnalyticsSummaryEveryTenMinutesAtTheEarliest)
{
    stats->startStats();
    // Sets the clock before the tick, which reads it to decide whether a summary is due. Each call
    // feeds the same recorded reading, so only the time varies.
    const auto tickAt = [&](qint64 seconds) {
        now = seconds * 1000;
        source->readings.push_back(recordedReadings(QStringLiteral("bundled_audio_video.txt"), measured1080p(30))[0]);
        stats->onStatsTick();
    };
    tickAt(1);
    tickAt(599);
    EXPECT_TRUE(analytics->sent.empty());
    // The interval counts from the start at 0, not from the first tick at 1 s, so a summary is due
    // at 600 s but not at 599 s. The second one at 1200 s also shows that the first left at 600 s:
    // sent at 601 s, it would have put the next off to 1201 s.
    tickAt(600);
    tickAt(601);
    tickAt(1199);
    ASSERT_EQ(analytics->sent.size(), 1u);
    tickAt(1200);
    ASSERT_EQ(analytics->sent.size(), 2u);
    EXPECT_FALSE(stats->statsEventPending());

    const SentEvent &event = analytics->sent[0];
    EXPECT_EQ(event.name, QStringLiteral("stats"));
    EXPECT_EQ(event.category, EventCategory::system);
    // Not a telemetry event.
    EXPECT_TRUE(telemetryEvents(QStringLiteral("stats")).empty());
    // The property is JSON text inside a string. Parsing it as ordered_json keeps the written key
    // order, which the comparison below relies on.
    const auto entries = nlohmann::ordered_json::parse(event.properties.value(QStringLiteral("stats")).toString().toStdString());
    ASSERT_EQ(entries.size(), 1u); // the video stream only
    std::vector<std::string> keys;
    for (const auto &item : entries[0].items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "type", "timestamp", "kind", "ssrc", "rid", "mid", "bytesSent",
                                              "packetsSent", "retransmittedPacketsSent", "framesEncoded",
                                              "framesPerSecond", "keyFramesEncoded", "qpSum", "totalEncodeTime",
                                              "qualityLimitationReason"}));
    EXPECT_EQ(entries[0]["kind"], "video");
    EXPECT_EQ(entries[0]["framesEncoded"], 30);
    // rid stays in the entry with a null value instead of being left out.
    EXPECT_TRUE(entries[0]["rid"].is_null());
}

TEST_F(SessionStatisticsTest, WithoutAPeerConnectionATickDoesNothing)
{
    stats->setSource(nullptr);
    stats->startStats();
    stats->onStatsTick();
    EXPECT_TRUE(stats->sampleHistory().empty());
    EXPECT_TRUE(stats->statsSnapshot().is_null());
    // The hang-up event goes out even with an empty history. Qt's == treats null and empty strings
    // as equal, so either form passes below.
    stats->reportHangUp();
    const auto events = telemetryEvents(QStringLiteral("video_outbound_stats"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].properties.value(QStringLiteral("framesPerSecond")).toString(), QString());
}
