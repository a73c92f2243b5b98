// The session's media branches and their settings while the session plays.
#include "media/rtc/session_media.h"

#include "base/logging.h"
#include "media/capture/capture_source.h"
#include "media/rtc/encoder_profiles.h"
#include "media/rtc/encoder_settings.h"
#include "media/rtc/sdp_rules.h"
#include "media/rtc/session_pipeline.h"
#include "media/rtc/stale_frame_filter.h"
#include "media/rtc/webrtc_helpers.h"
#include "media/stats/session_statistics.h"

#include <QTimer>

#include <gst/video/video.h>

namespace quorvel {

namespace {

constexpr int kAudioPayload = 111;

} // namespace

SessionMedia::SessionMedia(QObject *guard, SessionStatistics &statistics, int maxBitrateKbps)
    : m_guard(guard), m_statistics(statistics), m_maxBitrateKbps(maxBitrateKbps)
{
}

bool SessionMedia::build(SessionPipeline &pipeline, std::shared_ptr<CaptureSource> source, bool withAudio,
                         QString *error)
{
    m_source = std::move(source);
    if (!buildVideo(pipeline, error))
        return false;
    return !withAudio || buildAudio(pipeline);
}

bool SessionMedia::buildVideo(SessionPipeline &pipeline, QString *error)
{
    GstElement *video = m_source->createVideoSource(error);
    if (!video)
        return false;
    m_pipeline = &pipeline;
    m_rateCaps = gst_element_factory_make("capsfilter", "rate-caps");
    // No queue between the capture and the colour conversion: the capture's
    // own thread converts each frame it keeps (a few milliseconds at 1080p,
    // well within a frame's time), which spares a thread hand-over and a
    // queued screen image (8 MB at 1080p). A capture that falls behind
    // skips frames by the clock; the encoder has its own leaky queue.
    GstElement *scale = gst_element_factory_make("videoscale", nullptr);
    if (scale) {
        GstPad *captureOutput = gst_element_get_static_pad(scale, "sink");
        gst_pad_add_probe(captureOutput, GST_PAD_PROBE_TYPE_BUFFER, StaleFrameFilter::onFrame,
                          new StaleFrameFilter, StaleFrameFilter::free);
        // After the stale-frame rule, before the conversion and the encoder,
        // on the capture's own streaming thread (the change hint's answers
        // follow each grab there).
        m_unchangedFrames->setChangeHint(m_source->createChangeHint());
        UnchangedFrameFilter::installOn(captureOutput, m_unchangedFrames);
        gst_object_unref(captureOutput);
    }
    GstElement *convert = gst_element_factory_make("videoconvert", nullptr);
    if (convert)
        g_object_set(convert, "n-threads", 2, nullptr);
    m_videoCaps = gst_element_factory_make("capsfilter", "send-caps");
    // Until the answer names the codec, the converted frames end here.
    m_captured = gst_element_factory_make("tee", "captured");
    if (m_captured)
        g_object_set(m_captured, "allow-not-linked", TRUE, nullptr);
    applyCaps();
    if (!pipeline.addChain({video, m_rateCaps, scale, convert, m_videoCaps, m_captured}, "video"))
        return false;
    // Every codec the engine knows, as it would offer them by itself; the
    // preferences below narrow and order them to what can be sent here.
    const auto engineDefault = videoSenderCapabilities([](const char *) { return true; });
    if (!pipeline.addVideoTransceiver(codecPreferenceCaps(engineDefault).constData()))
        return false;
    pipeline.setSendPadHandler([this](GstPad *pad) { onVideoSendPad(pad); });
    appLogger().info(QStringLiteral("Applied content hint \"details\" to video track"));
    m_codecPreferencesSet = setCodecPreferences(pipeline);
    return true;
}

bool SessionMedia::setCodecPreferences(SessionPipeline &pipeline)
{
    const auto preferred = preferredVideoCodecs(videoSenderCapabilities(m_factoryAvailable), kDefaultCodecOrder);
    QString error;
    if (preferred.empty())
        error = QStringLiteral("the engine can send none of the codecs ") + kDefaultCodecOrder.join(QLatin1Char(','));
    else if (pipeline.setVideoCodecPreferences(codecPreferenceCaps(preferred), &error)) {
        QStringList names;
        for (const auto &codec : preferred)
            names << codec.mimeType;
        appLogger().fine(QStringLiteral("Video codec preferences: ") + names.join(QLatin1Char(',')));
        appLogger().info(QStringLiteral("succeeded to set codec preferences"));
        return true;
    }
    appLogger().warning(QStringLiteral("failed to set codec preferences"), error);
    return false;
}

void SessionMedia::onVideoCodecNegotiated(const NegotiatedVideoCodec &negotiated)
{
    if (m_negotiated)
        return;
    m_negotiated = negotiated;
    linkVideoEncoder();
}

void SessionMedia::onVideoSendPad(GstPad *pad)
{
    if (m_sendPad || !pad)
        return;
    m_sendPad.reset(GST_PAD(gst_object_ref(pad)), [](GstPad *p) { gst_object_unref(p); });
    linkVideoEncoder();
}

std::optional<VideoCodec> SessionMedia::videoCodec() const
{
    return m_videoLinked && m_negotiated ? std::optional<VideoCodec>(m_negotiated->codec) : std::nullopt;
}

// The encoder and payloader of the codec, after the encoder's leaky queue.
bool SessionMedia::makeVideoEncoder(VideoCodec codec, int payloadType, std::vector<GstElement *> *chain)
{
    GstElement *encoderQueue = gst_element_factory_make("queue", "encoder-queue");
    if (encoderQueue) {
        g_object_set(encoderQueue, "max-size-buffers", 1, "max-size-bytes", 0, "max-size-time", guint64(0), nullptr);
        gst_util_set_object_arg(G_OBJECT(encoderQueue), "leaky", "downstream");
    }
    m_encoder = gst_element_factory_make(encoderFactoryOf(codec), "encoder");
    m_payloader = gst_element_factory_make(payloaderFactoryOf(codec), nullptr);
    chain->push_back(encoderQueue);
    chain->push_back(m_encoder);
    if (codec == VideoCodec::h264) {
        GstElement *profile = gst_element_factory_make("capsfilter", nullptr);
        if (profile) {
            GstCaps *caps = gst_caps_from_string(kH264ProfileCaps);
            g_object_set(profile, "caps", caps, nullptr);
            gst_caps_unref(caps);
        }
        chain->push_back(profile);
    }
    chain->push_back(m_payloader);
    if (!m_encoder || !m_payloader)
        return false;
    if (codec == VideoCodec::h264) {
        applyX264Settings(m_encoder, x264SettingsFor(m_sentSize));
        applyH264PayloaderSettings(m_payloader);
    } else {
        applyVpxSettings(m_encoder, vpxSettingsFor(codec == VideoCodec::vp8, m_sentSize));
        applyVpxPayloaderSettings(m_payloader);
    }
    g_object_set(m_payloader, "pt", guint(payloadType), nullptr);
    return true;
}

// Links the encoder branch of the negotiated codec between the tee and
// webrtcbin's sink pad. The new elements play before the tee feeds them:
// a frame pushed into an element that is not yet playing would be refused,
// and the refusal would stop the capture.
void SessionMedia::linkVideoEncoder()
{
    if (m_videoLinked || !m_negotiated || !m_sendPad || !m_pipeline || !m_captured)
        return;
    m_videoLinked = true;
    const VideoCodec codec = m_negotiated->codec;
    std::vector<GstElement *> chain;
    const bool made = makeVideoEncoder(codec, m_negotiated->payloadType, &chain);
    if (!made) {
        for (GstElement *element : chain) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        m_encoder = m_payloader = nullptr;
    }
    bool linked = made && m_pipeline->addChain(chain, "video");
    if (linked) {
        GstPad *output = gst_element_get_static_pad(m_payloader, "src");
        linked = gst_pad_link(output, m_sendPad.get()) == GST_PAD_LINK_OK;
        gst_object_unref(output);
    }
    if (linked) {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            gst_element_sync_state_with_parent(*it);
        GstPad *encoderOutput = gst_element_get_static_pad(m_encoder, "src");
        UnchangedFrameFilter::watchKeyFrameRequests(encoderOutput, m_unchangedFrames);
        gst_object_unref(encoderOutput);
        GstPad *branch = gst_element_request_pad_simple(m_captured, "src_%u");
        GstPad *input = gst_element_get_static_pad(chain.front(), "sink");
        linked = branch && gst_pad_link(branch, input) == GST_PAD_LINK_OK;
        if (branch)
            gst_object_unref(branch);
        gst_object_unref(input);
    }
    if (!linked) {
        appLogger().severe(QStringLiteral("Adding track: video"),
                           QStringLiteral("cannot send %1 with %2").arg(encodingNameOf(codec),
                                                                        QLatin1String(encoderFactoryOf(codec))));
        if (m_onVideoLinked)
            m_onVideoLinked(false);
        return;
    }
    appLogger().info(QStringLiteral("Sending video as %1, payload %2 (%3)")
                         .arg(encodingNameOf(codec))
                         .arg(m_negotiated->payloadType)
                         .arg(QLatin1String(encoderFactoryOf(codec))));
    logContentHint();
    updateEncodingParameters();
    // The first frame goes at once, however still the screen.
    m_unchangedFrames->passNext();
    if (m_onVideoLinked)
        m_onVideoLinked(true);
}

bool SessionMedia::buildAudio(SessionPipeline &pipeline)
{
    QString audioError;
    GstElement *audio = m_source->createAudioSource(&audioError);
    if (!audio) {
        appLogger().warning(QStringLiteral("getDisplayMedia"), audioError);
        return true;
    }
    GstElement *audioQueue = gst_element_factory_make("queue", nullptr);
    g_object_set(audioQueue, "max-size-time", guint64(200 * GST_MSECOND), nullptr);
    gst_util_set_object_arg(G_OBJECT(audioQueue), "leaky", "downstream");
    GstElement *audioPay = gst_element_factory_make("rtpopuspay", nullptr);
    if (audioPay)
        g_object_set(audioPay, "pt", kAudioPayload, nullptr);
    // Opus is always "opus/48000/2" in SDP. Without the channel count an offer
    // made before the payloader's caps are known reads "OPUS/48000", which
    // browsers answer by rejecting the audio section.
    const QByteArray audioPreferences = QStringLiteral(
        "application/x-rtp,media=audio,encoding-name=OPUS,payload=%1,clock-rate=48000,"
        "encoding-params=(string)2")
        .arg(kAudioPayload).toUtf8();
    return pipeline.addSendBranch({audio, audioQueue, gst_element_factory_make("audioconvert", nullptr),
                                   gst_element_factory_make("audioresample", nullptr),
                                   gst_element_factory_make("opusenc", nullptr), audioPay},
                                  audioPreferences.constData(), "audio");
}

// The video track's content hint, "detail": screen content, where sharp text
// matters more than smooth motion. On this engine the hint is the encoder's
// still-image tuning beside zero latency (encoder_settings.h): weaker
// deblocking (-3:-3 instead of 0:0) keeps glyph edges from being smoothed,
// and stronger adaptive quantisation (1.2) spends bits on flat areas with
// fine lines. Above 1080p the ultrafast preset turns deblocking and adaptive
// quantisation off altogether, so the tuning has nothing left to change
// there. vp8enc and vp9enc have no such tuning. The hint's other half, keeping the resolution under load, is how the
// pipeline works anyway: when the encoder falls behind, the leaky queues
// before it drop whole frames (the frame rate gives way) and the size never
// drops by itself.
void SessionMedia::logContentHint()
{
    if (m_encoder && g_object_class_find_property(G_OBJECT_GET_CLASS(m_encoder), "tune")) {
        // What the encoder took, by the flags' short names.
        appLogger().fine(QStringLiteral("Content hint %1: x264 tune %2")
                             .arg(QLatin1String(kVideoContentHint),
                                  engineFlagNames(m_encoder, "tune").join(QLatin1Char('+'))));
    }
}

void SessionMedia::onQualityChangeRequest(const PresentConstraints *constraints, bool published)
{
    appLogger().info(qualityRequestLogLine(constraints ? *constraints : PresentConstraints{}));
    if (!published) {
        m_pendingQualityChange = constraints ? std::optional<PresentConstraints>(*constraints) : std::nullopt;
        return;
    }
    if (!constraints)
        return;
    const auto limits = limitsForQualityChange(*constraints);
    if (!limits)
        return;
    m_limits = *limits;
    if (!m_videoCaps)
        return;
    applyCaps();
    appLogger().info(QStringLiteral("Capture now %1x%2 at %3 fps, %4 kbit/s")
                         .arg(m_sentSize.width())
                         .arg(m_sentSize.height())
                         .arg(m_limits.frameRate)
                         .arg(m_bitrateKbps));
}

void SessionMedia::applyPendingQualityChange()
{
    if (!m_pendingQualityChange)
        return;
    const auto pending = *std::exchange(m_pendingQualityChange, std::nullopt);
    onQualityChangeRequest(pending ? &*pending : nullptr, true);
}

QSize SessionMedia::targetSize() const
{
    const QSize native = m_source ? m_source->nativeSize() : QSize();
    const FrameSize size = fitFrameSize({native.width(), native.height()}, m_limits.maxWidth,
                                        captureHeight(m_limits));
    return QSize(size.width, size.height);
}

// Puts the session's frame rate on the caps right after the source (which
// renegotiates) and its size on the caps before the encoder (videoscale
// follows); nothing is renegotiated with the peer.
void SessionMedia::applyCaps()
{
    if (!m_videoCaps || !m_rateCaps)
        return;
    m_sentSize = targetSize();
    int num = 30, den = 1;
    gst_util_double_to_fraction(m_limits.frameRate, &num, &den);
    GstCaps *rate = gst_caps_new_simple("video/x-raw", "framerate", GST_TYPE_FRACTION, num, den, nullptr);
    g_object_set(m_rateCaps, "caps", rate, nullptr);
    gst_caps_unref(rate);
    GstCaps *size = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
                                        m_sentSize.width(), "height", G_TYPE_INT, m_sentSize.height(),
                                        "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    g_object_set(m_videoCaps, "caps", size, nullptr);
    gst_caps_unref(size);
    m_encodedSize = m_sentSize;
    m_statistics.setEncodedSize(m_encodedSize.width(), m_encodedSize.height());
    updateEncodingParameters();
    // The encoder needs a frame to send the new size, however still the screen.
    m_unchangedFrames->passNext();
}

bool SessionMedia::updateEncodingParameters()
{
    if (!m_encoder)
        return false;
    const auto bitrate = maxBitrateForResolution(m_maxBitrateKbps, m_encodedSize.height(), m_encodedSize.width());
    m_bitrateKbps = int(bitrate / 1000);
    setEncoderBitrate(m_encoder, m_bitrateKbps);
    return true;
}

void SessionMedia::onEncodedSize(int width, int height)
{
    m_encodedSize = QSize(width, height);
    updateEncodingParameters();
}

// The first key frame, encoded before any transport exists, is lost; the
// stream becomes decodable at the next one. One is made the moment the
// transport connects, and a few more within the second after, for a receiver
// that builds its decoder on the first packets and drops what came before.
// The receiver's own request is answered at once as well; these bound the
// wait when that request is late or lost (the scheduled key frame may be
// seconds away).
void SessionMedia::sendFirstKeyFrames()
{
    for (const int delay : kFirstKeyFrameDelaysMs) {
        if (delay == 0)
            requestKeyFrame();
        else
            QTimer::singleShot(delay, m_guard, [this] { requestKeyFrame(); });
    }
}

// Asks the encoder for a key frame on its next frame; the unchanged-frame
// filter lets that frame through at once.
void SessionMedia::requestKeyFrame()
{
    if (!m_encoder)
        return;
    // Into the encoder's output pad, as the payloader passes the receiver's
    // requests on.
    GstPad *output = gst_element_get_static_pad(m_encoder, "src");
    if (!output)
        return;
    gst_pad_send_event(output, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
    gst_object_unref(output);
}

void SessionMedia::stop()
{
    m_unchangedFrames->stop();
    m_rateCaps = m_videoCaps = m_captured = m_encoder = m_payloader = nullptr;
    m_sendPad.reset();
    m_pipeline = nullptr;
}

} // namespace quorvel
