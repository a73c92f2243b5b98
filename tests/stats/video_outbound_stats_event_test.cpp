// The "video_outbound_stats" event built from a session's history.

#include "media/stats/video_outbound_stats_event.h"
#include "stats_test_support.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The order matters: the first test compares this list with the keys of the event as they come.
const QStringList seriesNames = {
    "framesPerSecond",          "framesSentPerSecond",        "framesEncodedPerSecond", "bytesSentPerSecond",
    "hugeFramesSentPerSecond",  "keyFramesEncodedPerSecond",  "mediaSourceFramesPerSecond",
    "packetSendDelayAvgMs",     "encodeTimeAvgMs",            "qpSumAvg",               "targetBitrate",
    "availableOutgoingBitrate"};

QString value(const EventProperties &p, const char *key)
{
    return p.value(QString::fromLatin1(key)).toString();
}

} // namespace

TEST(VideoOutboundStatsEvent, NoSamplesGiveEmptySeries)
{
    const EventProperties p = videoOutboundStatsProperties({});
    // Without samples every key is still present, and each value is an empty text rather than
    // "null".
    EXPECT_EQ(p.keys(), seriesNames + QStringList{"encoderImplementation"});
    for (const auto &[key, v] : p.entries())
        EXPECT_EQ(v.toString(), QString()) << key.toStdString();
}

TEST(VideoOutboundStatsEvent, EverySecondSampleFromTheOldest)
{
    // Samples run from oldest to newest. Only A and C, at indexes 0 and 2, may appear below; B and
    // D carry values of their own so that using them would show.
    OutboundVideoSample a{.encoderImplementation = "encA", .framesPerSecond = 30, .targetBitrate = 5e6,
                          .bytesSentPerSecond = 1000, .encodeTimeAvgMs = 3};
    OutboundVideoSample b{.encoderImplementation = "encB", .framesPerSecond = 1};
    OutboundVideoSample c{.framesPerSecond = 29.97, .bytesSentPerSecond = 250000, .keyFramesEncodedPerSecond = 1,
                          .packetSendDelayAvgMs = 0.125, .qpSumAvg = 10.0 / 3.0};
    OutboundVideoSample d{.encoderImplementation = "encD"};

    const EventProperties p = videoOutboundStatsProperties({a, b, c, d});
    // Each used sample keeps its place in every series, with "null" where it has no value. Number
    // forms differ by series: this one keeps a decimal part, the byte and key frame rates are bare
    // whole numbers, and the two millisecond averages have two decimals.
    EXPECT_EQ(value(p, "framesPerSecond"), "30.0,29.97");
    EXPECT_EQ(value(p, "bytesSentPerSecond"), "1000,250000");
    EXPECT_EQ(value(p, "keyFramesEncodedPerSecond"), "null,1");
    EXPECT_EQ(value(p, "encodeTimeAvgMs"), "3.00,null");
    // 0.125 is exact in binary and so a true tie; it must round up to 0.13, where rounding to even
    // would give 0.12.
    EXPECT_EQ(value(p, "packetSendDelayAvgMs"), "null,0.13");
    EXPECT_EQ(value(p, "qpSumAvg"), "null,3.3333333333333335");
    EXPECT_EQ(value(p, "targetBitrate"), "5000000.0,null");
    EXPECT_EQ(value(p, "availableOutgoingBitrate"), "null,null");
    // From C, the last sample used, which has none.
    EXPECT_EQ(value(p, "encoderImplementation"), "");

    EXPECT_EQ(value(videoOutboundStatsProperties({a}), "encoderImplementation"), "encA");
    std::vector<OutboundVideoSample> nineteen(19, a);
    // Indexes 0, 2 and so on to 18 make ten values, hence nine commas plus one.
    EXPECT_EQ(value(videoOutboundStatsProperties(nineteen), "framesPerSecond").count(u',') + 1, 10);
}

TEST(VideoOutboundStatsEvent, NumberTexts)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {{30, "30.0"}, {0.1, "0.1"}, {5e6, "5000000.0"}, {-2.5, "-2.5"}, {0, "0.0"}, {1.0 / 3.0, "0.3333333333333333"}};
    for (const auto &c : cases)
        EXPECT_EQ(statsNumberText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(VideoOutboundStatsEvent, GoesToTelemetryOnlyWithTheCommonProperties)
{
    auto analytics = std::make_shared<KeptAnalytics>();
    auto telemetry = std::make_shared<KeptTelemetry>();
    EventTracker tracker(analytics);
    // The common property is set before the telemetry client is attached and must still reach it.
    tracker.setCommonProperty(QStringLiteral("display_code"), QStringLiteral("12345678"));
    tracker.setTelemetryClient(telemetry);
    reportVideoOutboundStats({OutboundVideoSample{.framesPerSecond = 30}}, tracker);
    // Stops the test here if nothing was sent, as the lines below read the first entry.
    ASSERT_EQ(telemetry->sent.size(), 1u);
    EXPECT_EQ(telemetry->sent[0].name, QStringLiteral("video_outbound_stats"));
    EXPECT_EQ(value(telemetry->sent[0].properties, "framesPerSecond"), "30.0");
    EXPECT_EQ(value(telemetry->sent[0].properties, "display_code"), "12345678");
    EXPECT_FALSE(telemetry->sent[0].properties.contains(QStringLiteral("category")));
    EXPECT_TRUE(analytics->sent.empty());
}
