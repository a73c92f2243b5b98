// Samples, their differences and averages, and the aggregator's bounded
// tables, fed with recorded readings and small hand-made ones.

#include "log_capture.h"
#include "media/stats/session_statistics.h"
#include "media/stats/stats_dispatcher.h"
#include "stats_fixtures.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Json = nlohmann::ordered_json;

struct Recorder : StatsHandler {
    std::vector<OutboundVideoSample> samples;
    void onSample(const OutboundVideoSample &sample) override { samples.push_back(sample); }
};

// The dispatcher comes last because its initialiser uses recorder and aggregator, and its size
// callback writes to sizes. That callback captures this, so a Fixture has to stay where it was
// built.
struct Fixture {
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<StatsAggregator> aggregator = std::make_shared<StatsAggregator>();
    std::vector<std::pair<std::optional<qint64>, std::optional<qint64>>> sizes;
    StatsDispatcher dispatcher{{recorder, aggregator}, [this](auto w, auto h) { sizes.emplace_back(w, h); }};
};

// The fixed id makes successive readings describe the same stream. The kind is needed because a
// reading without a video stream yields no sample.
StatsReport videoOutbound(Json values)
{
    values["kind"] = "video";
    return {QStringLiteral("out"), QStringLiteral("outbound-rtp"), 0, std::move(values)};
}

// n goes into the id, address and port, so a test can tell which entry a bounded table kept: n = 2
// gives an id ending in -2 and port 5002. The priority is an extra that candidateLists leaves out.
StatsReport candidate(const QString &type, int n)
{
    return {QStringLiteral("%1-%2").arg(type).arg(n), type, 0,
            Json{{"address", "10.0.0." + std::to_string(n)}, {"port", 5000 + n}, {"protocol", "udp"},
                 {"candidateType", "host"}, {"priority", 1}}};
}

} // namespace

TEST(StatsDispatcher, RecordedReadingsGiveSamplesWithDifferencesFromTheSecondOn)
{
    Fixture f;
    const qint64 framesEncoded[] = {30, 60, 90, 120};
    for (int i = 0; i < 4; ++i) {
        // Only entry i of the list is used, built with the i-th frame count, so framesEncoded
        // rises by 30 from one reading to the next.
        const auto reading = recordedReadings(QStringLiteral("bundled_audio_video.txt"), measured1080p(framesEncoded[i]));
        f.dispatcher.onStatsReports(reading[std::size_t(i)]);
    }
    ASSERT_EQ(f.recorder->samples.size(), 4u);
    const OutboundVideoSample &first = f.recorder->samples[0];
    EXPECT_EQ(first.frameWidth, 1920);
    EXPECT_EQ(first.framesPerSecond, 30.0);
    EXPECT_TRUE(first.bytesSent.has_value());
    EXPECT_FALSE(first.bytesSentPerSecond.has_value());
    EXPECT_FALSE(first.framesEncodedPerSecond.has_value());
    EXPECT_FALSE(first.encodeTimeAvgMs.has_value());
    EXPECT_EQ(first.mediaSourceFramesPerSecond, 30.0);
    // The engine measures no available bitrate.
    EXPECT_FALSE(first.availableOutgoingBitrate.has_value());

    const OutboundVideoSample &second = f.recorder->samples[1];
    EXPECT_EQ(second.framesEncodedPerSecond, 30);
    // The expected rate is the bare difference of the counters, not divided by the time between
    // the readings.
    EXPECT_EQ(second.bytesSentPerSecond, *second.bytesSent - *first.bytesSent);
    EXPECT_GT(*second.bytesSentPerSecond, 0);
    ASSERT_TRUE(second.encodeTimeAvgMs.has_value());
    // 8 ms a frame over 30 new frames means that totalEncodeTime grew by 0.24 s between the two
    // readings.
    EXPECT_NEAR(*second.encodeTimeAvgMs, 8.0, 1e-9);

    // The size is reported once, at the first sample.
    ASSERT_EQ(f.sizes.size(), 1u);
    EXPECT_EQ(f.sizes[0], std::make_pair(std::optional<qint64>(1920), std::optional<qint64>(1080)));

    // Both sides' candidates, the pair and both codecs reached the aggregator.
    EXPECT_EQ(f.aggregator->localCandidates().size(), 1u);
    EXPECT_EQ(f.aggregator->remoteCandidates().size(), 1u);
    EXPECT_EQ(f.aggregator->candidatePairs().size(), 1u);
    EXPECT_EQ(f.aggregator->codecs().size(), 2u);
    EXPECT_EQ(f.aggregator->samples().size(), 4u);
}

