/*
 * Parses the receiver's SDP answer into a GStreamer message and works out which media line a
 * received candidate belongs to, looking its mid up in a parsed description when it carries no
 * usable index.
 */
#include "media/rtc/remote_description.h"

namespace quorvel {

GstSDPMessage *parseAnswerSdp(const QString &text)
{
    // The engine's parser reads up to the text's terminating zero (which
    // QByteArray keeps) and refuses an empty text.
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return nullptr;
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new(&message) != GST_SDP_OK)
        return nullptr;
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(bytes.constData()),
                                     guint(bytes.size()), message) != GST_SDP_OK) {
        // The caller only gets nullptr and could not free the message, so it is freed here.
        gst_sdp_message_free(message);
        return nullptr;
    }
    return message;
}

int candidateMediaLine(const RtcSignal &candidate, const GstSDPMessage *remote)
{
    // A negative index counts as not given and falls through to the mid.
    if (candidate.sdpMLineIndex && *candidate.sdpMLineIndex >= 0)
        return *candidate.sdpMLineIndex;
    if (!candidate.sdpMid || !remote)
        return -1;
    const QByteArray mid = candidate.sdpMid->toUtf8();
    int line = -1;
    for (guint i = 0; i < gst_sdp_message_medias_len(remote); ++i) {
        const gchar *value = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(remote, i), "mid");
        if (value && mid == value)
            line = int(i);
    }
    return line;
}

} // namespace quorvel
