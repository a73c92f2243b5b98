// The engine's readings as the program reads them: the mended kind and codec
// of bundled streams, the mended candidate sides, camel-cased keys and our
// own frame figures.

#include "stats_fixtures.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A missing value becomes a visible marker, so a failed comparison prints it instead of reading an
// empty optional. A value that is present but not text still throws, as the last test here shows.
std::string text(const StatsReport &report, const char *key)
{
    return statsText(report, key).value_or(QStringLiteral("<absent>")).toStdString();
}

} // namespace

TEST(StatsNormaliser, BundledOutboundStreamsAreClassifiedBySsrcThroughTheCodecs)
{
    // The engine says kind "audio" and names the Opus codec for both streams.
    for (const StatsReports &reading : recordedReadings(QStringLiteral("bundled_audio_video.txt"))) {
        int video = 0, audio = 0;
        for (const StatsReport &report : reading) {
            if (report.type != QLatin1String("outbound-rtp"))
                continue;
            const StatsReport *codec = nullptr;
            // Streams name their codec by report id, so the lookup goes through the ids of the
            // same reading. With no match the pointer stays null and the assertion below ends the
            // test before it is used.
            for (const StatsReport &candidate : reading) {
                if (candidate.type == QLatin1String("codec") &&
                    candidate.id == statsText(report, "codecId").value_or(QString()))
                    codec = &candidate;
            }
            ASSERT_NE(codec, nullptr) << report.id.toStdString();
            // The codec must belong to this very stream, not merely be one of the right type.
            EXPECT_EQ(statsInt(*codec, "ssrc"), statsInt(report, "ssrc"));
            const std::string mime = text(*codec, "mimeType");
            // Whatever is not video lands in the audio branch, so a stream with a wrong kind shows
            // up through its mime type or through the counts below.
            if (statsKind(report) == QLatin1String("video")) {
                ++video;
                EXPECT_EQ(mime, "video/H264");
            } else {
                ++audio;
                EXPECT_EQ(mime, "audio/OPUS");
            }
        }
        // Checked for each reading of the recording: one stream of each kind, so two streams both
        // called audio would fail here.
        EXPECT_EQ(video, 1);
        EXPECT_EQ(audio, 1);
    }
}

TEST(StatsNormaliser, CandidateSidesComeFromTheirIds)
{
    const struct {
        const char *fixture;
    } cases[] = {{"bundled_audio_video.txt"}, {"audio_only.txt"}};
    for (const auto &c : cases) {
        const StatsReports reading = recordedReadings(QString::fromLatin1(c.fixture)).front();
        const StatsReport *pair = findReport(reading, QStringLiteral("candidate-pair"));
        ASSERT_NE(pair, nullptr);
        const QString localId = *statsText(*pair, "localCandidateId");
        const QString remoteId = *statsText(*pair, "remoteCandidateId");
        // The id checks in the loop pass trivially when no candidate is reported. The counts prove
        // that each side occurs exactly once, and comparing with the pair's own ids catches sides
        // that were swapped.
        int local = 0, remote = 0;
        for (const StatsReport &report : reading) {
            if (report.type == QLatin1String("local-candidate")) {
                ++local;
                EXPECT_EQ(report.id, localId) << c.fixture;
            } else if (report.type == QLatin1String("remote-candidate")) {
                ++remote;
                EXPECT_EQ(report.id, remoteId) << c.fixture;
            }
        }
        EXPECT_EQ(local, 1) << c.fixture;
        EXPECT_EQ(remote, 1) << c.fixture;
        const StatsReport *candidate = findReport(reading, QStringLiteral("local-candidate"));
        EXPECT_EQ(text(*candidate, "candidateType"), "host");
        EXPECT_EQ(text(*candidate, "address"), "127.0.0.1");
        // Only the presence of the port is checked, not its number.
        EXPECT_TRUE(statsInt(*candidate, "port").has_value());
    }
}