// Each average is the growth of a total divided by the growth of its count. It must be absent, not
// zero or infinite, when the count stands still or the total is missing from either reading.
TEST(StatsDispatcher, AveragesNeedTheirDivisorToMove)
{
    struct Case {
        const char *name;
        Json before, after;
        std::optional<double> encodeMs, sendDelayMs, qp;
    };
    // The first case is 0.025 s over 5 frames = 5 ms, 0.1 s over 50 packets = 2 ms, and 100 over 5
    // frames = 20. In the second only packets moved: 0.002 s over 4 = 0.5 ms. The third has 0.01 s
    // over 2 frames = 5 ms but no earlier qpSum. The last is 10 / 3, which integer division would
    // cut to 3.
    const Case cases[] = {
        {"all moved",
         {{"framesEncoded", 10}, {"totalEncodeTime", 0.1}, {"packetsSent", 100}, {"totalPacketSendDelay", 1.0}, {"qpSum", 200}},
         {{"framesEncoded", 15}, {"totalEncodeTime", 0.125}, {"packetsSent", 150}, {"totalPacketSendDelay", 1.1}, {"qpSum", 300}},
         5.0, 2.0, 20.0},
        {"same framesEncoded",
         {{"framesEncoded", 10}, {"totalEncodeTime", 0.1}, {"packetsSent", 100}, {"totalPacketSendDelay", 1.0}, {"qpSum", 200}},
         {{"framesEncoded", 10}, {"totalEncodeTime", 0.1}, {"packetsSent", 104}, {"totalPacketSendDelay", 1.002}, {"qpSum", 200}},
         std::nullopt, 0.5, std::nullopt},
        {"qpSum absent before",
         {{"framesEncoded", 10}, {"totalEncodeTime", 0.1}},
         {{"framesEncoded", 12}, {"totalEncodeTime", 0.11}, {"qpSum", 40}},
         5.0, std::nullopt, std::nullopt},
        {"real division",
         {{"framesEncoded", 0}, {"qpSum", 0}},
         {{"framesEncoded", 3}, {"qpSum", 10}},
         std::nullopt, std::nullopt, 10.0 / 3.0},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.dispatcher.onStatsReports({videoOutbound(c.before)});
        f.dispatcher.onStatsReports({videoOutbound(c.after)});
        const OutboundVideoSample &s = f.recorder->samples.back();
        // Equal when both are absent or both lie within 1e-9 of each other, as 0.125 - 0.1 is not
        // exact in binary. Comparing presence first keeps an empty optional from being
        // dereferenced.
        const auto near = [](std::optional<double> a, std::optional<double> b) {
            return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) < 1e-9);
        };
        EXPECT_TRUE(near(s.encodeTimeAvgMs, c.encodeMs)) << c.name;
        EXPECT_TRUE(near(s.packetSendDelayAvgMs, c.sendDelayMs)) << c.name;
        EXPECT_TRUE(near(s.qpSumAvg, c.qp)) << c.name;
    }
}

TEST(StatsDispatcher, AReadingWithoutVideoStartsTheDifferencesAfresh)
{
    Fixture f;
    const auto video = recordedReadings(QStringLiteral("bundled_audio_video.txt"), measured1080p(30));
    const auto sound = recordedReadings(QStringLiteral("audio_only.txt"), measured1080p(30));
    f.dispatcher.onStatsReports(video[0]);
    f.dispatcher.onStatsReports(video[1]);
    EXPECT_TRUE(f.recorder->samples.back().bytesSentPerSecond.has_value());
    f.dispatcher.onStatsReports(sound[0]); // the video track has ended
    EXPECT_EQ(f.recorder->samples.size(), 2u);
    // The reading without video clears the previous sample. If it were kept, the next video
    // reading would be compared across the gap and show a false rate.
    EXPECT_FALSE(f.dispatcher.previousSample().has_value());
    f.dispatcher.onStatsReports(video[2]);
    ASSERT_EQ(f.recorder->samples.size(), 3u);
    EXPECT_FALSE(f.recorder->samples.back().bytesSentPerSecond.has_value());
    EXPECT_EQ(f.sizes.size(), 2u); // reported again after the gap
}

