// The video codecs a session offers and the one the answer chose.
#include "media/rtc/sdp_rules.h"
#include "media/rtc/video_codecs.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Keeps the order of the codecs, so the comparisons below check order as well as content.
QStringList mimeTypes(const std::vector<VideoCodecCapability> &codecs)
{
    QStringList names;
    for (const auto &codec : codecs)
        names << codec.mimeType;
    return names;
}

// Sets just the two fields the preference test looks at; the others keep their defaults.
VideoCodecCapability capability(const char *mimeType, int payloadType)
{
    VideoCodecCapability c;
    c.mimeType = QLatin1String(mimeType);
    c.payloadType = payloadType;
    return c;
}

// Parses the text into a message, asks for the negotiated codec and frees the message before
// returning, so the result has to stand on its own without pointing into it.
std::optional<NegotiatedVideoCodec> negotiatedIn(const QString &sdp)
{
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message);
    auto result = negotiatedVideoCodec(message);
    gst_sdp_message_free(message);
    return result;
}

} // namespace

TEST(VideoCodecs, SenderCapabilitiesAreTheInstalledEncodersWithTheirPayloaders)
{
    // Called without a lookup function this asks the real installation, so the test needs the
    // encoders and payloaders of all three codecs on the machine.
    EXPECT_EQ(mimeTypes(videoSenderCapabilities()), (QStringList{"video/H264", "video/VP8", "video/VP9"}));
    // A codec counts only with both its encoder and its payloader.
    const QSet<QString> missing{QStringLiteral("vp9enc"), QStringLiteral("rtpvp8pay")};
    // VP9 loses its encoder and VP8 its payloader, so each half of the pair is missing once and
    // only H.264 is left.
    const auto some = videoSenderCapabilities([&](const char *factory) { return !missing.contains(factory); });
    EXPECT_EQ(mimeTypes(some), QStringList{"video/H264"});
    EXPECT_TRUE(videoSenderCapabilities([](const char *) { return false; }).empty());

    const auto all = videoSenderCapabilities();
    // Compared as one exact string: a caps structure for each codec in list order, separated by
    // semicolons, with payloads 96, 97 and 98. Only H.264 carries a packetization mode.
    EXPECT_EQ(codecPreferenceCaps(all),
              "application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000,"
              "packetization-mode=(string)1;"
              "application/x-rtp,media=video,encoding-name=VP8,payload=97,clock-rate=90000;"
              "application/x-rtp,media=video,encoding-name=VP9,payload=98,clock-rate=90000");
}

TEST(VideoCodecs, PreferencesFollowTheCodecOrderAndKeepTheEngineOrderWithin)
{
    // In the first row the order's H.264 picks up 96 and 102 in the engine's sequence, then VP8
    // gives 97 and VP9 gives 98, though the engine listed VP9 first. AV1 (45) and rtx (99) match
    // no name in the order and drop out. In the third row "vp8" becomes "VP8", which matches
    // payload 100 but not the lower-case "video/vp8" at 97.
    const struct {
        std::vector<VideoCodecCapability> engine;
        QStringList order;
        QList<int> expected; // payload types
    } rows[] = {
        // The engine lists VP9 first and H.264 twice, with codecs we never offer beside.
        {{capability("video/VP9", 98), capability("video/H264", 96), capability("video/AV1", 45),
          capability("video/VP8", 97), capability("video/H264", 102), capability("video/rtx", 99)},
         kDefaultCodecOrder,
         {96, 102, 97, 98}},
        {{capability("video/VP8", 97), capability("video/H264", 96)}, kDefaultCodecOrder, {96, 97}},
        // The MIME type is compared exactly, the order's names in upper case.
        {{capability("video/vp8", 97), capability("video/VP8", 100)}, {"vp8"}, {100}},
        {{capability("video/H264", 96)}, {"vp9"}, {}},
        {{}, kDefaultCodecOrder, {}},
    };
    for (const auto &row : rows) {
        // Payload types are compared instead of names, since they tell the two H.264 entries
        // apart.
        QList<int> payloads;
        for (const auto &codec : preferredVideoCodecs(row.engine, row.order))
            payloads << codec.payloadType;
        EXPECT_EQ(payloads, row.expected) << row.order.join(',').toStdString();
    }
}

TEST(VideoCodecs, TheAnswersFirstVideoPayloadNamesTheCodec)
{
    // The session lines that each row's media sections are appended to.
    const QString head = QStringLiteral("v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n");
    const QString audio = QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 OPUS/48000/2\r\n");
    // The m-line's payload order decides, not the order of the rtpmap lines: the VP9 row lists 98
    // first there, although the rtpmap of 96 comes first in the text. Its lower-case "vp9" shows
    // that the encoding name is matched without regard to case. Port 0 marks a refused section,
    // which gives no codec even though its rtpmap is valid.
    const struct {
        const char *name;
        QString sdp;
        std::optional<VideoCodec> codec;
        int payload;
    } rows[] = {
        {"H.264", "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 H264/90000\r\n", VideoCodec::h264, 96},
        {"VP8 after sound",
         audio + "m=video 9 UDP/TLS/RTP/SAVPF 97\r\na=rtpmap:97 VP8/90000\r\n", VideoCodec::vp8, 97},
        // A browser's answer: its choice first, retransmission and more after.
        {"VP9 with rtx",
         "m=video 9 UDP/TLS/RTP/SAVPF 98 99 96\r\na=rtpmap:96 H264/90000\r\na=rtpmap:99 rtx/90000\r\n"
         "a=fmtp:99 apt=98\r\na=rtpmap:98 vp9/90000\r\n",
         VideoCodec::vp9, 98},
        {"refused section", "m=video 0 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 H264/90000\r\n", std::nullopt, 0},
        {"a codec we do not send", "m=video 9 UDP/TLS/RTP/SAVPF 45\r\na=rtpmap:45 AV1/90000\r\n", std::nullopt, 0},
        {"no rtpmap for the payload", "m=video 9 UDP/TLS/RTP/SAVPF 97\r\na=rtpmap:96 H264/90000\r\n", std::nullopt,
         0},
        {"no video", audio, std::nullopt, 0},
    };
    for (const auto &row : rows) {
        const auto negotiated = negotiatedIn(head + row.sdp);
        // Fatal, so that past this point a negotiated codec means the row has one to dereference.
        // The payload 0 in rows without a codec is never compared.
        ASSERT_EQ(negotiated.has_value(), row.codec.has_value()) << row.name;
        if (negotiated) {
            EXPECT_EQ(negotiated->codec, *row.codec) << row.name;
            EXPECT_EQ(negotiated->payloadType, row.payload) << row.name;
        }
    }
    // A null message is allowed and means that no codec was negotiated.
    EXPECT_FALSE(negotiatedVideoCodec(nullptr).has_value());
    EXPECT_EQ(encodingNameOf(VideoCodec::vp9), QStringLiteral("VP9"));
    // Names are looked up in either case, and one that is no video codec of ours, such as rtx,
    // gives no value.
    EXPECT_EQ(videoCodecNamed(QStringLiteral("h264")), VideoCodec::h264);
    EXPECT_FALSE(videoCodecNamed(QStringLiteral("rtx")).has_value());
}
