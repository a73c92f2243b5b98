// The offer rules on fixture SDP texts.
#include "media/rtc/sdp_rules.h"
#include "test_support.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Reads a fixture by its path under the source tree and returns it with CRLF line ends, which the
// tests' own splitting in section() depends on. The fixture must be stored with bare LF: a CRLF
// already in it would become CR CR LF.
QString fixture(const char *name)
{
    QFile file(test::sourcePath(QStringLiteral("tests/media/fixtures/") + QLatin1String(name)));
    // Not fatal, so a fixture that can't be opened is reported by name and the test goes on with
    // empty text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll()).replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

// The m-line and the lines of one media section of an SDP text.
QStringList section(const QString &sdp, const QString &type)
{
    QStringList lines;
    bool inside = false;
    for (const QString &line : sdp.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // Each m-line decides afresh, so a section ends at the next m-line of another type, and
        // lines before the first m-line belong to none. Two sections of the same type would come
        // back joined in one list.
        if (line.startsWith(QLatin1String("m=")))
            inside = line.startsWith(QStringLiteral("m=") + type);
        if (inside)
            lines << line;
    }
    return lines;
}

} // namespace

TEST(SdpRules, ProfileLevelIdRewriteTouchesOnlyThatId)
{
    // Payloads 106 and 107 carry the id that is rewritten, which gives the count of 2 below. 104
    // has a different id and 108 has the same one in upper case, and both must come out as they
    // went in.
    const QString in = QStringLiteral("a=fmtp:106 profile-level-id=640c1f\r\na=fmtp:107 profile-level-id=640c1f\r\n"
                                      "a=fmtp:104 profile-level-id=42e01f\r\na=fmtp:108 profile-level-id=640C1F\r\n");
    const QString out = rewriteH264ProfileLevelId(in);
    EXPECT_EQ(out.count(QStringLiteral("profile-level-id=42e032")), 2);
    EXPECT_FALSE(out.contains(QStringLiteral("profile-level-id=640c1f")));
    EXPECT_TRUE(out.contains(QStringLiteral("profile-level-id=42e01f")));
    EXPECT_TRUE(out.contains(QStringLiteral("profile-level-id=640C1F"))); // exact text only
}

TEST(SdpRules, H264ProfileTable)
{
    const QString sdp = fixture("offer_many_codecs.sdp");
    // The payload numbers refer to the offer_many_codecs.sdp fixture, so a change to its fmtp
    // lines has to be matched here. Unknown is the answer for every lookup that finds no profile
    // in the table, not an error.
    const struct {
        const char *payload;
        H264CodecProfile expected;
    } rows[] = {
        {"102", H264CodecProfile::baseline},
        {"104", H264CodecProfile::constrainedBaseline},
        {"106", H264CodecProfile::unknown}, // an id outside the table
        {"107", H264CodecProfile::unknown}, // upper-case digits
        {"108", H264CodecProfile::unknown}, // no fmtp line
        {"96", H264CodecProfile::unknown},
    };
    for (const auto &row : rows)
        EXPECT_EQ(h264ProfileOf(sdp, row.payload), row.expected) << row.payload;
    EXPECT_EQ(h264CodecProfileName(H264CodecProfile::constrainedBaseline),
              QStringLiteral("H264CodecProfile.constrainedBaseline"));
    // Text that isn't SDP also gives unknown.
    EXPECT_EQ(h264ProfileOf(QStringLiteral("not sdp"), "102"), H264CodecProfile::unknown);
}

TEST(SdpRules, FallbackKeepsOpusAndNonBaselineH264)
{
    QString error;
    const auto out = modifySdpForCodecPreferences(fixture("offer_many_codecs.sdp"), kDefaultCodecOrder, &error);
    // Fatal, because the lines below dereference the result; the error text is printed to show why
    // the rewrite failed.
    ASSERT_TRUE(out.has_value()) << error.toStdString();

    const QStringList audio = section(*out, "audio");
    ASSERT_FALSE(audio.isEmpty());
    // section() puts the m-line first, so index 0 is the payload list. Only 111 may be left in it.
    EXPECT_EQ(audio[0], QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111"));
    EXPECT_TRUE(audio.contains(QStringLiteral("a=fmtp:111 minptime=10;useinbandfec=1")));
    EXPECT_TRUE(audio.contains(QStringLiteral("a=rtcp-fb:111 transport-cc")));
    // Searched in the whole text and not just the audio section, so a leftover attribute line
    // anywhere fails the test.
    EXPECT_FALSE(out->contains(QStringLiteral("G722")));
    EXPECT_FALSE(out->contains(QStringLiteral("a=fmtp:63")));

    const QStringList video = section(*out, "video");
    ASSERT_FALSE(video.isEmpty());
    // Baseline 102 goes, so do VP8, VP9, rtx and FEC; every other H.264 stays in rtpmap order.
    EXPECT_EQ(video[0], QStringLiteral("m=video 9 UDP/TLS/RTP/SAVPF 104 106 107 108"));
    EXPECT_TRUE(video.contains(QStringLiteral("a=rtcp-fb:104 nack")));
    EXPECT_FALSE(out->contains(QStringLiteral("a=rtcp-fb:102")));
    // An apt= parameter ties a retransmission payload to the one it repeats. With rtx removed from
    // the m-line, no such line may stay behind.
    EXPECT_FALSE(out->contains(QStringLiteral("apt=")));
    EXPECT_FALSE(out->contains(QStringLiteral("VP8")));
    EXPECT_FALSE(out->contains(QStringLiteral("ulpfec")));
    // Other lines of the sections stay.
    EXPECT_TRUE(video.contains(QStringLiteral("a=mid:1")));
    EXPECT_TRUE(video.contains(QStringLiteral("a=sendonly")));
}

TEST(SdpRules, FallbackWithoutAudioAndOnBadInput)
{
    QString sdp = fixture("offer_many_codecs.sdp");
    const qsizetype audioStart = sdp.indexOf(QStringLiteral("m=audio"));
    const qsizetype videoStart = sdp.indexOf(QStringLiteral("m=video"));
    // Cuts from the audio m-line up to the video m-line, which works only while the fixture lists
    // audio before video.
    sdp.remove(audioStart, videoStart - audioStart);
    QString error;
    const auto out = modifySdpForCodecPreferences(sdp, kDefaultCodecOrder, &error);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(section(*out, "audio").isEmpty());
    // value(0) gives an empty string for an empty list, so a lost video section shows up as a
    // failed comparison instead of an out-of-range access.
    EXPECT_EQ(section(*out, "video").value(0), QStringLiteral("m=video 9 UDP/TLS/RTP/SAVPF 104 106 107 108"));

    // Input that can't be used gives no result and a filled error, where a missing audio section
    // above is no error at all.
    EXPECT_FALSE(modifySdpForCodecPreferences(QStringLiteral("garbage"), kDefaultCodecOrder, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}
