#include "media/rtc/rtc_session.h"

#include "app/logging.h"
#include "connection/channel/channel_socket.h"
#include "media/capture/capture_limits.h"
#include "media/capture/capture_source.h"
#include "media/rtc/control_messages.h"
#include "media/rtc/peer_connection_config.h"
#include "media/rtc/sdp_rules.h"
#include "media/stats/rtc_log_writer.h"
#include "media/stats/session_statistics.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <atomic>
#include <cmath>
#include <deque>

namespace quorvel {

namespace {

constexpr int kVideoPayload = 96;
constexpr int kAudioPayload = 111;
const char kTouchChannelLabel[] = "pc-dc";
const char kControlChannelLabel[] = "pc-dc-control";

void ensureGstreamer()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

QString dataChannelStateName(int state)
{
    switch (state) {
    case GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING:
        return QStringLiteral("RTCDataChannelConnecting");
    case GST_WEBRTC_DATA_CHANNEL_STATE_OPEN:
        return QStringLiteral("RTCDataChannelOpen");
    case GST_WEBRTC_DATA_CHANNEL_STATE_CLOSING:
        return QStringLiteral("RTCDataChannelClosing");
    case GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED:
        return QStringLiteral("RTCDataChannelClosed");
    default:
        return QStringLiteral("RTCDataChannelUnknown");
    }
}

QString enumValueName(GType type, int value)
{
    GEnumClass *klass = static_cast<GEnumClass *>(g_type_class_ref(type));
    GEnumValue *entry = g_enum_get_value(klass, value);
    QString name = entry ? QString::fromUtf8(entry->value_nick) : QString::number(value);
    g_type_class_unref(klass);
    return name;
}

QString errorText(GError *error)
{
    return error ? QString::fromUtf8(error->message) : QString();
}

// A live source that fell behind (a stalled thread, a slow start) may push
// the frames it owes back to back once it runs again; on a fast downstream
// the leaky queues let them all through and the encoder sends the backlog as
// a burst. A frame more than kStaleFrameAge behind the clock that comes
// sooner than one frame's duration after the last frame let through is
// dropped: a source that catches up is thinned out to its own rate, while
// frames on time, and a source that is always late but keeps its pace, pass.
constexpr GstClockTimeDiff kStaleFrameAge = 100 * GST_MSECOND;

struct StaleFrameFilter {
    std::optional<GstClockTime> lastPassed;

    static void free(gpointer data) { delete static_cast<StaleFrameFilter *>(data); }

    // Returns whether a frame of this age and duration, seen at this clock
    // time, is dropped.
    bool drop(GstClockTimeDiff age, GstClockTime duration, GstClockTime now)
    {
        if (age > kStaleFrameAge && GST_CLOCK_TIME_IS_VALID(duration) && lastPassed && now >= *lastPassed
            && now - *lastPassed < duration)
            return true;
        lastPassed = now;
        return false;
    }

    static GstPadProbeReturn onFrame(GstPad *pad, GstPadProbeInfo *info, gpointer data)
    {
        GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
            return GST_PAD_PROBE_OK;
        GstElement *element = gst_pad_get_parent_element(pad);
        if (!element)
            return GST_PAD_PROBE_OK;
        GstClock *clock = gst_element_get_clock(element);
        const GstClockTime base = gst_element_get_base_time(element);
        gst_object_unref(element);
        if (!clock)
            return GST_PAD_PROBE_OK;
        const GstClockTime now = gst_clock_get_time(clock);
        gst_object_unref(clock);
        GstEvent *event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
        if (!event)
            return GST_PAD_PROBE_OK;
        const GstSegment *segment = nullptr;
        gst_event_parse_segment(event, &segment);
        guint64 runningTime = 0;
        const int sign =
            gst_segment_to_running_time_full(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer), &runningTime);
        gst_event_unref(event);
        if (sign <= 0 || now < base)
            return GST_PAD_PROBE_OK;
        const GstClockTimeDiff age =
            GstClockTimeDiff(now - base) - (GstClockTimeDiff(runningTime) + gst_pad_get_offset(pad));
        return static_cast<StaleFrameFilter *>(data)->drop(age, GST_BUFFER_DURATION(buffer), now) ? GST_PAD_PROBE_DROP
                                                                                                : GST_PAD_PROBE_OK;
    }
};

} // namespace

struct RtcSession::Private {
    // The link between engine threads and the session: engine callbacks hold
    // a reference and queue their work to the main thread, where the session
    // is looked up again and a closed session is skipped.
    struct Bridge {
        QPointer<RtcSession> session;
        bool closed = false; // main thread only
    };
    using BridgePtr = std::shared_ptr<Bridge>;

