/*
 * Parses offer text into a GStreamer SDP message, then queries or edits its first audio and first
 * video section. For the codec fallback, the rtpmap lines of a section yield payload and codec
 * pairs, the wanted payload numbers are picked from them, and keepPayloads edits the message in
 * place before it is printed back to text. The profile query shares the parsing step but only
 * reads. The profile-level-id rewrite works on the raw text and needs no parse. Nothing is carried
 * over from one call to the next.
 */
#include "media/rtc/sdp_rules.h"

#include <QRegularExpression>

#include <gst/sdp/sdp.h>

#include <memory>
#include <vector>

namespace quorvel {

namespace {

struct SdpDeleter {
    void operator()(GstSDPMessage *message) const { gst_sdp_message_free(message); }
};
using SdpPtr = std::unique_ptr<GstSDPMessage, SdpDeleter>;

// Null means failure, and a parsed text without a single m-line counts as one too, so callers that
// get a message can rely on at least one media section.
SdpPtr parseSdp(const QString &text)
{
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new(&message) != GST_SDP_OK)
        return {};
    const QByteArray utf8 = text.toUtf8();
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(utf8.constData()), utf8.size(), message)
            != GST_SDP_OK
        || gst_sdp_message_medias_len(message) == 0) {
        // Freed by hand because the message gets its SdpPtr owner only on the success path.
        gst_sdp_message_free(message);
        return {};
    }
    return SdpPtr(message);
}

// The result points into the message and is valid only while its SdpPtr lives. The const_cast is
// there because the GStreamer getter returns a const section while keepPayloads has to edit it.
GstSDPMedia *firstMedia(GstSDPMessage *message, const char *type)
{
    for (guint i = 0; i < gst_sdp_message_medias_len(message); ++i) {
        auto *media = const_cast<GstSDPMedia *>(gst_sdp_message_get_media(message, i));
        if (g_strcmp0(gst_sdp_media_get_media(media), type) == 0)
            return media;
    }
    return nullptr;
}

// The payload number that leads an attribute value ("96 H264/90000" -> "96").
QString attributePayload(const char *value)
{
    const QString text = QString::fromUtf8(value ? value : "");
    return text.section(QLatin1Char(' '), 0, 0);
}

struct RtpEntry {
    QString payload;
    QString codec;
};

std::vector<RtpEntry> rtpEntries(const GstSDPMedia *media)
{
    std::vector<RtpEntry> entries;
    for (guint i = 0; i < gst_sdp_media_attributes_len(media); ++i) {
        const GstSDPAttribute *attribute = gst_sdp_media_get_attribute(media, i);
        if (g_strcmp0(attribute->key, "rtpmap") != 0)
            continue;
        const QString value = QString::fromUtf8(attribute->value ? attribute->value : "");
        // "111 opus/48000/2" gives payload "111" and codec "opus": the text after the first space
        // is cut again at its first slash.
        entries.push_back({value.section(QLatin1Char(' '), 0, 0),
                           value.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 0)});
    }
    return entries;
}

// Keeps the given payloads: their rtpmap, fmtp and rtcp-fb lines stay, those of
// every other payload go, and the m-line lists the kept ones in rtpmap order.
void keepPayloads(GstSDPMedia *media, const QStringList &kept)
{
    // Runs from the last attribute to the first, because removing one shifts those behind it down
    // and a forward loop would skip the next line.
    for (guint i = gst_sdp_media_attributes_len(media); i-- > 0;) {
        const GstSDPAttribute *attribute = gst_sdp_media_get_attribute(media, i);
        const bool perPayload = g_strcmp0(attribute->key, "rtpmap") == 0
            || g_strcmp0(attribute->key, "fmtp") == 0 || g_strcmp0(attribute->key, "rtcp-fb") == 0;
        if (perPayload && !kept.contains(attributePayload(attribute->value)))
            gst_sdp_media_remove_attribute(media, i);
    }
    QStringList oldFormats;
    for (guint i = 0; i < gst_sdp_media_formats_len(media); ++i)
        oldFormats << QString::fromUtf8(gst_sdp_media_get_format(media, i));
    while (gst_sdp_media_formats_len(media) > 0)
        gst_sdp_media_remove_format(media, 0);
    // The m-line order is the receiver's order of preference, so it follows kept. A payload that
    // has an rtpmap but was not on the old m-line is not added: old formats 96 97 98 with kept 98,
    // 96, 99 become 98 96.
    for (const QString &payload : kept) {
        if (oldFormats.contains(payload))
            gst_sdp_media_add_format(media, payload.toUtf8().constData());
    }
}