// Two chains of ids are followed within a reading: transportId to the transport and its
// selectedCandidatePairId to the pair with the bitrate, and mediaSourceId to the source with the
// frame rate.
TEST(StatsDispatcher, LinksTheSelectedPairAndTheMediaSource)
{
    Fixture f;
    f.dispatcher.onStatsReports({
        {QStringLiteral("t1"), QStringLiteral("transport"), 0, {{"selectedCandidatePairId", "p1"}}},
        {QStringLiteral("p1"), QStringLiteral("candidate-pair"), 0, {{"availableOutgoingBitrate", 2.5e6}}},
        {QStringLiteral("s1"), QStringLiteral("media-source"), 0, {{"kind", "video"}, {"framesPerSecond", 29.5}}},
        videoOutbound({{"transportId", "t1"}, {"mediaSourceId", "s1"}}),
    });
    // Both chains are broken here: the transport names no selected pair although p1 is still
    // listed, and s2 is not in the reading. The values must be absent, neither taken from the only
    // pair nor carried over from the first reading.
    f.dispatcher.onStatsReports({
        {QStringLiteral("t1"), QStringLiteral("transport"), 0, {{"selectedCandidatePairId", ""}}},
        {QStringLiteral("p1"), QStringLiteral("candidate-pair"), 0, {{"availableOutgoingBitrate", 2.5e6}}},
        videoOutbound({{"transportId", "t1"}, {"mediaSourceId", "s2"}}),
    });
    ASSERT_EQ(f.recorder->samples.size(), 2u);
    EXPECT_EQ(f.recorder->samples[0].availableOutgoingBitrate, 2.5e6);
    EXPECT_EQ(f.recorder->samples[0].mediaSourceFramesPerSecond, 29.5);
    EXPECT_FALSE(f.recorder->samples[1].availableOutgoingBitrate.has_value());
    EXPECT_FALSE(f.recorder->samples[1].mediaSourceFramesPerSecond.has_value());
}

TEST(StatsDispatcher, AValueOfTheWrongKindLosesOnlyThatReadingsSample)
{
    Fixture f;
    f.dispatcher.onStatsReports({videoOutbound({{"bytesSent", 100}})});
    // The dispatcher lets the error through to its caller, and the valid bytesSent beside the bad
    // value does not save the sample.
    EXPECT_THROW(f.dispatcher.onStatsReports({videoOutbound({{"bytesSent", 200}, {"active", "yes"}})}),
                 StatsTypeError);
    f.dispatcher.onStatsReports({videoOutbound({{"bytesSent", 400}})});
    ASSERT_EQ(f.recorder->samples.size(), 2u);
    // 400 - 100: the failed reading did not become the previous sample, or this would be 200.
    EXPECT_EQ(f.recorder->samples[1].bytesSentPerSecond, 300);
}

TEST(StatsAggregator, TablesAreBoundedAndKeepFirstValues)
{
    StatsAggregator aggregator;
    StatsReports locals;
    for (int i = 1; i <= 11; ++i)
        locals.push_back(candidate(QStringLiteral("local-candidate"), i));
    aggregator.onLocalCandidates({locals.begin(), locals.begin() + 10});
    StatsReport changed = locals[1];
    changed.values["address"] = "192.0.2.99";
    // The first batch filled the table to its limit of 10, so the eleventh id pushes out the
    // oldest. Candidate 2 comes again with another address, which neither changes its entry nor
    // moves it to the back, so it ends up in front.
    aggregator.onLocalCandidates({changed, locals[10]});

    const auto &entries = aggregator.localCandidates().entries();
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries.front().first, QStringLiteral("local-candidate-2")); // the first one went
    EXPECT_EQ(entries.front().second.address, QStringLiteral("10.0.0.2")); // seen again, kept
    EXPECT_EQ(entries.back().first, QStringLiteral("local-candidate-11"));

    const Json lists = aggregator.candidateLists();
    EXPECT_EQ(lists["local"].size(), 10u);
    EXPECT_EQ(lists["remote"].size(), 0u);
    // The exact text can be compared because ordered_json keeps its keys in insertion order.
    EXPECT_EQ(lists["local"][0].dump(),
              R"({"address":"10.0.0.2","port":5002,"protocol":"udp","candidateType":"host"})");

    for (int i = 0; i < 101; ++i)
        aggregator.onCandidatePair({QStringLiteral("pair-%1").arg(i), QStringLiteral("candidate-pair"), 0,
                                    {{"state", "succeeded"}, {"currentRoundTripTime", i}}});
    // Unlike a candidate, a known pair takes the newer values, yet keeps its place. The 101 pairs
    // above pushed out pair-0, so pair-50 sits at index 49.
    aggregator.onCandidatePair({QStringLiteral("pair-50"), QStringLiteral("candidate-pair"), 0,
                                {{"state", "failed"}}});
    EXPECT_EQ(aggregator.candidatePairs().size(), 100u);
    EXPECT_EQ(aggregator.candidatePairs().entries().front().first, QStringLiteral("pair-1"));
    EXPECT_EQ(aggregator.candidatePairs().entries()[49].second.state, QStringLiteral("failed")); // in place

    // Counts 0 to 300 make 301 samples, one over the limit of 300, so the sample with 0 goes and 1
    // is in front.
    for (int i = 0; i < 301; ++i)
        aggregator.onSample(OutboundVideoSample{.bytesSent = i});
    EXPECT_EQ(aggregator.samples().size(), 300u);
    EXPECT_EQ(aggregator.samples().front().bytesSent, 1);
}