    RtcSession *q;
    RtcSessionOptions options;
    RtcSessionCallbacks callbacks;
    std::function<void()> sessionFailed;
    QPointer<ReconnectStateNotifier> reconnectState;
    BridgePtr bridge;

    std::shared_ptr<CaptureSource> source;
    bool isScreenSource = false;
    QList<RtcIceServer> iceServers;
    std::function<void(bool)> startResult;

    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    GstElement *rateCaps = nullptr;  // frame rate, right after the source
    GstElement *videoCaps = nullptr; // size and format, before the encoder
    GstElement *encoder = nullptr;
    GObject *iceAgent = nullptr;
    NiceAgent *niceAgent = nullptr;
    GstWebRTCDataChannel *touchChannel = nullptr;
    GstWebRTCDataChannel *controlChannel = nullptr;
    std::optional<int> controlChannelState;

    bool offerRequested = false;
    bool offerSent = false;
    std::vector<RtcSignal> outgoingCandidates; // held only until the offer is out
    bool remoteDescriptionSet = false;
    std::deque<RtcSignal> waitingCandidates;

    bool published = false;
    bool connectedOnce = false;
    bool paused = false;
    bool hungUp = false;
    QRect resumeRect, stopRect;
    std::optional<std::optional<PresentConstraints>> pendingQualityChange;

    CaptureLimits limits;
    int encodedWidth = 1920;
    int encodedHeight = 1080;
    QSize sentSize;
    int bitrateKbps = 0;

    std::optional<PeerConnectionState> state;
    std::shared_ptr<std::atomic<qint64>> lastReceivedUs = std::make_shared<std::atomic<qint64>>(0);
    QTimer livenessTimer;
    bool probesInstalled = false;
    GstElement *videoPayloader = nullptr;
    SessionStatistics statistics;

    explicit Private(RtcSession *session) : q(session), bridge(std::make_shared<Bridge>())
    {
        bridge->session = session;
    }

    // ---- thread hand-over -------------------------------------------------

