/*
 * Answers codec questions from one fixed table, in both directions of the negotiation. For the
 * offer, videoSenderCapabilities turns the rows that can be sent here into capabilities,
 * preferredVideoCodecs filters and sorts them, and codecPreferenceCaps joins their caps into one
 * string. For the answer, negotiatedVideoCodec reads the chosen payload and finds its codec
 * through the same table by name. There is no state besides the constant table.
 */
#include "media/rtc/video_codecs.h"

#include <gst/gst.h>

#include <algorithm>

namespace quorvel {

namespace {

struct CodecFacts {
    VideoCodec codec;
    const char *encodingName;
    int payloadType;
    const char *encoder;
    const char *payloader;
    // What the caps add to the codec's name, payload and clock rate.
    const char *extraCaps;
};

// In the engine's order. The payload numbers are fixed so that the offer,
// the answer and the payloader agree without looking at each other.
constexpr CodecFacts kCodecs[] = {
    {VideoCodec::h264, "H264", 96, "x264enc", "rtph264pay", ",packetization-mode=(string)1"},
    {VideoCodec::vp8, "VP8", 97, "vp8enc", "rtpvp8pay", ""},
    {VideoCodec::vp9, "VP9", 98, "vp9enc", "rtpvp9pay", ""},
};

// Every VideoCodec value needs a row in kCodecs, because the search result is dereferenced without
// a test for the end. Add the row together with the enumerator.
const CodecFacts &factsOf(VideoCodec codec)
{
    return *std::find_if(std::begin(kCodecs), std::end(kCodecs),
                         [codec](const CodecFacts &facts) { return facts.codec == codec; });
}

} // namespace

QString encodingNameOf(VideoCodec codec)
{
    return QLatin1String(factsOf(codec).encodingName);
}

std::optional<VideoCodec> videoCodecNamed(const QString &encodingName)
{
    for (const CodecFacts &facts : kCodecs) {
        if (encodingName.compare(QLatin1String(facts.encodingName), Qt::CaseInsensitive) == 0)
            return facts.codec;
    }
    return std::nullopt;
}

const char *encoderFactoryOf(VideoCodec codec)
{
    return factsOf(codec).encoder;
}

const char *payloaderFactoryOf(VideoCodec codec)
{
    return factsOf(codec).payloader;
}

bool engineHasFactory(const char *factory)
{
    // Factories are looked up in the registry that gst_init fills, so a call made before GStreamer
    // was started starts it first.
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    GstElementFactory *found = gst_element_factory_find(factory);
    // The lookup returns a reference of its own. After the release the pointer is only compared
    // with null, not followed.
    if (found)
        gst_object_unref(found);
    return found != nullptr;
}

std::vector<VideoCodecCapability> videoSenderCapabilities(const FactoryAvailable &available)
{
    std::vector<VideoCodecCapability> capabilities;
    for (const CodecFacts &facts : kCodecs) {
        // An encoder without its payloader, or the reverse, cannot send, so the codec is left out
        // unless both are there.
        if (!available(facts.encoder) || !available(facts.payloader))
            continue;
        VideoCodecCapability capability;
        capability.codec = facts.codec;
        capability.mimeType = QStringLiteral("video/") + QLatin1String(facts.encodingName);
        capability.payloadType = facts.payloadType;
        // For H.264 this gives
        // "application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000,packetization-mode=(string)1".
        capability.rtpCaps = QByteArrayLiteral("application/x-rtp,media=video,encoding-name=") + facts.encodingName
            + ",payload=" + QByteArray::number(facts.payloadType) + ",clock-rate=90000" + facts.extraCaps;
        capabilities.push_back(std::move(capability));
    }
    return capabilities;
}

std::vector<VideoCodecCapability> preferredVideoCodecs(const std::vector<VideoCodecCapability> &capabilities,
                                                       const QStringList &codecOrder)
{
    QStringList preferred;
    // Upper case matches the spelling of the table's names, so an entry "vp8" finds "video/VP8".
    for (const QString &name : codecOrder)
        preferred << QStringLiteral("video/") + name.toUpper();
    std::vector<VideoCodecCapability> kept;
    std::copy_if(capabilities.cbegin(), capabilities.cend(), std::back_inserter(kept),
                 [&](const VideoCodecCapability &c) { return preferred.contains(c.mimeType); });
    // With the order VP9, H264 the capabilities H264, VP8, VP9 become VP9, H264. A name listed
    // twice counts at its first place, as indexOf returns that one.
    std::stable_sort(kept.begin(), kept.end(), [&](const VideoCodecCapability &a, const VideoCodecCapability &b) {
        return preferred.indexOf(a.mimeType) < preferred.indexOf(b.mimeType);
    });
    return kept;
}

QByteArray codecPreferenceCaps(const std::vector<VideoCodecCapability> &codecs)
{
    QByteArrayList structures;
    for (const VideoCodecCapability &codec : codecs)
        structures << codec.rtpCaps;
    // A semicolon separates the structures in a caps string. An empty list gives an empty array.
    return structures.join(';');
}

std::optional<NegotiatedVideoCodec> negotiatedVideoCodec(const GstSDPMessage *answer)
{
    if (!answer)
        return std::nullopt;
    for (guint i = 0; i < gst_sdp_message_medias_len(answer); ++i) {
        const GstSDPMedia *media = gst_sdp_message_get_media(answer, i);
        if (g_strcmp0(gst_sdp_media_get_media(media), "video") != 0)
            continue;
        // The first video section settles the result: when it is refused or empty, later ones are
        // not tried.
        if (gst_sdp_media_get_port(media) == 0 || gst_sdp_media_formats_len(media) == 0)
            return std::nullopt;
        const QString format = QString::fromUtf8(gst_sdp_media_get_format(media, 0));
        bool numeric = false;
        const int payload = format.toInt(&numeric);
        // An RTP payload type has seven bits, hence the upper limit of 127.
        if (!numeric || payload < 0 || payload > 127)
            return std::nullopt;
        for (guint a = 0; a < gst_sdp_media_attributes_len(media); ++a) {
            const GstSDPAttribute *attribute = gst_sdp_media_get_attribute(media, a);
            if (g_strcmp0(attribute->key, "rtpmap") != 0 || !attribute->value)
                continue;
            // "97 VP8/90000"
            const QString value = QString::fromUtf8(attribute->value).trimmed();
            // For "97 VP8/90000" the part before the space, "97", must equal the format as text.
            // The next step then cuts "VP8/90000" down to "VP8".
            if (value.section(QLatin1Char(' '), 0, 0) != format)
                continue;
            const auto codec = videoCodecNamed(value.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 0));
            if (!codec)
                return std::nullopt;
            // The number comes from the answer, not from the table, so the two may differ.
            return NegotiatedVideoCodec{*codec, payload};
        }
        // A payload without an rtpmap of its own names no codec here, even where the number has a
        // static meaning in RTP.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace quorvel
