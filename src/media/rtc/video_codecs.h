#pragma once
// The video codecs a session can send, H.264, VP8 and VP9: what the engine
// can send here (an encoder and a payloader of the codec installed), the
// order the offer lists them in, the RTP caps that make them the
// transceiver's codec preferences, and the codec the receiver's answer
// chose, which decides the encoder the session then sends with.

#include <QString>
#include <QStringList>

#include <gst/sdp/sdp.h>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

enum class VideoCodec { h264, vp8, vp9 };

struct VideoCodecCapability {
    VideoCodec codec = VideoCodec::h264;
    QString mimeType; // "video/H264"
    int payloadType = 0;
    // One structure of the transceiver's codec preferences.
    QByteArray rtpCaps;
};

// The codec's name in SDP ("H264", "VP8", "VP9").
QString encodingNameOf(VideoCodec codec);
// The codec with that SDP name, in any letter case.
std::optional<VideoCodec> videoCodecNamed(const QString &encodingName);
// The element factories the codec is sent with.
const char *encoderFactoryOf(VideoCodec codec);
const char *payloaderFactoryOf(VideoCodec codec);

// Whether an element factory of that name is installed.
using FactoryAvailable = std::function<bool(const char *factory)>;
bool engineHasFactory(const char *factory);

// The engine's video sender capabilities: every codec whose encoder and
// payloader are installed, in the engine's order.
std::vector<VideoCodecCapability> videoSenderCapabilities(const FactoryAvailable &available = engineHasFactory);

// The capabilities whose MIME type is "video/" + an entry of codecOrder in
// upper case (compared exactly), ordered by that entry's position; those of
// the same MIME type keep their order.
std::vector<VideoCodecCapability> preferredVideoCodecs(const std::vector<VideoCodecCapability> &capabilities,
                                                       const QStringList &codecOrder);

// The codec preferences of a transceiver: the caps of each, in order.
QByteArray codecPreferenceCaps(const std::vector<VideoCodecCapability> &codecs);

struct NegotiatedVideoCodec {
    VideoCodec codec = VideoCodec::h264;
    int payloadType = 0;
};

// The codec the answer's first video section chose: its first payload and
// that payload's rtpmap. None when there is no video section, it was
// refused (port 0), lists no payload, or names a codec this side cannot send.
std::optional<NegotiatedVideoCodec> negotiatedVideoCodec(const GstSDPMessage *answer);

} // namespace quorvel
