// The session's pipeline: the peer connection (webrtcbin with its ICE
// settings), the send branches feeding its transceivers, and its teardown.
#include "media/rtc/session_pipeline.h"

#include "media/rtc/peer_connection_config.h"
#include "media/rtc/webrtc_helpers.h"

#include <QElapsedTimer>
#include <QTimer>

namespace quorvel {

namespace {

// Comes first in build(), because no element can be made before the library is initialised; later
// sessions find it initialised and skip the call.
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
    // With the buffer empty at the first poll, the flush ends about 210 ms after the hang-up (10 +
    // 200). If it empties only at 900 ms, the limit at 1000 ms cuts the grace period short and the
    // warning is logged.
    static constexpr int kPollMs = 10;
    static constexpr int kGraceMs = 200;
    static constexpr int kLimitMs = 1000;

    // Takes over a reference to each.
    PipelineFlush(GstElement *pipeline, GstWebRTCDataChannel *channel)
        : QObject(QCoreApplication::instance()), m_pipeline(pipeline), m_channel(channel)
    {
        // The application object is the parent because the session is going away. A flush still
        // waiting when the application ends is deleted with it, and the destructor then stops the
        // pipeline.
        m_clock.start();
        connect(&m_poll, &QTimer::timeout, this, &PipelineFlush::check);
        m_poll.start(kPollMs);
    }

    // An element must be in the NULL state before its last reference goes, so the state change
    // comes before the unref.
    ~PipelineFlush() override
    {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        g_object_unref(m_channel);
    }

private:
    void check()
    {
        // Must be a 64-bit variable: g_object_get writes through the pointer with the property's
        // own width.
        guint64 buffered = 0;
        g_object_get(m_channel, "buffered-amount", &buffered, nullptr);
        // Started once, at the first poll that sees zero; a later non-zero amount does not restart
        // the grace period.
        if (buffered == 0 && !m_drained.isValid())
            m_drained.start();
        const bool sent = m_drained.isValid() && m_drained.elapsed() >= kGraceMs;
        if (!sent && m_clock.elapsed() < kLimitMs)
            return;
        if (!sent)
            appLogger().warning(QStringLiteral("The last control message may not have left before the hang-up"));
        // deleteLater() only takes effect back in the event loop, so the timer is stopped first to
        // keep check() from running again until then.
        m_poll.stop();
        deleteLater();
    }

    GstElement *m_pipeline;
    GstWebRTCDataChannel *m_channel;
    QTimer m_poll;
    QElapsedTimer m_clock;
    QElapsedTimer m_drained;
};

// A dropped buffer counts as delivered for the element that pushed it, so the branches run on
// without a flow error while nothing reaches webrtcbin.
GstPadProbeReturn dropBuffers(GstPad *, GstPadProbeInfo *, gpointer)
{
    return GST_PAD_PROBE_DROP;
}

} // namespace

// Engine callbacks are given the bridge, not this object, so halt() can cut them off by closing
// it.
SessionPipeline::SessionPipeline(QObject *guard, ErrorHandler onError)
    : m_bridge(std::make_shared<Bridge>(guard, this)), m_onError(std::move(onError))
{
}

// After an earlier release() the pipeline pointer is null, so this neither stops nor frees a
// pipeline that a PipelineFlush has taken over.
SessionPipeline::~SessionPipeline()
{
    halt(false);
    release(nullptr);
}

// An upper bound for the wait itself; check() tests it only once per poll, and stopping the
// pipeline comes on top.
int SessionPipeline::flushLimitMs()
{
    return PipelineFlush::kLimitMs;
}

// Runs on whichever thread posted the message, often a streaming thread. It therefore only copies
// the texts and posts them through the bridge; the error handler is not called from here.
GstBusSyncReply SessionPipeline::onBusMessage(GstBus *, GstMessage *message, gpointer data)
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
        heldShared<Bridge>(data)->post([source, text, details](SessionPipeline *pipeline) {
            if (pipeline->m_onError)
                pipeline->m_onError(source, text, details);
        });
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) {
        // Warnings are only logged; they never reach the error handler.
        GError *error = nullptr;
        gst_message_parse_warning(message, &error, nullptr);
        appLogger().fine(QStringLiteral("Media pipeline warning: ") + errorText(error));
        g_clear_error(&error);
    }
    // A sync handler that drops a message owns it.
    gst_message_unref(message);
    // Applies to the message types ignored above as well, so nothing piles up in the bus's queue.
    return GST_BUS_DROP;
}

