// The session's pipeline: the peer connection (webrtcbin with its ICE
// settings), the video and sound branches feeding its transceivers, the
// caps and encoder settings changed while it plays, and its teardown.
#include "media/rtc/rtc_session_private.h"

#include "media/capture/capture_source.h"
#include "media/rtc/peer_connection_config.h"
#include "media/rtc/stale_frame_filter.h"
#include "media/rtc/unchanged_frame_filter.h"

#include <gst/video/video.h>

namespace quorvel {

namespace {

constexpr int kVideoPayload = 96;
constexpr int kAudioPayload = 111;

void ensureGstreamer()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

// A pipeline that plays on after its session hung up, until the control
// message sent just before has left. webrtcbin queues a sent message and hands
// it to its SCTP stack on a thread of its own, which passes it on through DTLS
// and ICE on further threads; stopping the pipeline before then drops it. The
// message has been handed on when the channel's buffered amount is zero; a
// grace period covers the way out from there, and a limit bounds the wait
// when the transport is stuck.
class PipelineFlush : public QObject
{
public:
    static constexpr int kPollMs = 10;
    static constexpr int kGraceMs = 200;
    static constexpr int kLimitMs = 1000;

    // Takes over a reference to each.
    PipelineFlush(GstElement *pipeline, GstWebRTCDataChannel *channel)
        : QObject(QCoreApplication::instance()), m_pipeline(pipeline), m_channel(channel)
    {
        m_clock.start();
        connect(&m_poll, &QTimer::timeout, this, &PipelineFlush::check);
        m_poll.start(kPollMs);
    }

    ~PipelineFlush() override
    {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        g_object_unref(m_channel);
    }

private:
    void check()
    {
        guint64 buffered = 0;
        g_object_get(m_channel, "buffered-amount", &buffered, nullptr);
        if (buffered == 0 && !m_drained.isValid())
            m_drained.start();
        const bool sent = m_drained.isValid() && m_drained.elapsed() >= kGraceMs;
        if (!sent && m_clock.elapsed() < kLimitMs)
            return;
        if (!sent)
            appLogger().warning(QStringLiteral("The last control message may not have left before the hang-up"));
        m_poll.stop();
        deleteLater();
    }

    GstElement *m_pipeline;
    GstWebRTCDataChannel *m_channel;
    QTimer m_poll;
    QElapsedTimer m_clock;
    QElapsedTimer m_drained;
};

GstPadProbeReturn dropBuffers(GstPad *, GstPadProbeInfo *, gpointer)
{
    return GST_PAD_PROBE_DROP;
}

} // namespace

GstBusSyncReply RtcSession::Private::onBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *error = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        const QString source = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message)));
        const QString text = errorText(error);
        const QString details = QString::fromUtf8(debug ? debug : "");
        g_clear_error(&error);
        g_free(debug);
        post(bridgeOf(data), [source, text, details](Private *d) {
            d->onPipelineError(source, text, details);
        });
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) {
        GError *error = nullptr;
        gst_message_parse_warning(message, &error, nullptr);
        appLogger().fine(QStringLiteral("Media pipeline warning: ") + errorText(error));
        g_clear_error(&error);
    }
    // A sync handler that drops a message owns it.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