H264CodecProfile profileOfMedia(const GstSDPMedia *media, const QString &payload)
{
    static const QRegularExpression pattern(QStringLiteral("profile-level-id=([0-9a-fA-F]{6})"));
    for (guint i = 0; i < gst_sdp_media_attributes_len(media); ++i) {
        const GstSDPAttribute *attribute = gst_sdp_media_get_attribute(media, i);
        if (g_strcmp0(attribute->key, "fmtp") != 0 || attributePayload(attribute->value) != payload)
            continue;
        const QString config = QString::fromUtf8(attribute->value).section(QLatin1Char(' '), 1);
        const auto match = pattern.match(config);
        // An fmtp line without a profile-level-id does not settle the answer; the search goes on
        // to the next line of the same payload.
        if (!match.hasMatch())
            continue;
        const QString id = match.captured(1);
        if (id == QLatin1String("42001f"))
            return H264CodecProfile::baseline;
        if (id == QLatin1String("42e01f"))
            return H264CodecProfile::constrainedBaseline;
        if (id == QLatin1String("4d001f"))
            return H264CodecProfile::main;
        if (id == QLatin1String("64001f"))
            return H264CodecProfile::high;
        // All six digits are compared, the level included, so 42e032, the id that
        // rewriteH264ProfileLevelId writes, comes out as unknown.
        return H264CodecProfile::unknown;
    }
    return H264CodecProfile::unknown;
}

QString writeSdp(const GstSDPMessage *message)
{
    gchar *text = gst_sdp_message_as_text(message);
    QString result = QString::fromUtf8(text);
    // The text is allocated by GStreamer for the caller, so it is released once the QString holds
    // its copy.
    g_free(text);
    return result;
}

} // namespace

QString h264CodecProfileName(H264CodecProfile profile)
{
    // Indexed by the enum's numeric value, so the names must keep the order of H264CodecProfile; a
    // new value needs its entry at the same position.
    static const char *names[] = {"baseline", "constrainedBaseline", "main", "high", "unknown"};
    return QStringLiteral("H264CodecProfile.") + QLatin1String(names[int(profile)]);
}

QString rewriteH264ProfileLevelId(const QString &sdp)
{
    QString result = sdp;
    result.replace(QLatin1String("profile-level-id=640c1f"), QLatin1String("profile-level-id=42e032"));
    return result;
}

H264CodecProfile h264ProfileOf(const QString &sdp, const QString &payload)
{
    SdpPtr message = parseSdp(sdp);
    if (!message)
        return H264CodecProfile::unknown;
    const GstSDPMedia *video = firstMedia(message.get(), "video");
    return video ? profileOfMedia(video, payload) : H264CodecProfile::unknown;
}

std::optional<QString> modifySdpForCodecPreferences(const QString &sdp, const QStringList &codecOrder,
                                                    QString *error)
{
    SdpPtr message = parseSdp(sdp);
    if (!message) {
        if (error)
            *error = QStringLiteral("the offer is not valid SDP");
        return std::nullopt;
    }
    if (GstSDPMedia *audio = firstMedia(message.get(), "audio")) {
        QStringList kept;
        // The entries hold copies of the strings, so keepPayloads may remove the attributes they
        // came from.
        for (const auto &entry : rtpEntries(audio)) {
            if (entry.codec.toLower() == QLatin1String("opus"))
                kept << entry.payload;
        }
        keepPayloads(audio, kept);
    }
    if (GstSDPMedia *video = firstMedia(message.get(), "video")) {
        // Only the first preference counts. The codec name from the offer is lowered before the
        // comparison but this one is not, so codecOrder has to be in lower case, as
        // kDefaultCodecOrder is.
        const QString wanted = codecOrder.value(0);
        QStringList kept;
        for (const auto &entry : rtpEntries(video)) {
            // With "h264" wanted, 96 H264 at 42001f, 97 H264 at 42e01f and 98 VP8 leave only 97.
            // An unknown profile passes, which is also what lets codecs without a profile-level-id
            // through when they are the wanted one.
            if (entry.codec.toLower() == wanted
                && profileOfMedia(video, entry.payload) != H264CodecProfile::baseline)
                kept << entry.payload;
        }
        keepPayloads(video, kept);
    }
    return writeSdp(message.get());
}

} // namespace quorvel