    template <typename F>
    static void post(const BridgePtr &bridge, F &&work)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [bridge, work = std::forward<F>(work)]() mutable {
                if (bridge->closed || !bridge->session)
                    return;
                try {
                    work(bridge->session->d.get());
                } catch (const std::exception &e) {
                    appLogger().warning(QStringLiteral("Unhandled exception"), QString::fromUtf8(e.what()));
                }
            },
            Qt::QueuedConnection);
    }

    static BridgePtr &bridgeOf(gpointer data) { return *static_cast<BridgePtr *>(data); }
    static void freeBridge(gpointer data, GClosure *) { delete static_cast<BridgePtr *>(data); }
    static void freeBridgeNotify(gpointer data) { delete static_cast<BridgePtr *>(data); }

    void connect(gpointer instance, const char *signal, GCallback callback)
    {
        g_signal_connect_data(instance, signal, callback, new BridgePtr(bridge), freeBridge, GConnectFlags(0));
    }

    GstPromise *promise(GstPromiseChangeFunc func)
    {
        return gst_promise_new_with_change_func(func, new BridgePtr(bridge), freeBridgeNotify);
    }

    // ---- engine callbacks (engine threads) --------------------------------

    static void onNegotiationNeeded(GstElement *, gpointer data)
    {
        post(bridgeOf(data), [](Private *d) { d->createOffer(); });
    }

    static void onIceCandidateThread(GstElement *, guint mline, gchar *candidate, gpointer data)
    {
        post(bridgeOf(data), [mline, text = QString::fromUtf8(candidate)](Private *d) {
            d->onIceCandidate(int(mline), text);
        });
    }

    static void onConnectionStateThread(GObject *object, GParamSpec *, gpointer data)
    {
        GstWebRTCPeerConnectionState value;
        g_object_get(object, "connection-state", &value, nullptr);
        post(bridgeOf(data), [value](Private *d) { d->onEngineConnectionState(value); });
    }

    static void onOtherStateThread(GObject *object, GParamSpec *spec, gpointer data)
    {
        int value = 0;
        g_object_get(object, spec->name, &value, nullptr);
        const QString name = QString::fromUtf8(spec->name);
        const QString text = enumValueName(spec->value_type, value);
        post(bridgeOf(data), [name, text](Private *) {
            if (name == QLatin1String("signaling-state"))
                appLogger().info(QStringLiteral("onSignalingState: ") + text);
            else if (name == QLatin1String("ice-gathering-state"))
                appLogger().info(QStringLiteral("onIceGatheringState: ") + text);
            else
                appLogger().info(QStringLiteral("onIceConnectionState: ") + text);
        });
    }

    static void onChannelStateThread(GObject *object, GParamSpec *, gpointer data)
    {
        GstWebRTCDataChannelState value;
        gchar *label = nullptr;
        g_object_get(object, "ready-state", &value, "label", &label, nullptr);
        post(bridgeOf(data), [value, label = QString::fromUtf8(label)](Private *d) {
            d->onChannelState(label, int(value));
        });
        g_free(label);
    }

    static void onChannelStringThread(GObject *object, gchar *text, gpointer data)
    {
        gchar *label = nullptr;
        g_object_get(object, "label", &label, nullptr);
        post(bridgeOf(data), [label = QString::fromUtf8(label), text = QByteArray(text ? text : "")](Private *d) {
            d->onChannelText(label, text);
        });
        g_free(label);
    }

    static void onChannelDataThread(GObject *object, GBytes *bytes, gpointer data)
    {
        gchar *label = nullptr;
        g_object_get(object, "label", &label, nullptr);
        const gsize size = bytes ? g_bytes_get_size(bytes) : 0;
        post(bridgeOf(data), [label = QString::fromUtf8(label), size](Private *d) {
            d->onChannelBinary(label, size);
        });
        g_free(label);
    }

    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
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

    static GstPadProbeReturn onReceived(GstPad *, GstPadProbeInfo *, gpointer data)
    {
        static_cast<std::shared_ptr<std::atomic<qint64>> *>(data)->get()->store(g_get_monotonic_time());
        return GST_PAD_PROBE_OK;
    }

    static void freeCounter(gpointer data) { delete static_cast<std::shared_ptr<std::atomic<qint64>> *>(data); }

    static void onOfferCreated(GstPromise *promise, gpointer data)
    {
        const GstStructure *reply = gst_promise_get_reply(promise);
        QString sdp, error;
        GstWebRTCSessionDescription *offer = nullptr;
        GError *gerror = nullptr;
        if (reply && gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr)) {
            gchar *text = gst_sdp_message_as_text(offer->sdp);
            sdp = QString::fromUtf8(text);
            g_free(text);
            gst_webrtc_session_description_free(offer);
        } else if (reply && gst_structure_get(reply, "error", G_TYPE_ERROR, &gerror, nullptr)) {
            error = errorText(gerror);
            g_clear_error(&gerror);
        } else {
            error = QStringLiteral("no offer");
        }
        gst_promise_unref(promise);
        post(bridgeOf(data), [sdp, error](Private *d) { d->onOffer(sdp, error); });
    }

    static QString promiseError(GstPromise *promise)
    {
        if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
            return QStringLiteral("the engine did not answer");
        const GstStructure *reply = gst_promise_get_reply(promise);
        GError *gerror = nullptr;
        if (reply && gst_structure_get(reply, "error", G_TYPE_ERROR, &gerror, nullptr)) {
            QString text = errorText(gerror);
            g_clear_error(&gerror);
            return text.isEmpty() ? QStringLiteral("failed") : text;
        }
        return {};
    }

    static void onLocalDescriptionSet(GstPromise *promise, gpointer data)
    {
        const QString error = promiseError(promise);
        gst_promise_unref(promise);
        post(bridgeOf(data), [error](Private *d) { d->onLocalDescription(error); });
    }

    static void onRemoteDescriptionSet(GstPromise *promise, gpointer data)
    {
        const QString error = promiseError(promise);
        gst_promise_unref(promise);
        post(bridgeOf(data), [error](Private *d) { d->onRemoteDescription(error); });
    }

    // ---- main thread ------------------------------------------------------

    bool buildPeerConnection()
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
    bool addSendBranch(const std::vector<GstElement *> &chain, const char *codecCaps, const char *kind)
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

    bool buildMedia(QString *error)
    {
        GstElement *video = source->createVideoSource(error);
        if (!video)
            return false;
        const QSize size = targetSize();
        const bool large = size.width() * size.height() > 1920 * 1080;
        rateCaps = gst_element_factory_make("capsfilter", "rate-caps");
        GstElement *sourceQueue = gst_element_factory_make("queue", "capture-queue");
        g_object_set(sourceQueue, "max-size-buffers", 2, "max-size-bytes", 0, "max-size-time", guint64(0), nullptr);
        gst_util_set_object_arg(G_OBJECT(sourceQueue), "leaky", "downstream");
        if (sourceQueue) {
            GstPad *queueInput = gst_element_get_static_pad(sourceQueue, "sink");
            gst_pad_add_probe(queueInput, GST_PAD_PROBE_TYPE_BUFFER, StaleFrameFilter::onFrame,
                              new StaleFrameFilter, StaleFrameFilter::free);
            gst_object_unref(queueInput);
        }
        GstElement *scale = gst_element_factory_make("videoscale", nullptr);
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
            g_object_set(encoder, "bframes", 0, "threads", 4, "key-int-max", 120, "vbv-buf-capacity", 300,
                         "option-string", "scenecut=0", nullptr);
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
        if (!addSendBranch({video, rateCaps, sourceQueue, scale, convert, videoCaps, encoderQueue, encoder, profile, pay},
                           videoPreferences.constData(), "video"))
            return false;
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

    GstWebRTCDataChannel *createDataChannel(const char *label, int id)
    {
        GstStructure *settings = gst_structure_new("application/data-channel", "ordered", G_TYPE_BOOLEAN, TRUE,
                                                   "protocol", G_TYPE_STRING, "sctp", "negotiated",
                                                   G_TYPE_BOOLEAN, FALSE, "id", G_TYPE_INT, id, nullptr);
        GstWebRTCDataChannel *channel = nullptr;
        g_signal_emit_by_name(webrtc, "create-data-channel", label, settings, &channel);
        gst_structure_free(settings);
        if (!channel)
            return nullptr;
        connect(channel, "notify::ready-state", G_CALLBACK(onChannelStateThread));
        connect(channel, "on-message-string", G_CALLBACK(onChannelStringThread));
        connect(channel, "on-message-data", G_CALLBACK(onChannelDataThread));
        return channel;
    }

    QSize targetSize() const
    {
        const QSize native = source ? source->nativeSize() : QSize();
        const FrameSize size = fitFrameSize({native.width(), native.height()}, limits.maxWidth,
                                            captureHeight(limits));
        return QSize(size.width, size.height);
    }

    // Puts the session's frame rate on the caps right after the source (which
    // renegotiates) and its size on the caps before the encoder (videoscale
    // follows); nothing is renegotiated with the peer.
    void applyCaps()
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
    }

    bool updateEncodingParameters()
    {
        if (!encoder)
            return false;
        const auto bitrate = maxBitrateForResolution(options.encoderPreset.parameters.maxBitrateKbps,
                                                     encodedHeight, encodedWidth);
        bitrateKbps = int(bitrate / 1000);
        g_object_set(encoder, "bitrate", guint(bitrateKbps), nullptr);
        return true;
    }

    void start(const std::shared_ptr<CaptureSource> &captureSource, const QList<RtcIceServer> &servers,
               std::function<void(bool)> result)
    {
        source = captureSource;
        isScreenSource = source && source->kind() == CaptureSource::Kind::Screen;
        iceServers = servers;
        startResult = std::move(result);
        if (!buildPeerConnection()) {
            finishStart(false);
            return;
        }
        if (RtcLogWriter::instance().startEventLog(webrtc != nullptr))
            appLogger().info(QStringLiteral("Start RTC event log: ") + RtcLogWriter::instance().eventLogPath());
        limits = CaptureLimits{};
        QString error;
        if (!source) {
            error = QStringLiteral("no source");
        } else {
            BridgePtr b = bridge;
            source->setErrorHandler([b](const QString &message) {
                post(b, [message](Private *d) { d->onCaptureError(message); });
            });
        }
        if (!source || !buildMedia(&error)) {
            appLogger().severe(QStringLiteral("getDisplayMedia"), error);
            q->hangUp();
            finishStart(false);
            return;
        }
        gst_element_set_state(pipeline, GST_STATE_READY);
        touchChannel = createDataChannel(kTouchChannelLabel, 1);
        controlChannel = createDataChannel(kControlChannelLabel, 2);
        if (!touchChannel || !controlChannel) {
            appLogger().severe(QStringLiteral("createDataChannel"), QStringLiteral("the engine refused a data channel"));
            q->hangUp();
            finishStart(false);
            return;
        }
        if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            appLogger().severe(QStringLiteral("getDisplayMedia"), QStringLiteral("the media pipeline did not start"));
            q->hangUp();
            finishStart(false);
        }
    }

    void finishStart(bool ok)
    {
        if (auto result = std::exchange(startResult, nullptr))
            result(ok);
    }

    void createOffer()
    {
        if (offerRequested || !webrtc)
            return;
        offerRequested = true;
        g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise(onOfferCreated));
    }

    void onOffer(const QString &sdp, const QString &error)
    {
        if (!error.isEmpty()) {
            appLogger().severe(QStringLiteral("createOffer"), error);
            finishStart(false);
            return;
        }
        const QString rewritten = rewriteH264ProfileLevelId(sdp);
        GstSDPMessage *message = nullptr;
        gst_sdp_message_new_from_text(rewritten.toUtf8().constData(), &message);
        offerSdp = rewritten;
        GstWebRTCSessionDescription *offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
        g_signal_emit_by_name(webrtc, "set-local-description", offer, promise(onLocalDescriptionSet));
        gst_webrtc_session_description_free(offer);
    }

    QString offerSdp;

    void onLocalDescription(const QString &error)
    {
        if (!error.isEmpty()) {
            appLogger().severe(QStringLiteral("setLocalDescription"), error);
            finishStart(false);
            return;
        }
        RtcSignal offer;
        offer.type = RtcSignalType::offer;
        offer.sdp = offerSdp;
        if (callbacks.sendPresentSignal)
            callbacks.sendPresentSignal(offer);
        offerSent = true;
        for (const auto &candidate : std::exchange(outgoingCandidates, {})) {
            if (callbacks.sendPresentSignal)
                callbacks.sendPresentSignal(candidate);
        }
        RtcLogWriter::instance().logEvent(QStringLiteral("local-description"), {{"type", "offer"}, {"sdp", offerSdp.toStdString()}});
        statistics.setSource(std::make_shared<WebrtcStatsSource>(webrtc, EncoderProbe::install(encoder, videoPayloader)));
        statistics.startStats();
        if (options.keepAwake)
            options.keepAwake->rtcPublishing();
        published = true;
        if (pendingQualityChange) {
            const auto pending = *std::exchange(pendingQualityChange, std::nullopt);
            q->onQualityChangeRequest(pending ? &*pending : nullptr);
        }
        finishStart(true);
    }

    QString midOf(int mline) const
    {
        QString mid;
        GstWebRTCSessionDescription *local = nullptr;
        g_object_get(webrtc, "local-description", &local, nullptr);
        if (local) {
            if (mline >= 0 && guint(mline) < gst_sdp_message_medias_len(local->sdp))
                mid = QString::fromUtf8(
                    gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(local->sdp, guint(mline)), "mid"));
            gst_webrtc_session_description_free(local);
        }
        return mid;
    }

    void onIceCandidate(int mline, const QString &candidate)
    {
        appLogger().info(QStringLiteral("onIceCandidate: ") + candidate);
        RtcLogWriter::instance().logEvent(QStringLiteral("local-candidate"), {{"mline", mline}, {"candidate", candidate.toStdString()}});
        RtcSignal signal;
        signal.type = RtcSignalType::candidate;
        signal.candidate = candidate;
        const QString mid = midOf(mline);
        if (!mid.isEmpty())
            signal.sdpMid = mid;
        signal.sdpMLineIndex = mline;
        if (!offerSent) {
            outgoingCandidates.push_back(signal);
            return;
        }
        if (callbacks.sendPresentSignal)
            callbacks.sendPresentSignal(signal);
    }

    void handleSignal(const RtcSignal &signal)
    {
        switch (signal.type) {
        case RtcSignalType::answer: {
            if (!webrtc)
                return;
            GstSDPMessage *message = nullptr;
            if (gst_sdp_message_new_from_text(signal.sdp.toUtf8().constData(), &message) != GST_SDP_OK) {
                appLogger().severe(QStringLiteral("setRemoteDescription"), QStringLiteral("the answer is not SDP"));
                return;
            }
            RtcLogWriter::instance().logEvent(QStringLiteral("remote-description"), {{"type", "answer"}, {"sdp", signal.sdp.toStdString()}});
            GstWebRTCSessionDescription *answer =
                gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
            g_signal_emit_by_name(webrtc, "set-remote-description", answer, promise(onRemoteDescriptionSet));
            gst_webrtc_session_description_free(answer);
            return;
        }
        case RtcSignalType::candidate:
            if (hungUp)
                return;
            RtcLogWriter::instance().logEvent(QStringLiteral("remote-candidate"), {{"candidate", signal.candidate.toStdString()}});
            if (!remoteDescriptionSet) {
                waitingCandidates.push_back(signal);
                return;
            }
            addCandidate(signal);
            return;
        case RtcSignalType::offer:
            appLogger().warning(QStringLiteral("An offer from the receiver is not supported; ignored"));
            return;
        }
    }

    void onRemoteDescription(const QString &error)
    {
        if (!error.isEmpty()) {
            appLogger().severe(QStringLiteral("setRemoteDescription"), error);
            return; // waiting candidates keep waiting until the hang-up drops them
        }
        if (remoteDescriptionSet)
            return;
        appLogger().fine(QStringLiteral("Remote description set"));
        remoteDescriptionSet = true;
        while (!waitingCandidates.empty()) {
            const RtcSignal next = waitingCandidates.front();
            waitingCandidates.pop_front();
            addCandidate(next);
        }
    }

    void addCandidate(const RtcSignal &signal)
    {
        if (!webrtc || signal.candidate.isEmpty())
            return;
        int mline = signal.sdpMLineIndex.value_or(-1);
        if (mline < 0 && signal.sdpMid) {
            GstWebRTCSessionDescription *remote = nullptr;
            g_object_get(webrtc, "remote-description", &remote, nullptr);
            if (remote) {
                for (guint i = 0; i < gst_sdp_message_medias_len(remote->sdp); ++i) {
                    if (QString::fromUtf8(gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(remote->sdp, i),
                                                                          "mid"))
                        == *signal.sdpMid)
                        mline = int(i);
                }
                gst_webrtc_session_description_free(remote);
            }
        }
        if (mline < 0) {
            appLogger().warning(QStringLiteral("addCandidate"), QStringLiteral("candidate without a media line"));
            return;
        }
        appLogger().fine(QStringLiteral("Adding remote candidate for media line %1").arg(mline));
        g_signal_emit_by_name(webrtc, "add-ice-candidate", guint(mline), signal.candidate.toUtf8().constData());
    }

    // ---- connection state and liveness -------------------------------------

    void onEngineConnectionState(GstWebRTCPeerConnectionState value)
    {
        switch (value) {
        case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
            if (!state || *state == PeerConnectionState::New)
                setState(PeerConnectionState::Connecting);
            break;
        case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
            lastReceivedUs->store(g_get_monotonic_time());
            if (!connectedOnce) {
                installReceiveProbes();
                livenessTimer.start(options.liveness.checkIntervalMs);
            }
            setState(PeerConnectionState::Connected);
            break;
        case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
            setState(PeerConnectionState::Failed);
            break;
        case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
            setState(PeerConnectionState::Closed);
            break;
        default:
            break;
        }
    }

    // Every packet the ICE transport delivers (RTCP reports, DTLS, data)
    // counts as a sign of life.
    void installReceiveProbes()
    {
        if (probesInstalled || !webrtc)
            return;
        GstIterator *it = gst_bin_iterate_recurse(GST_BIN(webrtc));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            GstElement *element = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory *factory = gst_element_get_factory(element);
            if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "nicesrc") == 0) {
                GstPad *pad = gst_element_get_static_pad(element, "src");
                if (pad) {
                    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                                      onReceived, new std::shared_ptr<std::atomic<qint64>>(lastReceivedUs),
                                      freeCounter);
                    gst_object_unref(pad);
                    probesInstalled = true;
                }
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        if (!probesInstalled)
            appLogger().warning(QStringLiteral("No ICE transport found to watch; liveness is not derived"));
    }

    void checkLiveness()
    {
        if (!probesInstalled || !state)
            return;
        const qint64 silenceMs = (g_get_monotonic_time() - lastReceivedUs->load()) / 1000;
        if (silenceMs >= options.liveness.failedAfterMs)
            setState(PeerConnectionState::Failed);
        else if (silenceMs >= options.liveness.disconnectedAfterMs && *state == PeerConnectionState::Connected)
            setState(PeerConnectionState::Disconnected);
        else if (silenceMs < options.liveness.disconnectedAfterMs && *state == PeerConnectionState::Disconnected)
            setState(PeerConnectionState::Connected);
    }

    void setState(PeerConnectionState next)
    {
        if (hungUp || (state && *state == next))
            return;
        if (state && (*state == PeerConnectionState::Failed || *state == PeerConnectionState::Closed))
            return;
        state = next;
        onConnectionState(next);
    }

    void setReconnect(ChannelReconnectState value)
    {
        if (reconnectState)
            reconnectState->setValue(value);
    }

    bool reconnecting() const
    {
        return reconnectState && reconnectState->value() == ChannelReconnectState::reconnecting;
    }

    void onConnectionState(PeerConnectionState value)
    {
        appLogger().info(QStringLiteral("Peer connection state: ") + peerConnectionStateName(value));
        RtcLogWriter::instance().logEvent(QStringLiteral("connection-state"), {{"state", peerConnectionStateName(value).toStdString()}});
        if (callbacks.onPeerConnectionState)
            callbacks.onPeerConnectionState(value);
        switch (value) {
        case PeerConnectionState::Connected: {
            if (reconnecting())
                setReconnect(ChannelReconnectState::success);
            connectedOnce = true;
            const bool result = updateEncodingParameters();
            appLogger().info(QStringLiteral("updateEncodingParameters result: {%1}")
                                 .arg(result ? QStringLiteral("true") : QStringLiteral("false")));
            break;
        }
        case PeerConnectionState::Disconnected:
            setReconnect(ChannelReconnectState::reconnecting);
            break;
        case PeerConnectionState::Failed:
            if (reconnecting())
                setReconnect(ChannelReconnectState::fail);
            q->hangUp();
            if (sessionFailed)
                sessionFailed();
            break;
        default:
            break;
        }
    }

    // An error of any element (capture, encoder or transport) ends the session.
    void onPipelineError(const QString &element, const QString &message, const QString &details)
    {
        if (hungUp)
            return;
        appLogger().severe(QStringLiteral("Media pipeline error in ") + element, message, details);
        failSession();
    }

    void onCaptureError(const QString &message)
    {
        if (hungUp)
            return;
        appLogger().severe(QStringLiteral("Capture error"), message);
        failSession();
    }

    void failSession()
    {
        q->hangUp();
        if (sessionFailed)
            sessionFailed();
    }

    // ---- data channels ----------------------------------------------------

    void onChannelState(const QString &label, int value)
    {
        const QString name = dataChannelStateName(value);
        RtcLogWriter::instance().logEvent(QStringLiteral("data-channel-state"), {{"label", label.toStdString()}, {"state", name.toStdString()}});
        if (label == QLatin1String(kTouchChannelLabel)) {
            appLogger().info(QStringLiteral("Data channel state of touchback: ") + name);
        } else if (label == QLatin1String(kControlChannelLabel)) {
            appLogger().info(QStringLiteral("Data channel state of control: ") + name);
            controlChannelState = value;
            if (value == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
                Q_EMIT q->controlChannelOpened();
        }
    }

    void onChannelText(const QString &label, const QByteArray &text)
    {
        if (label != QLatin1String(kControlChannelLabel))
            return; // "pc-dc" carries binary touch messages only
        QString error;
        const auto message = parseControlMessage(text, &error);
        if (!message) {
            // Receiver input: dropped with a warning; the channel lives on.
            appLogger().warning(QStringLiteral("_onControlMessage"), maskChannelSecrets(error));
            return;
        }
        switch (message->kind) {
        case ControlMessage::Kind::stopPresent:
            if (callbacks.onStopFromPeer)
                callbacks.onStopFromPeer();
            break;
        case ControlMessage::Kind::changePresentQuality:
            q->onQualityChangeRequest(message->constraints ? &*message->constraints : nullptr);
            break;
        case ControlMessage::Kind::other:
            break;
        }
    }

    void onChannelBinary(const QString &label, gsize size)
    {
        if (label == QLatin1String(kTouchChannelLabel))
            appLogger().fine(QStringLiteral("Touch message of %1 bytes not injected: touchback is not enabled in this build")
                                 .arg(size));
    }

    // ---- teardown ---------------------------------------------------------

    void releasePeerConnection()
    {
        bridge->closed = true;
        livenessTimer.stop();
        if (pipeline) {
            GstBus *bus = gst_element_get_bus(pipeline);
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
            gst_element_set_state(pipeline, GST_STATE_NULL);
        }
        for (GstWebRTCDataChannel **channel : {&touchChannel, &controlChannel}) {
            if (*channel) {
                g_signal_handlers_disconnect_matched(*channel, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                                     reinterpret_cast<gpointer>(onChannelStateThread), nullptr);
                g_signal_handlers_disconnect_matched(*channel, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                                     reinterpret_cast<gpointer>(onChannelStringThread), nullptr);
                g_signal_handlers_disconnect_matched(*channel, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                                     reinterpret_cast<gpointer>(onChannelDataThread), nullptr);
                g_object_unref(*channel);
                *channel = nullptr;
            }
        }
        controlChannelState.reset();
        if (niceAgent) {
            g_object_unref(niceAgent);
            niceAgent = nullptr;
        }
        if (iceAgent) {
            g_object_unref(iceAgent);
            iceAgent = nullptr;
        }
        if (pipeline) {
            gst_object_unref(pipeline);
            pipeline = nullptr;
        }
        webrtc = rateCaps = videoCaps = encoder = nullptr;
        remoteDescriptionSet = true;
        waitingCandidates.clear();
    }
};