bool RtcSession::Private::buildPeerConnection()
{
    ensureGstreamer();
    const QVariantMap configuration = peerConnectionConfiguration(iceServers, options.iceGatheringContinually);
    appLogger().info(QStringLiteral("Peer connection: %1 ICE server(s), %2")
                         .arg(iceServers.size())
                         .arg(configuration.value(QStringLiteral("continualGatheringPolicy")).toString()));
    pipeline = gst_pipeline_new("rtc-session");
    webrtc = gst_element_factory_make("webrtcbin", "sender");
    if (!pipeline || !webrtc) {
        appLogger().severe(QStringLiteral("createPeerConnection"), QStringLiteral("webrtcbin is missing"));
        return false;
    }
    gst_bin_add(GST_BIN(pipeline), webrtc);
    gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");

    const EngineIceServers servers = engineIceServers(iceServers);
    if (!servers.stunServer.isEmpty())
        g_object_set(webrtc, "stun-server", servers.stunServer.toUtf8().constData(), nullptr);
    for (const QString &turn : servers.turnServers) {
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtc, "add-turn-server", turn.toUtf8().constData(), &added);
        if (!added)
            appLogger().warning(QStringLiteral("A TURN server was not accepted by the engine"));
    }
    for (const QString &url : servers.ignoredUrls)
        appLogger().warning(QStringLiteral("ICE server URL not usable: ") + url.section(QLatin1Char('?'), 0, 0));

    g_object_get(webrtc, "ice-agent", &iceAgent, nullptr);
    if (iceAgent && g_object_class_find_property(G_OBJECT_GET_CLASS(iceAgent), "agent"))
        g_object_get(iceAgent, "agent", &niceAgent, nullptr);
    if (iceAgent && g_object_class_find_property(G_OBJECT_GET_CLASS(iceAgent), "ice-tcp"))
        g_object_set(iceAgent, "ice-tcp", FALSE, nullptr);
    if (niceAgent) {
        g_object_set(niceAgent, "upnp", FALSE, "keepalive-conncheck", TRUE, "ice-tcp", FALSE, nullptr);
        for (const QString &address : options.iceLocalAddresses) {
            NiceAddress nice;
            nice_address_init(&nice);
            if (!nice_address_set_from_string(&nice, address.toUtf8().constData())
                || !nice_agent_add_local_address(niceAgent, &nice))
                appLogger().warning(QStringLiteral("Cannot gather on local address ") + address);
        }
    } else {
        appLogger().warning(QStringLiteral("ICE agent settings could not be applied"));
    }

    connect(webrtc, "on-negotiation-needed", G_CALLBACK(onNegotiationNeeded));
    connect(webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidateThread));
    connect(webrtc, "notify::connection-state", G_CALLBACK(onConnectionStateThread));
    connect(webrtc, "notify::ice-connection-state", G_CALLBACK(onOtherStateThread));
    connect(webrtc, "notify::ice-gathering-state", G_CALLBACK(onOtherStateThread));
    connect(webrtc, "notify::signaling-state", G_CALLBACK(onOtherStateThread));

    GstBus *bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, onBusMessage, new BridgePtr(bridge), freeBridgeNotify);
    gst_object_unref(bus);
    return true;
}

// Adds a chain to the pipeline, links it in order and hands its last
// element's source pad to a new sendonly transceiver.
bool RtcSession::Private::addSendBranch(const std::vector<GstElement *> &chain,
                                        const char *codecCaps, const char *kind)
{
    for (GstElement *element : chain) {
        if (!element) {
            appLogger().severe(QStringLiteral("Adding track: ") + QLatin1String(kind),
                               QStringLiteral("a GStreamer element is missing"));
            return false;
        }
        gst_bin_add(GST_BIN(pipeline), element);
    }
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        if (!gst_element_link(chain[i], chain[i + 1])) {
            appLogger().severe(QStringLiteral("Adding track: ") + QLatin1String(kind),
                               QStringLiteral("cannot link %1").arg(QString::fromUtf8(GST_ELEMENT_NAME(chain[i]))));
            return false;
        }
    }
    appLogger().info(QStringLiteral("Adding track: ") + QLatin1String(kind));
    GstPad *sink = gst_element_request_pad_simple(webrtc, "sink_%u");
    GstPad *src = gst_element_get_static_pad(chain.back(), "src");
    const bool linked = sink && src && gst_pad_link(src, sink) == GST_PAD_LINK_OK;
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    if (linked)
        g_object_get(sink, "transceiver", &transceiver, nullptr);
    if (src)
        gst_object_unref(src);
    if (sink)
        gst_object_unref(sink);
    if (!transceiver) {
        appLogger().severe(QStringLiteral("Adding track: ") + QLatin1String(kind),
                           QStringLiteral("no transceiver for the track"));
        return false;
    }
    GstCaps *caps = gst_caps_from_string(codecCaps);
    // Retransmission for video only: an offer whose audio section carries
    // an rtx payload and its FID group is refused by browsers ("Failed to
    // add remote stream ssrc"), and lost sound is concealed, not resent.
    const gboolean nack = qstrcmp(kind, "video") == 0;
    g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, "do-nack", nack,
                 "codec-preferences", caps, nullptr);
    gst_caps_unref(caps);
    gst_object_unref(transceiver);
    return true;
}