TEST(StatsNormaliser, KeysAreCamelCasedAndKeepTheirKinds)
{
    // The last reading is taken, and its byte and packet counters must already be above zero.
    const StatsReports reading = recordedReadings(QStringLiteral("bundled_audio_video.txt")).back();
    const StatsReport *outbound = findReport(reading, QStringLiteral("outbound-rtp"), QStringLiteral("video"));
    ASSERT_NE(outbound, nullptr);
    EXPECT_GT(outbound->timestamp, 0);
    EXPECT_GT(statsInt(*outbound, "bytesSent").value_or(0), 0);
    EXPECT_GT(statsInt(*outbound, "packetsSent").value_or(0), 0);
    EXPECT_TRUE(statsInt(*outbound, "pliCount").has_value());
    // The camel-cased key replaces the engine's spelling; the two must not stand side by side.
    EXPECT_FALSE(outbound->values.contains("bytes-sent"));
    // A nested structure stays an object under its camel-cased key instead of being turned into
    // text.
    EXPECT_TRUE(outbound->values["gstRtpsourceStats"].is_object());
    // Nothing of the frame figures comes from the engine itself.
    EXPECT_FALSE(outbound->values.contains("frameWidth"));
    // No measurements were passed for this reading, so the link to a media source must be missing
    // too. The next test passes some and finds both.
    EXPECT_FALSE(outbound->values.contains("mediaSourceId"));

    const StatsReport *transport = findReport(reading, QStringLiteral("transport"));
    const StatsReport *pair = findReport(reading, QStringLiteral("candidate-pair"));
    // Reports refer to each other by id, so the chain from stream to transport to selected pair
    // must still hold after normalising.
    EXPECT_EQ(statsText(*outbound, "transportId"), transport->id);
    EXPECT_EQ(statsText(*transport, "selectedCandidatePairId"), pair->id);

    // Each hyphen goes and the letter after it is raised; a key without hyphens comes back
    // unchanged.
    EXPECT_EQ(camelCaseStatsKey("selected-candidate-pair-id"), QStringLiteral("selectedCandidatePairId"));
    EXPECT_EQ(camelCaseStatsKey("ssrc"), QStringLiteral("ssrc"));
}

TEST(StatsNormaliser, OurFrameFiguresGoToTheVideoStreamAndItsSource)
{
    // The figures are those of measured1080p for 60 encoded frames, which is where the expected
    // numbers below come from.
    const StatsReports reading =
        recordedReadings(QStringLiteral("bundled_audio_video.txt"), measured1080p(60)).back();
    const StatsReport *outbound = findReport(reading, QStringLiteral("outbound-rtp"), QStringLiteral("video"));
    ASSERT_NE(outbound, nullptr);
    EXPECT_EQ(statsInt(*outbound, "frameWidth"), 1920);
    EXPECT_EQ(statsInt(*outbound, "frameHeight"), 1080);
    EXPECT_EQ(statsDouble(*outbound, "framesPerSecond"), 30.0);
    EXPECT_EQ(statsInt(*outbound, "framesEncoded"), 60);
    EXPECT_EQ(statsDouble(*outbound, "targetBitrate"), 8e6);
    // The measured element name is joined with the mime type of the stream's codec, so this also
    // depends on the codec having been mended.
    EXPECT_EQ(text(*outbound, "encoderImplementation"), "x264enc (video/H264)");
    // This id must equal the id of the media-source report checked further down, or the stream
    // would point at nothing.
    EXPECT_EQ(text(*outbound, "mediaSourceId"), videoMediaSourceId);

    const StatsReport *audio = findReport(reading, QStringLiteral("outbound-rtp"), QStringLiteral("audio"));
    ASSERT_NE(audio, nullptr);
    // The audio stream of the same reading must stay free of the encoder's figures.
    EXPECT_FALSE(audio->values.contains("framesEncoded"));

    const StatsReport *source = findReport(reading, QStringLiteral("media-source"), QStringLiteral("video"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->id, QLatin1String(videoMediaSourceId));
    EXPECT_EQ(statsDouble(*source, "framesPerSecond"), 30.0);

    // Sound alone has no video stream to carry them.
    const StatsReports soundOnly =
        recordedReadings(QStringLiteral("audio_only.txt"), measured1080p(60)).front();
    EXPECT_EQ(findReport(soundOnly, QStringLiteral("outbound-rtp"), QStringLiteral("video")), nullptr);
    EXPECT_EQ(findReport(soundOnly, QStringLiteral("media-source")), nullptr);
    // The sound stream is still there, so the two null results above come from the missing video
    // and not from an empty reading.
    EXPECT_NE(findReport(soundOnly, QStringLiteral("outbound-rtp"), QStringLiteral("audio")), nullptr);
}

TEST(StatsNormaliser, ValuesOfTheWrongKindAreRefused)
{
    // One text and one whole number, to be asked for below as the wrong kind and as a compatible
    // one.
    StatsReport report{QStringLiteral("r"), QStringLiteral("outbound-rtp"), 1, {{"frameWidth", "wide"},
                                                                                {"framesPerSecond", 30}}};
    EXPECT_THROW(statsInt(report, "frameWidth"), StatsTypeError);
    // A whole number may be read as a double. An absent key gives nullopt rather than an error,
    // while a number is not converted to text but throws.
    EXPECT_EQ(statsDouble(report, "framesPerSecond"), 30.0);
    EXPECT_EQ(statsInt(report, "missing"), std::nullopt);
    EXPECT_THROW(statsText(report, "framesPerSecond"), StatsTypeError);
}
