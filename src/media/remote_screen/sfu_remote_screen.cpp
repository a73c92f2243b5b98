/*
 * Receives a remote screen through an SFU with two webrtcbin peers in one pipeline. connect()
 * builds the peers and channels and starts the signal, whose ready call leads through
 * create-offer, onPublisherOffer() and join to onJoinReply(). Each SFU offer runs through
 * onSubscriberOffer(), onSubscriberRemoteSet(), onAnswerCreated() and onSubscriberAnswer(). The
 * static Engine callbacks pass their results to the SfuRemoteScreen methods with post(), while the
 * channel list and the touch pointer are used from several threads and sit behind channelsLock.
 * close() ends the session: it silences the signal, releases the Engine and then clears the sink.
 */
#include "media/remote_screen/sfu_remote_screen.h"

#include "base/logging.h"
#include "common/session_types.h"
#include "media/remote_screen/remote_audio_branch.h"
#include "media/remote_screen/remote_video_branch.h"
#include "media/remote_screen/remote_video_sink.h"
#include "media/remote_screen/websocket_sfu_signal.h"
#include "media/rtc/peer_connection_config.h"
#include "media/rtc/engine_bridge.h"
#include "media/rtc/rtc_types.h"
#include "media/rtc/webrtc_helpers.h"

#include <QPointer>
#include <QUuid>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <utility>
#include <mutex>
#include <vector>

namespace quorvel {

// Holds the GStreamer side of one session. It is shared rather than owned outright because signal
// handlers and promises carry a pointer to it, which of() reads back from their data argument. The
// pipeline is the one element reference held here; publisher and subscriber are borrowed from it
// and become null together with it in release().
struct SfuRemoteScreen::Engine : EngineBridge<SfuRemoteScreen> {
    explicit Engine(SfuRemoteScreen *owner) : EngineBridge(owner, owner) {}

    GstElement *pipeline = nullptr;
    GstElement *publisher = nullptr;
    GstElement *subscriber = nullptr;
    RemoteVideoSink *sink = nullptr;
    // Set by the first decoded frame on a streaming thread and read by hasVideo() on the caller's,
    // hence atomic.
    std::atomic<bool> firstFrame{false};
    std::mutex channelsLock;
    std::vector<GstWebRTCDataChannel *> channels; // every channel we hold a reference to
    GstWebRTCDataChannel *touch = nullptr;        // one of channels: the touch channel
    QByteArray touchLabel;
    // UI thread: candidates waiting for their peer's remote description.
    bool remoteSet[2] = {false, false};
    // Pairs of media line index and candidate text. Both arrays are indexed by transport: 0 is the
    // publisher, 1 the subscriber.
    std::vector<std::pair<int, QString>> pending[2];

    using Ptr = std::shared_ptr<Engine>;
    static const Ptr &of(gpointer data) { return heldShared<Engine>(data); }

    // Takes a reference of its own, which release() gives back. The caller's reference is left as
    // it was.
    void hold(GstWebRTCDataChannel *channel)
    {
        std::lock_guard<std::mutex> lock(channelsLock);
        channels.push_back(GST_WEBRTC_DATA_CHANNEL(g_object_ref(channel)));
    }