bool RtcSession::Private::buildMedia(QString *error)
{
    GstElement *video = source->createVideoSource(error);
    if (!video)
        return false;
    const QSize size = targetSize();
    const bool large = size.width() * size.height() > 1920 * 1080;
    rateCaps = gst_element_factory_make("capsfilter", "rate-caps");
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
        unchangedFrames->setChangeHint(source->createChangeHint());
        UnchangedFrameFilter::installOn(captureOutput, unchangedFrames);
        gst_object_unref(captureOutput);
    }
    GstElement *convert = gst_element_factory_make("videoconvert", nullptr);
    if (convert)
        g_object_set(convert, "n-threads", 2, nullptr);
    videoCaps = gst_element_factory_make("capsfilter", "send-caps");
    GstElement *encoderQueue = gst_element_factory_make("queue", "encoder-queue");
    g_object_set(encoderQueue, "max-size-buffers", 1, "max-size-bytes", 0, "max-size-time", guint64(0), nullptr);
    gst_util_set_object_arg(G_OBJECT(encoderQueue), "leaky", "downstream");
    encoder = gst_element_factory_make("x264enc", "encoder");
    if (encoder) {
        gst_util_set_object_arg(G_OBJECT(encoder), "tune", "zerolatency");
        gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", large ? "ultrafast" : "superfast");
        // Two slice threads encode 1080p in time with room to spare; each
        // one more costs memory and, on a busy machine, one more wait for a
        // core. Larger screens keep four.
        g_object_set(encoder, "bframes", 0, "threads", large ? 4 : 2, "key-int-max", 120, "vbv-buf-capacity", 300,
                     "option-string", "scenecut=0", nullptr);
        GstPad *encoderOutput = gst_element_get_static_pad(encoder, "src");
        UnchangedFrameFilter::watchKeyFrameRequests(encoderOutput, unchangedFrames);
        gst_object_unref(encoderOutput);
    }
    GstElement *profile = gst_element_factory_make("capsfilter", nullptr);
    if (profile) {
        GstCaps *caps = gst_caps_from_string("video/x-h264,profile=constrained-baseline");
        g_object_set(profile, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }
    GstElement *pay = gst_element_factory_make("rtph264pay", nullptr);
    videoPayloader = pay;
    if (pay) {
        g_object_set(pay, "config-interval", -1, "mtu", 1200, "pt", kVideoPayload, nullptr);
        gst_util_set_object_arg(G_OBJECT(pay), "aggregate-mode", "zero-latency");
    }
    applyCaps();
    const QByteArray videoPreferences = QStringLiteral(
        "application/x-rtp,media=video,encoding-name=H264,payload=%1,clock-rate=90000,"
        "packetization-mode=(string)1").arg(kVideoPayload).toUtf8();
    if (!addSendBranch({video, rateCaps, scale, convert, videoCaps, encoderQueue, encoder, profile, pay},
                       videoPreferences.constData(), "video"))
        return false;
    applyDetailContentHint();
    appLogger().info(QStringLiteral("succeeded to set codec preferences"));

    if (options.shareAudio && isScreenSource && source->hasAudio()) {
        QString audioError;
        GstElement *audio = source->createAudioSource(&audioError);
        if (!audio) {
            appLogger().warning(QStringLiteral("getDisplayMedia"), audioError);
        } else {
            GstElement *audioQueue = gst_element_factory_make("queue", nullptr);
            g_object_set(audioQueue, "max-size-time", guint64(200 * GST_MSECOND), nullptr);
            gst_util_set_object_arg(G_OBJECT(audioQueue), "leaky", "downstream");
            GstElement *audioPay = gst_element_factory_make("rtpopuspay", nullptr);
            if (audioPay)
                g_object_set(audioPay, "pt", kAudioPayload, nullptr);
            // Opus is always "opus/48000/2" in SDP. Without the channel
            // count an offer made before the payloader's caps are known
            // reads "OPUS/48000", which browsers answer by rejecting the
            // audio section.
            const QByteArray audioPreferences = QStringLiteral(
                "application/x-rtp,media=audio,encoding-name=OPUS,payload=%1,clock-rate=48000,"
                "encoding-params=(string)2")
                .arg(kAudioPayload).toUtf8();
            if (!addSendBranch({audio, audioQueue, gst_element_factory_make("audioconvert", nullptr),
                                gst_element_factory_make("audioresample", nullptr),
                                gst_element_factory_make("opusenc", nullptr), audioPay},
                               audioPreferences.constData(), "audio"))
                return false;
        }
    }
    return true;
}