// Must succeed before branches or transceivers are added, since those use m_pipeline and m_webrtc
// unchecked. Only a missing pipeline or webrtcbin makes it fail; ICE settings that cannot be
// applied are logged and the build goes on.
bool SessionPipeline::build(const QList<RtcIceServer> &iceServers, const QStringList &localAddresses,
                            bool gatherContinually)
{
    ensureGstreamer();
    m_iceServers = iceServers;
    const QVariantMap configuration = peerConnectionConfiguration(iceServers, gatherContinually);
    appLogger().info(QStringLiteral("Peer connection: %1 ICE server(s), %2")
                         .arg(iceServers.size())
                         .arg(configuration.value(QStringLiteral("continualGatheringPolicy")).toString()));
    m_pipeline = gst_pipeline_new("rtc-session");
    m_webrtc = gst_element_factory_make("webrtcbin", "sender");
    if (!m_pipeline || !m_webrtc) {
        appLogger().severe(QStringLiteral("createPeerConnection"), QStringLiteral("webrtcbin is missing"));
        return false;
    }
    // The bin takes over the floating reference, so m_webrtc is a borrowed pointer, valid only as
    // long as the pipeline.
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
    gst_util_set_object_arg(G_OBJECT(m_webrtc), "bundle-policy", "max-bundle");
    configureIce(localAddresses);
    // Connected before any branch or transceiver is added, so that no pad is announced unheard.
    connectHolding(m_webrtc, "pad-added", G_CALLBACK(onPadAdded), m_bridge);

    GstBus *bus = gst_element_get_bus(m_pipeline);
    // The bus holds its own share of the bridge, freed by the last argument when halt() clears the
    // handler.
    gst_bus_set_sync_handler(bus, onBusMessage, holdShared(m_bridge), freeHeldShared<Bridge>);
    gst_object_unref(bus);
    return true;
}

void SessionPipeline::configureIce(const QStringList &localAddresses)
{
    const EngineIceServers servers = engineIceServers(m_iceServers);
    if (!servers.stunServer.isEmpty())
        g_object_set(m_webrtc, "stun-server", servers.stunServer.toUtf8().constData(), nullptr);
    // The signal is emitted once per server because webrtcbin's turn-server property holds only
    // one.
    for (const QString &turn : servers.turnServers) {
        gboolean added = FALSE;
        g_signal_emit_by_name(m_webrtc, "add-turn-server", turn.toUtf8().constData(), &added);
        if (!added)
            appLogger().warning(QStringLiteral("A TURN server was not accepted by the engine"));
    }
    // Only the part before the query is logged: "turn:host:3478?transport=tcp" becomes
    // "turn:host:3478".
    for (const QString &url : servers.ignoredUrls)
        appLogger().warning(QStringLiteral("ICE server URL not usable: ") + url.section(QLatin1Char('?'), 0, 0));

    g_object_get(m_webrtc, "ice-agent", &m_iceAgent, nullptr);
    // Not every ICE implementation exposes its libnice agent, and reading an unknown property only
    // raises a GLib warning. Without the property m_niceAgent stays null and the warning at the
    // end is logged. Both reads return a reference, which release() gives back.
    if (m_iceAgent && g_object_class_find_property(G_OBJECT_GET_CLASS(m_iceAgent), "agent"))
        g_object_get(m_iceAgent, "agent", &m_niceAgent, nullptr);
    if (m_iceAgent && g_object_class_find_property(G_OBJECT_GET_CLASS(m_iceAgent), "ice-tcp"))
        g_object_set(m_iceAgent, "ice-tcp", FALSE, nullptr);
    if (m_niceAgent) {
        // With keepalive-conncheck the keepalives are requests that expect an answer, so a peer
        // that has gone silent is noticed.
        g_object_set(m_niceAgent, "upnp", FALSE, "keepalive-conncheck", TRUE, "ice-tcp", FALSE, nullptr);
        // An empty list leaves libnice to find the local addresses by itself; once one is added,
        // it gathers only on those given.
        for (const QString &address : localAddresses) {
            NiceAddress nice;
            nice_address_init(&nice);
            if (!nice_address_set_from_string(&nice, address.toUtf8().constData())
                || !nice_agent_add_local_address(m_niceAgent, &nice))
                appLogger().warning(QStringLiteral("Cannot gather on local address ") + address);
        }
    } else {
        appLogger().warning(QStringLiteral("ICE agent settings could not be applied"));
    }

}