RtcSession::RtcSession(RtcSessionOptions options, RtcSessionCallbacks callbacks,
                       ReconnectStateNotifier *reconnectState, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(this))
{
    d->options = std::move(options);
    if (!d->options.keepAwake)
        d->options.keepAwake = std::make_shared<KeepAwakeHook>();
    d->callbacks = std::move(callbacks);
    d->reconnectState = reconnectState;
    QObject::connect(&d->livenessTimer, &QTimer::timeout, this, [this] { d->checkLiveness(); });
    d->statistics.setEncodedSizeListener([this](int width, int height) {
        d->encodedWidth = width;
        d->encodedHeight = height;
        d->updateEncodingParameters();
    });
}

RtcSession::~RtcSession()
{
    d->releasePeerConnection();
}

void RtcSession::setSessionFailed(std::function<void()> sessionFailed)
{
    d->sessionFailed = std::move(sessionFailed);
}

void RtcSession::start(std::shared_ptr<CaptureSource> source, const QList<RtcIceServer> &iceServers,
                       std::function<void(bool)> result)
{
    if (d->pipeline || d->hungUp) {
        appLogger().warning(QStringLiteral("The session was already started"));
        if (result)
            result(false);
        return;
    }
    d->start(source, iceServers, std::move(result));
}

void RtcSession::handleSignal(const RtcSignal &signal)
{
    d->handleSignal(signal);
}