// The video track's content hint, "detail": screen content, where sharp text
// matters more than smooth motion. On this engine the hint is the encoder's
// still-image tuning beside zero latency: weaker deblocking (-3:-3 instead of
// 0:0) keeps glyph edges from being smoothed, and stronger adaptive
// quantisation (1.2) spends bits on flat areas with fine lines. Above 1080p
// the ultrafast preset turns deblocking and adaptive quantisation off
// altogether, so the tuning has nothing left to change there. The hint's other
// half, keeping the resolution under load, is how the pipeline works anyway:
// when the encoder falls behind, the leaky queues before it drop whole frames
// (the frame rate gives way) and the size never drops by itself.
void RtcSession::Private::applyDetailContentHint()
{
    if (encoder) {
        gst_util_set_object_arg(G_OBJECT(encoder), "tune", "zerolatency+stillimage");
        // What the encoder took, by the flags' short names.
        guint tune = 0;
        g_object_get(encoder, "tune", &tune, nullptr);
        GParamSpec *spec = g_object_class_find_property(G_OBJECT_GET_CLASS(encoder), "tune");
        auto *flags = static_cast<GFlagsClass *>(g_type_class_ref(G_PARAM_SPEC_VALUE_TYPE(spec)));
        QStringList names;
        for (guint i = 0; i < flags->n_values; ++i) {
            if (flags->values[i].value != 0 && (tune & flags->values[i].value) == flags->values[i].value)
                names << QString::fromUtf8(flags->values[i].value_nick);
        }
        g_type_class_unref(flags);
        appLogger().fine(QStringLiteral("Content hint %1: x264 tune %2")
                             .arg(QLatin1String(kVideoContentHint), names.join(QLatin1Char('+'))));
    }
    appLogger().info(QStringLiteral("Applied content hint \"details\" to video track"));
}

QSize RtcSession::Private::targetSize() const
{
    const QSize native = source ? source->nativeSize() : QSize();
    const FrameSize size = fitFrameSize({native.width(), native.height()}, limits.maxWidth,
                                        captureHeight(limits));
    return QSize(size.width, size.height);
}