void SessionPipeline::onPadAdded(GstElement *, GstPad *pad, gpointer data)
{
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SINK)
        return;
    // The reference goes with the work, also when the work is dropped.
    std::shared_ptr<GstPad> held(GST_PAD(gst_object_ref(pad)), [](GstPad *p) { gst_object_unref(p); });
    // Posted rather than done here, so that m_videoTransceiver and the handler are not touched
    // from the signal's thread.
    heldShared<Bridge>(data)->post([held](SessionPipeline *pipeline) {
        // Only the video transceiver's: the pads requested for other
        // branches are announced too.
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(held.get()), "transceiver"))
            g_object_get(held.get(), "transceiver", &transceiver, nullptr);
        // Only the addresses are compared, so the reference from g_object_get can be dropped
        // before the handler runs. Until addVideoTransceiver() has succeeded nothing matches.
        const bool video = transceiver && transceiver == pipeline->m_videoTransceiver;
        if (transceiver)
            gst_object_unref(transceiver);
        if (video && pipeline->m_onSendPad)
            pipeline->m_onSendPad(held.get());
    });
}

// Leaves the first element's input and the last one's output open for the caller to connect. After
// a failure, the elements already added stay in the bin and go with the pipeline.
bool SessionPipeline::addChain(const std::vector<GstElement *> &chain, const char *kind)
{
    for (GstElement *element : chain) {
        if (!element) {
            appLogger().severe(QStringLiteral("Adding track: ") + QLatin1String(kind),
                               QStringLiteral("a GStreamer element is missing"));
            return false;
        }
        gst_bin_add(GST_BIN(m_pipeline), element);
    }
    // Starts only when all elements are in the bin, as linking needs a common parent. Four
    // elements give three links; writing i + 1 < size() also keeps an empty chain from wrapping
    // below zero.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        if (!gst_element_link(chain[i], chain[i + 1])) {
            appLogger().severe(QStringLiteral("Adding track: ") + QLatin1String(kind),
                               QStringLiteral("cannot link %1").arg(QString::fromUtf8(GST_ELEMENT_NAME(chain[i]))));
            return false;
        }
    }
    return true;
}