void RtcSession::pause(const QString &sessionId, const QRect &resumeRect, const QRect &stopRect)
{
    d->paused = true;
    d->resumeRect = resumeRect;
    d->stopRect = stopRect;
    sendControlMessage(pausePresentMessage(sessionId));
}

void RtcSession::resume(const QString &sessionId)
{
    d->paused = false;
    d->resumeRect = {};
    d->stopRect = {};
    sendControlMessage(resumePresentMessage(sessionId));
}

void RtcSession::clearPaused()
{
    d->paused = false;
}

void RtcSession::hangUp()
{
    if (d->hungUp)
        return;
    d->hungUp = true;
    d->paused = false;
    d->statistics.stopStatsTimer();
    d->statistics.reportHangUp();
    d->livenessTimer.stop();
    d->options.keepAwake->rtcHangUp();
    if (d->options.restoreAudioOutput)
        d->options.restoreAudioOutput();
    // The stream, then the peer connection.
    d->published = false;
    if (d->source)
        d->source->setErrorHandler(nullptr);
    if (d->reconnecting())
        d->setReconnect(ChannelReconnectState::fail);
    RtcLogWriter::instance().stopEventLog();
    d->statistics.setSource(nullptr);
    d->releasePeerConnection();
    appLogger().info(QStringLiteral("RTC session hung up"));
    Q_EMIT hungUp();
}