    // Any thread. False when the touch channel is missing or not open.
    bool sendOnTouchChannel(const QByteArray &bytes)
    {
        // The lock stays held through the send because release() drops the channel references
        // under the same lock; without it the channel could be freed between the check and the
        // send.
        std::lock_guard<std::mutex> lock(channelsLock);
        if (closed() || !touch)
            return false;
        GstWebRTCDataChannelState state;
        g_object_get(touch, "ready-state", &state, nullptr);
        if (state != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
            return false;
        // g_bytes_new() copies the bytes, so the QByteArray need not outlive the call.
        GBytes *data = g_bytes_new(bytes.constData(), gsize(bytes.size()));
        const gboolean sent = gst_webrtc_data_channel_send_data_full(touch, data, nullptr);
        g_bytes_unref(data);
        return sent;
    }

    static void onIceCandidate(GstElement *webrtc, guint mline, gchar *candidate, gpointer data)
    {
        const Ptr &engine = of(data);
        // The result is the transport index that trickle() sends along, so it must agree with the
        // indexes of remoteSet and pending. The text is copied into a QString because the signal's
        // string is only valid during the emission.
        const int target = webrtc == engine->publisher ? 0 : 1;
        engine->post([target, mline, text = QString::fromUtf8(candidate)](SfuRemoteScreen *owner) {
            owner->onLocalCandidate(target, int(mline), text);
        });
    }

    // Connected to the subscriber alone, so the publisher's state is neither logged nor reported.
    // The state is read here, at the time of the change, and travels by value to the UI thread.
    static void onConnectionState(GstElement *webrtc, GParamSpec *, gpointer data)
    {
        GstWebRTCPeerConnectionState state;
        g_object_get(webrtc, "connection-state", &state, nullptr);
        const PeerConnectionState value = peerConnectionStateOf(state);
        of(data)->post([value](SfuRemoteScreen *owner) {
            owner->onConnectionState(peerConnectionStateName(value), value == PeerConnectionState::Failed,
                                     value == PeerConnectionState::Connected);
        });
    }

    static void onChannelState(GObject *object, GParamSpec *, gpointer data)
    {
        GstWebRTCDataChannelState state;
        gchar *label = nullptr;
        g_object_get(object, "ready-state", &state, "label", &label, nullptr);
        // Both label and state name are captured as copies, which is why the label can be freed as
        // soon as the closure is posted.
        of(data)->post([label = QString::fromUtf8(label), name = dataChannelStateName(int(state))](SfuRemoteScreen *owner) {
            owner->onDataChannelState(label, name);
        });
        g_free(label);
    }

    static void onDataChannel(GstElement *, GstWebRTCDataChannel *channel, gpointer data)
    {
        const Ptr &engine = of(data);
        // The channel is kept before anything else is done with it, so the touch pointer set below
        // refers to one that stays alive until release().
        engine->hold(channel);
        connectHolding(channel, "notify::ready-state", G_CALLBACK(onChannelState), engine);
        gchar *label = nullptr;
        g_object_get(channel, "label", &label, nullptr);
        if (label && engine->touchLabel == label) {
            std::lock_guard<std::mutex> lock(engine->channelsLock);
            // Replaces the publisher's own channel when that one was set first. connect() fills
            // touch only while it is null, so the far side's channel is preferred whichever of the
            // two comes first.
            engine->touch = channel;
        }
        engine->post([label = QString::fromUtf8(label)](SfuRemoteScreen *owner) { owner->onDataChannel(label); });
        g_free(label);
        GstWebRTCDataChannelState state;
        g_object_get(channel, "ready-state", &state, nullptr);
        // A channel can arrive already open, and then no state change follows to announce it, so
        // the state is reported by hand. Should the notification come as well,
        // onDataChannelState() merely sets the same flag twice.
        if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
            onChannelState(G_OBJECT(channel), nullptr, data);
    }

    static void onPadAdded(GstElement *webrtc, GstPad *pad, gpointer data)
    {
        // webrtcbin also announces its sink pads here; only source pads carry received media.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
            return;
        const Ptr &engine = of(data);
        // The current caps may not be set yet when the pad appears; the query then gives what the
        // pad can produce, which is enough to tell video from audio.
        GstCaps *caps = gst_pad_get_current_caps(pad);
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const GstStructure *structure = gst_caps_get_structure(caps, 0);
        const gchar *media = gst_structure_get_string(structure, "media");
        gchar *encoding = g_strdup(gst_structure_get_string(structure, "encoding-name"));
        const bool video = g_strcmp0(media, "video") == 0;
        const bool audio = g_strcmp0(media, "audio") == 0;
        gst_caps_unref(caps);
        // The closures given to the branches hold a weak pointer, because a branch lives in the
        // pipeline that the Engine itself holds. A strong one would tie the two together in a
        // circle.
        std::weak_ptr<Engine> weak = engine;
        GstElement *branch = nullptr;
        if (video) {
            branch = makeRemoteVideoBranch(encoding, engine->sink, [weak] {
                const Ptr engine = weak.lock();
                // exchange() lets the first frame through and stops the later ones, so onTrack()
                // is posted once however many frames follow. The video track is thus announced
                // when a picture is decoded, not when its pad appears.
                if (engine && !engine->firstFrame.exchange(true))
                    engine->post([](SfuRemoteScreen *owner) { owner->onTrack(QStringLiteral("video")); });
            });
        } else if (audio) {
            branch = makeRemoteAudioBranch(encoding, [weak](const QString &why) {
                if (const Ptr engine = weak.lock())
                    engine->post([why](SfuRemoteScreen *) {
                        appLogger().warning(QStringLiteral("Remote screen: the audio track cannot be played: ") + why);
                    });
            });
        }
        // Tracks of another kind, and those whose branch could not be made, end in a fakesink. A
        // source pad left unlinked would answer the first buffer with a not-linked error and could
        // stop the stream.
        if (!branch)
            branch = gst_element_factory_make("fakesink", nullptr);
        const QString kind = video ? QStringLiteral("video") : QString::fromUtf8(media ? media : "unknown");
        g_free(encoding);
        GstElement *pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
        // The branch joins the pipeline before the pads are linked, since linking needs both
        // elements under a common parent. The pipeline is already playing by now, so the new
        // branch must be brought up to its state afterwards or it would stay idle.
        gst_bin_add(GST_BIN(pipeline), branch);
        GstPad *sinkPad = gst_element_get_static_pad(branch, "sink");
        gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
        gst_element_sync_state_with_parent(branch);
        gst_object_unref(pipeline);
        if (!video)
            engine->post([kind](SfuRemoteScreen *) {
                appLogger().info(QStringLiteral("Remote screen: Track added ") + kind);
            });
    }

    // Only the sound's failures are the bus's business here; the rest stays
    // on the bus as before.
    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer)
    {
        if (!handleRemoteAudioMessage(message))
            return GST_BUS_PASS;
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    // Second step of the publisher's handshake, run when webrtcbin has finished create-offer. The
    // offer becomes the local description before its text is posted, so the room is joined with
    // what the publisher has been given.
    static void onOfferCreated(GstPromise *promise, gpointer data)
    {
        const Ptr &engine = of(data);
        QString error;
        GstWebRTCSessionDescription *offer = promisedDescription(promise, "offer", &error);
        gst_promise_unref(promise);
        if (!offer) {
            engine->post([](SfuRemoteScreen *owner) { owner->reportError(QStringLiteral("no offer was created")); });
            return;
        }
        // close() may have run while the offer was being made, and release() sets the publisher
        // pointer to null. The description is freed on this path as on the normal one.
        if (engine->closed()) {
            gst_webrtc_session_description_free(offer);
            return;
        }
        g_signal_emit_by_name(engine->publisher, "set-local-description", offer, nullptr);
        const SfuDescription description{sdpText(offer), QStringLiteral("offer")};
        gst_webrtc_session_description_free(offer);
        engine->post([description](SfuRemoteScreen *owner) { owner->onPublisherOffer(description); });
    }

    // The subscriber's counterpart of onOfferCreated(), reached once for each offer whose remote
    // description has been processed. The answer's text goes to the signal through
    // onSubscriberAnswer().
    static void onAnswerCreated(GstPromise *promise, gpointer data)
    {
        const Ptr &engine = of(data);
        QString error;
        GstWebRTCSessionDescription *answer = promisedDescription(promise, "answer", &error);
        gst_promise_unref(promise);
        if (!answer) {
            engine->post([](SfuRemoteScreen *owner) { owner->reportError(QStringLiteral("no answer was created")); });
            return;
        }
        if (engine->closed()) {
            gst_webrtc_session_description_free(answer);
            return;
        }
        g_signal_emit_by_name(engine->subscriber, "set-local-description", answer, nullptr);
        const SfuDescription description{sdpText(answer), QStringLiteral("answer")};
        gst_webrtc_session_description_free(answer);
        engine->post([description](SfuRemoteScreen *owner) { owner->onSubscriberAnswer(description); });
    }

    // An answer can only be made against a remote description, so create-answer waits for the
    // promise of set-remote-description instead of being emitted right after it.
    static void onSubscriberRemoteSet(GstPromise *promise, gpointer data)
    {
        gst_promise_unref(promise);
        const Ptr &engine = of(data);
        if (engine->closed())
            return;
        GstPromise *next = promiseHolding(onAnswerCreated, engine);
        g_signal_emit_by_name(engine->subscriber, "create-answer", nullptr, next);
    }

    GstElement *makePeer(const char *name, const SfuRoomSpec &room, const QStringList &localAddresses,
                         const Ptr &self)
    {
        GstElement *webrtc = gst_element_factory_make("webrtcbin", name);
        if (!webrtc)
            return nullptr;
        // The bin takes over the new element's floating reference, so the returned pointer is
        // borrowed and must not be unreferenced by the caller.
        gst_bin_add(GST_BIN(pipeline), webrtc);
        gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");
        // No jitter buffer delay: received packets are not held back for smoothness, which keeps
        // the picture close to the live screen.
        g_object_set(webrtc, "latency", 0, nullptr);
        const EngineIceServers servers = engineIceServers(room.iceServers);
        if (!servers.stunServer.isEmpty())
            g_object_set(webrtc, "stun-server", servers.stunServer.toUtf8().constData(), nullptr);
        for (const QString &turn : servers.turnServers) {
            gboolean added = FALSE;
            g_signal_emit_by_name(webrtc, "add-turn-server", turn.toUtf8().constData(), &added);
        }
        GObject *ice = nullptr;
        g_object_get(webrtc, "ice-agent", &ice, nullptr);
        NiceAgent *agent = nullptr;
        // The ICE object is only known by its "agent" property, so the property is looked up
        // before it is read. Without it the libnice settings and the local addresses below are
        // skipped and the peer runs on its defaults.
        if (ice && g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent"))
            g_object_get(ice, "agent", &agent, nullptr);
        if (agent) {
            g_object_set(agent, "upnp", FALSE, "keepalive-conncheck", TRUE, "ice-tcp", FALSE, nullptr);
            for (const QString &address : localAddresses) {
                NiceAddress nice;
                nice_address_init(&nice);
                // Text that does not parse as an address is passed over. If none of them parses,
                // no address is added and libnice gathers on the interfaces it finds.
                if (nice_address_set_from_string(&nice, address.toUtf8().constData()))
                    nice_agent_add_local_address(agent, &nice);
            }
            g_object_unref(agent);
        }
        if (ice)
            g_object_unref(ice);
        connectHolding(webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), self);
        return webrtc;
    }

    // Order matters. close() comes first so that sendOnTouchChannel() and the promise callbacks
    // see a closed Engine, then the NULL state stops the streaming threads, and only then are
    // channels and pipeline let go. A second call finds null pointers and an empty list and does
    // nothing more, as when close() follows a failed connect().
    void release()
    {
        close();
        if (pipeline)
            gst_element_set_state(pipeline, GST_STATE_NULL);
        {
            std::lock_guard<std::mutex> lock(channelsLock);
            for (auto *channel : channels)
                g_object_unref(channel);
            channels.clear();
            touch = nullptr;
        }
        if (pipeline)
            gst_object_unref(pipeline);
        pipeline = publisher = subscriber = nullptr;
    }
};

SfuRemoteScreen::SfuRemoteScreen(Options options, RemoteScreenCallbacks callbacks, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_callbacks(std::move(callbacks)),
      m_engine(std::make_shared<Engine>(this))
{
    m_engine->sink = m_options.sink;
    m_engine->touchLabel = m_options.room.sessionId.toUtf8();
    // The send function holds the Engine weakly, so the forwarder does not prolong its life; once
    // the Engine is gone, a send returns false.
    std::weak_ptr<Engine> weak = m_engine;
    m_touch.setSend([weak](const QByteArray &bytes) {
        const Engine::Ptr engine = weak.lock();
        return engine && engine->sendOnTouchChannel(bytes);
    });
    m_uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

SfuRemoteScreen::~SfuRemoteScreen() { close(); }

bool SfuRemoteScreen::connect()
{
    appLogger().info(QStringLiteral("Remote screen: Create client"));
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    if (m_options.sink)
        m_options.sink->reset();
    Engine &e = *m_engine;
    e.pipeline = gst_pipeline_new("remote-screen-sfu");
    e.publisher = e.makePeer("publisher", m_options.room, m_options.iceLocalAddresses, m_engine);
    e.subscriber = e.makePeer("subscriber", m_options.room, m_options.iceLocalAddresses, m_engine);
    if (!e.publisher || !e.subscriber) {
        appLogger().severe(QStringLiteral("Remote screen: Create client"), QStringLiteral("webrtcbin is missing"));
        e.release();
        return false;
    }
    appLogger().info(QStringLiteral("Remote screen: peer connection %1, %2 ICE server(s)")
                         .arg(m_options.iceGatheringContinually ? QStringLiteral("gather_continually")
                                                                : QStringLiteral("gather_once"))
                         .arg(m_options.room.iceServers.size()));
    // These handlers are attached while the pipeline is still stopped, so no pad, channel or state
    // change can slip by before they are in place.
    connectHolding(e.subscriber, "notify::connection-state", G_CALLBACK(Engine::onConnectionState), m_engine);
    connectHolding(e.subscriber, "on-data-channel", G_CALLBACK(Engine::onDataChannel), m_engine);
    connectHolding(e.subscriber, "pad-added", G_CALLBACK(Engine::onPadAdded), m_engine);
    GstBus *bus = gst_element_get_bus(e.pipeline);
    gst_bus_set_sync_handler(bus, Engine::onBusMessage, nullptr, nullptr);
    gst_object_unref(bus);
    if (gst_element_set_state(e.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        appLogger().severe(QStringLiteral("Remote screen: Create client"), QStringLiteral("the pipeline cannot start"));
        e.release();
        return false;
    }
    // The API channel and the touch channel ride the publisher's transport.
    for (const QString &label : {QStringLiteral("ion-sfu"), m_options.room.sessionId}) {
        GstWebRTCDataChannel *channel = nullptr;
        g_signal_emit_by_name(e.publisher, "create-data-channel", label.toUtf8().constData(), nullptr, &channel);
        if (!channel)
            continue;
        e.hold(channel);
        if (label == m_options.room.sessionId) {
            connectHolding(channel, "notify::ready-state", G_CALLBACK(Engine::onChannelState), m_engine);
            std::lock_guard<std::mutex> lock(e.channelsLock);
            if (!e.touch)
                e.touch = channel;
        }
        // Drops the reference that create-data-channel returned; the one taken by hold() keeps the
        // channel alive.
        g_object_unref(channel);
    }

    if (m_options.channelSignal) {
        m_signal = m_options.channelSignal;
    } else {
        m_ownSignal = std::make_unique<WebSocketSfuSignal>(QUrl(m_options.room.signalUrl.value_or(QString())));
        m_signal = m_ownSignal.get();
    }
    // A signal handed in through the options can outlive this object, so each callback checks a
    // QPointer first. All four are set before m_signal->connect(), so an early ready call is not
    // lost.
    QPointer<SfuRemoteScreen> self(this);
    m_signal->onready = [self] {
        if (self)
            self->onSignalReady();
    };
    m_signal->onnegotiate = [self](const SfuDescription &offer) {
        if (self)
            self->onSubscriberOffer(offer);
    };
    m_signal->ontrickle = [self](const SfuCandidate &candidate, int target) {
        if (self)
            self->onTrickle(candidate, target);
    };
    m_signal->onerror = [self](const QString &why) {
        if (self)
            self->onSignalClosed(why);
    };
    m_signal->connect();
    return true;
}

void SfuRemoteScreen::onSignalReady()
{
    if (m_closed)
        return;
    g_signal_emit_by_name(m_engine->publisher, "create-offer", nullptr,
                          promiseHolding(Engine::onOfferCreated, m_engine));
}

// Joins with the finished offer under the m_uid made in the constructor. The reply may come after
// this object is gone, hence the QPointer.
void SfuRemoteScreen::onPublisherOffer(const SfuDescription &offer)
{
    QPointer<SfuRemoteScreen> self(this);
    m_signal->join(m_options.room.roomId, m_uid, offer, [self](const SfuDescription &answer) {
        if (self)
            self->onJoinReply(answer);
    });
}

void SfuRemoteScreen::onJoinReply(const SfuDescription &answer)
{
    if (m_closed)
        return;
    GstWebRTCSessionDescription *description = sessionDescriptionFromText(answer.sdp, GST_WEBRTC_SDP_TYPE_ANSWER);
    if (!description) {
        reportError(QStringLiteral("the join reply holds no usable answer"));
        return;
    }
    g_signal_emit_by_name(m_engine->publisher, "set-remote-description", description, nullptr);
    gst_webrtc_session_description_free(description);
    m_engine->remoteSet[0] = true;
    // Candidates that came before the answer are added now, in order of arrival. std::exchange()
    // empties the list as it is read, and with remoteSet[0] true later ones go straight to the
    // peer from onTrickle().
    for (const auto &[mline, candidate] : std::exchange(m_engine->pending[0], {}))
        g_signal_emit_by_name(m_engine->publisher, "add-ice-candidate", guint(mline), candidate.toUtf8().constData());
}

// Runs for the first offer and again whenever the SFU renegotiates. An unreadable offer is logged
// and skipped without onError, leaving the session as it was, whereas an unreadable join reply is
// reported as an error.
void SfuRemoteScreen::onSubscriberOffer(const SfuDescription &offer)
{
    if (m_closed)
        return;
    GstWebRTCSessionDescription *description = sessionDescriptionFromText(offer.sdp, GST_WEBRTC_SDP_TYPE_OFFER);
    if (!description) {
        appLogger().warning(QStringLiteral("Remote screen: the SFU's offer is not SDP"));
        return;
    }
    g_signal_emit_by_name(m_engine->subscriber, "set-remote-description", description,
                          promiseHolding(Engine::onSubscriberRemoteSet, m_engine));
    gst_webrtc_session_description_free(description);
    m_engine->remoteSet[1] = true;
    for (const auto &[mline, candidate] : std::exchange(m_engine->pending[1], {}))
        g_signal_emit_by_name(m_engine->subscriber, "add-ice-candidate", guint(mline), candidate.toUtf8().constData());
}

void SfuRemoteScreen::onSubscriberAnswer(const SfuDescription &answer) { m_signal->answer(answer); }

void SfuRemoteScreen::onTrickle(const SfuCandidate &candidate, int target)
{
    // target indexes two-element arrays, so anything but 0 or 1 is dropped here. For example, a
    // candidate for target 1 that precedes the first SFU offer waits in pending[1] until
    // onSubscriberOffer() adds it.
    if (m_closed || target < 0 || target > 1)
        return;
    const int mline = candidate.sdpMLineIndex.value_or(0);
    if (!m_engine->remoteSet[target]) {
        m_engine->pending[target].emplace_back(mline, candidate.candidate);
        return;
    }
    g_signal_emit_by_name(target == 0 ? m_engine->publisher : m_engine->subscriber, "add-ice-candidate", guint(mline),
                          candidate.candidate.toUtf8().constData());
}

void SfuRemoteScreen::onLocalCandidate(int target, int mline, const QString &candidate)
{
    if (m_closed || !m_signal)
        return;
    m_signal->trickle(SfuCandidate{candidate, std::nullopt, mline}, target);
}

void SfuRemoteScreen::onConnectionState(const QString &name, bool failed, bool isConnected)
{
    appLogger().info(QStringLiteral("Remote screen: Connection state ") + name);
    if (failed) {
        reportError(QStringLiteral("the peer connection failed"));
    } else if (isConnected && m_notifyOnConnect) {
        // The flag does two jobs: onChanged is called for the first connection only, and
        // connected() is its negation. It is not set back, so connected() stays true after a later
        // drop.
        m_notifyOnConnect = false;
        if (m_callbacks.onChanged)
            m_callbacks.onChanged();
    }
}

void SfuRemoteScreen::onTrack(const QString &kind)
{
    appLogger().info(QStringLiteral("Remote screen: Track added ") + kind);
    // The keep-awake hook is told once per session, however often this method runs.
    if (!m_displaying && m_options.keepAwake) {
        m_displaying = true;
        m_options.keepAwake->rtcRemoteScreenDisplaying();
    }
    if (m_callbacks.onChanged)
        m_callbacks.onChanged();
}

void SfuRemoteScreen::onDataChannel(const QString &label)
{
    appLogger().info(QStringLiteral("Remote screen: Data channel added ") + label);
    m_farChannels << label;
}

void SfuRemoteScreen::onDataChannelState(const QString &label, const QString &state)
{
    appLogger().info(QStringLiteral("Remote screen: Data channel state ") + state);
    // Other labels are logged only. States between open and closed, such as connecting, leave the
    // flag unchanged.
    if (label != m_options.room.sessionId)
        return;
    if (state == QLatin1String("RTCDataChannelOpen"))
        m_touchChannelOpen = true;
    else if (state == QLatin1String("RTCDataChannelClosed"))
        m_touchChannelOpen = false;
}

// Only reports the loss. The peers keep running until the owner calls close().
void SfuRemoteScreen::onSignalClosed(const QString &why)
{
    appLogger().info(QStringLiteral("Remote screen: signal closed (") + why + QLatin1Char(')'));
    reportError(why);
}

void SfuRemoteScreen::reportError(const QString &why)
{
    if (m_closed)
        return;
    if (m_callbacks.onError)
        m_callbacks.onError(why);
}

bool SfuRemoteScreen::hasVideo() const { return !m_closed && m_engine->firstFrame; }

bool SfuRemoteScreen::touchChannelOpen() const { return m_touchChannelOpen; }

void SfuRemoteScreen::close()
{
    if (m_closed)
        return;
    // Set before anything is torn down, so a nested close() returns at once and reportError()
    // stays silent from here on.
    m_closed = true;
    appLogger().info(QStringLiteral("Remote screen: Closing client"));
    if (m_signal) {
        // The callbacks are cleared before the signal is closed, so closing it cannot come back as
        // an error. A signal that was handed in is left without callbacks into this object.
        m_signal->onready = nullptr;
        m_signal->onnegotiate = nullptr;
        m_signal->ontrickle = nullptr;
        m_signal->onerror = nullptr;
        m_signal->close();
    }
    m_engine->release();
    // Cleared after release(), when the pipeline has stopped; in the other order a last frame
    // could put a picture back into the sink.
    if (m_options.sink)
        m_options.sink->reset();
    if (m_options.keepAwake)
        m_options.keepAwake->rtcRemoteScreenHangUp();
}

} // namespace quorvel