// Puts the session's frame rate on the caps right after the source (which
// renegotiates) and its size on the caps before the encoder (videoscale
// follows); nothing is renegotiated with the peer.
void RtcSession::Private::applyCaps()
{
    if (!videoCaps || !rateCaps)
        return;
    sentSize = targetSize();
    int num = 30, den = 1;
    gst_util_double_to_fraction(limits.frameRate, &num, &den);
    GstCaps *rate = gst_caps_new_simple("video/x-raw", "framerate", GST_TYPE_FRACTION, num, den, nullptr);
    g_object_set(rateCaps, "caps", rate, nullptr);
    gst_caps_unref(rate);
    GstCaps *size = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
                                        sentSize.width(), "height", G_TYPE_INT, sentSize.height(),
                                        "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    g_object_set(videoCaps, "caps", size, nullptr);
    gst_caps_unref(size);
    encodedWidth = sentSize.width();
    encodedHeight = sentSize.height();
    statistics.setEncodedSize(encodedWidth, encodedHeight);
    updateEncodingParameters();
    // The encoder needs a frame to send the new size, however still the screen.
    unchangedFrames->passNext();
}

// The first key frame, encoded before any transport exists, is lost; the
// stream becomes decodable at the next one. One is made the moment the
// transport connects, and a few more within the second after, for a receiver
// that builds its decoder on the first packets and drops what came before.
// The receiver's own request is answered at once as well; these bound the
// wait when that request is late or lost (the scheduled key frame may be
// seconds away).
void RtcSession::Private::sendFirstKeyFrames()
{
    for (const int delay : kFirstKeyFrameDelaysMs) {
        if (delay == 0)
            requestKeyFrame();
        else
            QTimer::singleShot(delay, q, [this] { requestKeyFrame(); });
    }
}

// Asks the encoder for a key frame on its next frame; the unchanged-frame
// filter lets that frame through at once.
void RtcSession::Private::requestKeyFrame()
{
    if (!encoder)
        return;
    // Into the encoder's output pad, as the payloader passes the receiver's
    // requests on.
    GstPad *output = gst_element_get_static_pad(encoder, "src");
    if (!output)
        return;
    gst_pad_send_event(output, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
    gst_object_unref(output);
}

bool RtcSession::Private::updateEncodingParameters()
{
    if (!encoder)
        return false;
    const auto bitrate = maxBitrateForResolution(options.encoderPreset.parameters.maxBitrateKbps,
                                                 encodedHeight, encodedWidth);
    bitrateKbps = int(bitrate / 1000);
    g_object_set(encoder, "bitrate", guint(bitrateKbps), nullptr);
    return true;
}

void RtcSession::Private::dropMedia()
{
    if (!webrtc || mediaDropped)
        return;
    mediaDropped = true;
    gst_element_foreach_sink_pad(
        webrtc,
        [](GstElement *, GstPad *pad, gpointer) -> gboolean {
            gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                              dropBuffers, nullptr, nullptr);
            return TRUE;
        },
        nullptr);
}

void RtcSession::Private::releasePeerConnection()
{
    bridge->closed = true;
    livenessTimer.stop();
    GstWebRTCDataChannel *flushChannel = nullptr;
    if (pipeline && controlChannel && controlChannelState == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN
        && lastControlMessage.isValid() && lastControlMessage.elapsed() < PipelineFlush::kLimitMs)
        flushChannel = GST_WEBRTC_DATA_CHANNEL(g_object_ref(controlChannel));
    // Before the capture stops (unchanged_frame_filter.h).
    unchangedFrames->stop();
    if (pipeline) {
        GstBus *bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        if (flushChannel)
            dropMedia();
        else
            gst_element_set_state(pipeline, GST_STATE_NULL);
    }
    releaseDataChannels();
    if (niceAgent) {
        g_object_unref(niceAgent);
        niceAgent = nullptr;
    }
    if (iceAgent) {
        g_object_unref(iceAgent);
        iceAgent = nullptr;
    }
    if (flushChannel)
        new PipelineFlush(pipeline, flushChannel);
    else if (pipeline)
        gst_object_unref(pipeline);
    pipeline = nullptr;
    webrtc = rateCaps = videoCaps = encoder = nullptr;
    remoteDescriptionSet = true;
    waitingCandidates.clear();
}

} // namespace quorvel