void RtcSession::disableTracks()
{
    // Stops sending at once; the hang-up that follows releases everything.
    if (d->pipeline)
        gst_element_set_state(d->pipeline, GST_STATE_PAUSED);
}

void RtcSession::sendControlMessage(const QByteArray &envelope)
{
    if (!d->controlChannel || d->controlChannelState != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
        return;
    GError *error = nullptr;
    if (!gst_webrtc_data_channel_send_string_full(d->controlChannel, envelope.constData(), &error)) {
        appLogger().warning(QStringLiteral("sendControlMessage"), errorText(error));
        g_clear_error(&error);
    }
}

void RtcSession::onQualityChangeRequest(const PresentConstraints *constraints)
{
    appLogger().info(qualityRequestLogLine(constraints ? *constraints : PresentConstraints{}));
    if (!d->published) {
        d->pendingQualityChange = constraints ? std::optional<PresentConstraints>(*constraints) : std::nullopt;
        return;
    }
    if (!constraints)
        return;
    const auto limits = limitsForQualityChange(*constraints);
    if (!limits)
        return;
    d->limits = *limits;
    if (!d->pipeline)
        return;
    d->applyCaps();
    appLogger().info(QStringLiteral("Capture now %1x%2 at %3 fps, %4 kbit/s")
                         .arg(d->sentSize.width())
                         .arg(d->sentSize.height())
                         .arg(d->limits.frameRate)
                         .arg(d->bitrateKbps));
}

bool RtcSession::updateEncodingParameters()
{
    return d->updateEncodingParameters();
}

QVariantMap RtcSession::iceCandidateReport() const
{
    QJsonArray urls;
    for (const auto &server : d->iceServers) {
        for (const QString &url : server.urls)
            urls.append(url);
    }
    QVariantMap report{{QStringLiteral("iceServers"), QString::fromUtf8(QJsonDocument(urls).toJson(QJsonDocument::Compact))}};
    if (const auto aggregator = d->statistics.statsAggregator())
        report.insert(QStringLiteral("candidates"), QString::fromStdString(aggregator->candidateLists().dump()));
    return report;
}

SessionStatistics &RtcSession::statistics() const { return d->statistics; }
bool RtcSession::published() const { return d->published; }
bool RtcSession::connectedOnce() const { return d->connectedOnce; }
bool RtcSession::paused() const { return d->paused; }
bool RtcSession::isHungUp() const { return d->hungUp; }
bool RtcSession::isScreenSource() const { return d->isScreenSource; }
QSize RtcSession::sentSize() const { return d->sentSize; }
double RtcSession::frameRate() const { return d->limits.frameRate; }
int RtcSession::encoderBitrateKbps() const { return d->bitrateKbps; }

QString RtcSession::controlChannelState() const
{
    return d->controlChannelState ? dataChannelStateName(*d->controlChannelState) : QString();
}

CaptureLimits RtcSession::captureLimits() const
{
    return d->limits;
}

} // namespace quorvel
