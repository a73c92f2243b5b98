#pragma once
// The session's media: the video branch from the capture through the frame
// filters, the caps, the encoder and the payloader (and the sound branch when
// shared), the frame rate and size the receiver's quality changes set, the
// encoder's bitrate and the key frames asked for. Main thread only.
//
// The video transceiver offers every codec this engine can send (H.264, VP8,
// VP9, video_codecs.h); the capture runs from the start up to a tee, and only
// once the answer has chosen a codec are the matching encoder and payloader
// linked after it, so nothing is ever encoded in a codec the receiver did
// not choose.

#include "common/present_constraints.h"
#include "media/capture/capture_limits.h"
#include "media/rtc/unchanged_frame_filter.h"
#include "media/rtc/video_codecs.h"

#include <QObject>
#include <QSize>

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class CaptureSource;
class SessionPipeline;
class SessionStatistics;

// When the session asks for key frames after the transport first connects,
// in milliseconds from "connected".
inline constexpr int kFirstKeyFrameDelaysMs[] = {0, 200, 500, 1000};

class SessionMedia
{
public:
    // guard: the session, on which the delayed key frames run; statistics:
    // told every encoded size; maxBitrateKbps: the encoder profile's.
    SessionMedia(QObject *guard, SessionStatistics &statistics, int maxBitrateKbps);
    SessionMedia(const SessionMedia &) = delete;
    SessionMedia &operator=(const SessionMedia &) = delete;

    // The installed encoders by name (tests leave some out); by default the
    // engine's.
    void setFactoryAvailable(FactoryAvailable available) { m_factoryAvailable = std::move(available); }
    // Called once the answer's encoder branch is linked (true) or could not
    // be (false: no codec of ours, a missing element, a failed link).
    void setVideoLinkedHandler(std::function<void(bool)> handler) { m_onVideoLinked = std::move(handler); }

    // Adds the capture's branch and the video transceiver with its codec
    // preferences (and, with withAudio, the sound branch) to the pipeline;
    // false, with the reason in *error or a SEVERE line, when a branch
    // cannot be made.
    bool build(SessionPipeline &pipeline, std::shared_ptr<CaptureSource> source, bool withAudio, QString *error);
    // Whether the codec preferences were set on every video transceiver;
    // when not, the offer goes through the fallback rewrite (sdp_rules.h).
    bool codecPreferencesSet() const { return m_codecPreferencesSet; }
    // The answer's video codec, and the sink pad webrtcbin made for the
    // video transceiver: with both, the encoder branch is linked.
    void onVideoCodecNegotiated(const NegotiatedVideoCodec &negotiated);
    void onVideoSendPad(GstPad *pad);
    std::optional<VideoCodec> videoCodec() const;

    const CaptureLimits &limits() const { return m_limits; }
    // A receiver's quality request (null: it carried no constraints). Before
    // the session is published only the last one is kept, for
    // applyPendingQualityChange().
    void onQualityChangeRequest(const PresentConstraints *constraints, bool published);
    void applyPendingQualityChange();
    // Puts the frame rate and size of the limits on the caps (nothing is
    // renegotiated with the peer) and sets the bitrate for that size.
    void applyCaps();
    // The bitrate for the encoded size; false before there is an encoder.
    bool updateEncodingParameters();
    // A sample showed another encoded size than the bitrate was set for.
    void onEncodedSize(int width, int height);

    // Key frames at the moment the transport first connects and a few times
    // in the second after (kFirstKeyFrameDelaysMs).
    void sendFirstKeyFrames();
    void requestKeyFrame();

    GstElement *encoder() const { return m_encoder; }
    GstElement *payloader() const { return m_payloader; }
    QSize sentSize() const { return m_sentSize; }
    int bitrateKbps() const { return m_bitrateKbps; }

    // Before the capture stops: the frame filter lets go of the capture, and
    // the elements are forgotten.
    void stop();

private:
    bool buildVideo(SessionPipeline &pipeline, QString *error);
    bool buildAudio(SessionPipeline &pipeline);
    bool setCodecPreferences(SessionPipeline &pipeline);
    void linkVideoEncoder();
    bool makeVideoEncoder(VideoCodec codec, int payloadType, std::vector<GstElement *> *chain);
    void logContentHint();
    QSize targetSize() const;

    QObject *m_guard;
    SessionStatistics &m_statistics;
    const int m_maxBitrateKbps;
    std::shared_ptr<CaptureSource> m_source;
    FactoryAvailable m_factoryAvailable = engineHasFactory;
    std::function<void(bool)> m_onVideoLinked;
    SessionPipeline *m_pipeline = nullptr;
    bool m_codecPreferencesSet = false;
    std::optional<NegotiatedVideoCodec> m_negotiated;
    std::shared_ptr<GstPad> m_sendPad; // webrtcbin's sink pad of the video transceiver
    bool m_videoLinked = false;
    GstElement *m_rateCaps = nullptr;  // frame rate, right after the source
    GstElement *m_videoCaps = nullptr; // size and format, before the encoder
    GstElement *m_captured = nullptr;  // the tee the encoder branch hangs off
    GstElement *m_encoder = nullptr;
    GstElement *m_payloader = nullptr;
    // Drops captured frames equal to the last one sent (unchanged_frame_filter.h).
    std::shared_ptr<UnchangedFrameFilter> m_unchangedFrames = std::make_shared<UnchangedFrameFilter>();
    CaptureLimits m_limits;
    QSize m_sentSize;
    QSize m_encodedSize{1920, 1080};
    int m_bitrateKbps = 0;
    std::optional<std::optional<PresentConstraints>> m_pendingQualityChange;
};

} // namespace quorvel