// Adds a chain to the pipeline, links it in order and hands its last
// element's source pad to a new sendonly transceiver.
bool SessionPipeline::addSendBranch(const std::vector<GstElement *> &chain, const char *codecCaps, const char *kind)
{
    if (!addChain(chain, kind))
        return false;
    appLogger().info(QStringLiteral("Adding track: ") + QLatin1String(kind));
    // Requesting the pad is what makes webrtcbin create the transceiver, which is then read back
    // from the pad.
    GstPad *sink = gst_element_request_pad_simple(m_webrtc, "sink_%u");
    GstPad *src = gst_element_get_static_pad(chain.back(), "src");
    const bool linked = sink && src && gst_pad_link(src, sink) == GST_PAD_LINK_OK;
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    if (linked)
        g_object_get(sink, "transceiver", &transceiver, nullptr);
    if (src)
        gst_object_unref(src);
    if (sink)
        gst_object_unref(sink);
    // Also reached when a pad is missing or the link failed, because the transceiver is read only
    // after a successful link.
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

// Unlike addSendBranch(), this links no media: the transceiver exists for the offer, and its sink
// pad comes later through onPadAdded(), which recognises it by m_videoTransceiver.
bool SessionPipeline::addVideoTransceiver(const char *codecCaps)
{
    GstCaps *caps = gst_caps_from_string(codecCaps);
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    if (caps)
        g_signal_emit_by_name(m_webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, caps,
                              &transceiver);
    if (caps)
        gst_caps_unref(caps);
    if (!transceiver) {
        appLogger().severe(QStringLiteral("Adding track: video"), QStringLiteral("no transceiver for the track"));
        return false;
    }
    appLogger().info(QStringLiteral("Adding track: video"));
    g_object_set(transceiver, "do-nack", TRUE, nullptr);
    if (m_videoTransceiver)
        gst_object_unref(m_videoTransceiver);
    m_videoTransceiver = transceiver; // the reference the signal gave
    return true;
}

// Requires a non-null error. False means that no transceiver was changed: either the text did not
// parse as caps or there was no video transceiver.
bool SessionPipeline::setVideoCodecPreferences(const QByteArray &codecCaps, QString *error)
{
    GArray *transceivers = nullptr;
    g_signal_emit_by_name(m_webrtc, "get-transceivers", &transceivers);
    GstCaps *caps = gst_caps_from_string(codecCaps.constData());
    int set = 0;
    for (guint i = 0; transceivers && caps && i < transceivers->len; ++i) {
        // Borrowed from the array, so it is used only before the array is released below.
        GstWebRTCRTPTransceiver *transceiver = g_array_index(transceivers, GstWebRTCRTPTransceiver *, i);
        GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
        g_object_get(transceiver, "kind", &kind, nullptr);
        if (kind != GST_WEBRTC_KIND_VIDEO)
            continue;
        g_object_set(transceiver, "codec-preferences", caps, nullptr);
        ++set;
    }
    if (caps)
        gst_caps_unref(caps);
    if (transceivers)
        g_array_unref(transceivers);
    if (!caps)
        *error = QStringLiteral("the codec preferences are not caps");
    else if (set == 0)
        *error = QStringLiteral("there is no video transceiver");
    return caps && set > 0;
}

// True means the change was accepted, not completed: an asynchronous change counts as success too.
bool SessionPipeline::setState(GstState state)
{
    return m_pipeline && gst_element_set_state(m_pipeline, state) != GST_STATE_CHANGE_FAILURE;
}

// The control message does not pass through these sink pads, so it still leaves while sound and
// picture stop. The probes are never removed; the flag prevents a second set.
void SessionPipeline::dropMedia()
{
    if (!m_webrtc || m_mediaDropped)
        return;
    m_mediaDropped = true;
    gst_element_foreach_sink_pad(
        m_webrtc,
        [](GstElement *, GstPad *pad, gpointer) -> gboolean {
            // Payloaders may push whole lists of packets, which a probe for single buffers would
            // let through.
            gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                              dropBuffers, nullptr, nullptr);
            return TRUE;
        },
        nullptr);
}

// The bridge is closed and the bus handler removed before the pipeline stops, so nothing the
// shutdown raises is reported. With flushing the pipeline plays on, and release() must then be
// given the channel so that a PipelineFlush stops it.
void SessionPipeline::halt(bool flushing)
{
    m_bridge->close();
    if (!m_pipeline)
        return;
    GstBus *bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    if (flushing)
        dropMedia();
    else
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
}

// Call after halt(). Takes over the caller's reference to flushChannel in every case: it goes to
// the PipelineFlush, or is dropped here when there is no pipeline.
void SessionPipeline::release(GstWebRTCDataChannel *flushChannel)
{
    if (m_videoTransceiver) {
        gst_object_unref(m_videoTransceiver);
        m_videoTransceiver = nullptr;
    }
    if (m_niceAgent) {
        g_object_unref(m_niceAgent);
        m_niceAgent = nullptr;
    }
    if (m_iceAgent) {
        g_object_unref(m_iceAgent);
        m_iceAgent = nullptr;
    }
    // Not stored anywhere: the flush deletes itself when done. Without a channel only the
    // reference is dropped, which relies on halt(false) having stopped the pipeline.
    if (flushChannel && m_pipeline)
        new PipelineFlush(m_pipeline, flushChannel);
    else if (m_pipeline)
        gst_object_unref(m_pipeline);
    else if (flushChannel)
        g_object_unref(flushChannel);
    m_pipeline = nullptr;
    m_webrtc = nullptr;
}

} // namespace quorvel
