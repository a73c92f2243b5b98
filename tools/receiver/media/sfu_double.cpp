/*
 * Plays the server end of a JSON signalling exchange with two webrtcbin peers, one receiving the
 * client's media and one sending it a test stream. A "join" carries an offer that the first peer
 * answers; once that answer is sent, startSubscriber() builds the second peer and offers its
 * stream, which the client's "answer" text completes. GStreamer callbacks work on the shared
 * Engine and hand results to the SfuDouble through post(). Texts travel over the WebSocket server
 * if listen() made one, otherwise through sendText.
 */
#include "receiver/media/sfu_double.h"

#include "receiver/media/engine_bridge.h"
#include "receiver/media/touch_wire.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <atomic>
#include <utility>
#include <mutex>
#include <vector>

namespace quorvel::receiver {

using Json = nlohmann::ordered_json;

// Holds what GStreamer callbacks need, apart from the QObject. Promise callbacks receive their own
// heap-allocated Ptr, so the engine stays alive until a late reply has been handled. The owner is
// a QPointer and reads as null once the SfuDouble is gone.
struct SfuDouble::Engine : EngineBridge<SfuDouble::Engine> {
    QPointer<SfuDouble> owner;
    // Set by release() and read in the promise callbacks, which then drop their result instead of
    // using a peer that is gone.
    std::atomic<bool> stopped{false};
    GstElement *pubPipeline = nullptr;
    GstElement *pub = nullptr; // answers the sender's publisher (transport 0)
    GstElement *subPipeline = nullptr;
    GstElement *sub = nullptr; // offers the sender's subscriber (transport 1)
    // Written by the connection-state callback and read by subscriberConnected(), hence atomic. It
    // holds a GstWebRTCPeerConnectionState as int.
    std::atomic<int> subState{0};
    std::string joinId;
    bool subAnswered = false; // main thread
    // Subscriber candidates, with their media line index, that arrived before the client's answer.
    // handle() applies them once the answer is set.
    std::vector<std::pair<guint, std::string>> pendingSub;
    std::mutex lock;
    // Owns one reference per entry, dropped in release(). The lock is needed because
    // onPubChannel() adds entries from a GStreamer callback.
    std::vector<GstWebRTCDataChannel *> channels;

    static std::string sdpOf(GstWebRTCSessionDescription *description)
    {
        gchar *text = gst_sdp_message_as_text(description->sdp);
        std::string out = text;
        g_free(text);
        return out;
    }

    static void onCandidate(GstElement *webrtc, guint mline, gchar *candidate, gpointer data)
    {
        const Ptr &engine = of(data);
        // The target tells the client which of its two connections the candidate belongs to, by
        // the same numbers that handle() reads from incoming trickles.
        const int target = webrtc == engine->pub ? 0 : 1;
        Json trickle{{"method", "trickle"},
                     {"params", {{"target", target},
                                 {"candidate", {{"candidate", candidate}, {"sdpMid", nullptr}, {"sdpMLineIndex", mline}}}}}};
        post(engine, [trickle](SfuDouble *owner) { owner->send(trickle); });
    }

    // Binary messages on a channel (any thread).
    static void onMessageData(GstWebRTCDataChannel *channel, GBytes *data, gpointer user)
    {
        gsize size = 0;
        const auto *bytes = static_cast<const char *>(g_bytes_get_data(data, &size));
        gchar *label = nullptr;
        g_object_get(channel, "label", &label, nullptr);
        // The bytes belong to the GBytes and the label is freed below, so the posted call gets
        // copies of both.
        QByteArray copy(bytes, qsizetype(size));
        post(of(user), [copy, label = QString::fromUtf8(label)](SfuDouble *owner) { owner->onChannelData(label, copy); });
        g_free(label);
    }

    void listen(const Ptr &self, GstWebRTCDataChannel *channel)
    {
        connect(self, channel, "on-message-data", G_CALLBACK(onMessageData));
    }

    // A channel the sender's publisher opened.
    static void onPubChannel(GstElement *, GstWebRTCDataChannel *channel, gpointer data)
    {
        const Ptr &engine = of(data);
        {
            // The signal only lends the channel, so a reference is taken for the list. The guard
            // ends before listen() to keep the locked part short.
            std::lock_guard<std::mutex> guard(engine->lock);
            engine->channels.push_back(GST_WEBRTC_DATA_CHANNEL(g_object_ref(channel)));
        }
        engine->listen(engine, channel);
    }

    static void onSubState(GstElement *webrtc, GParamSpec *, gpointer data)
    {
        GstWebRTCPeerConnectionState state;
        g_object_get(webrtc, "connection-state", &state, nullptr);
        of(data)->subState = int(state);
    }

    // Last step of answering the join: fetches the created answer, applies it locally and sends it
    // as the join's result.
    static void onPubAnswer(GstPromise *promise, gpointer data)
    {
        const Ptr &engine = of(data);
        const GstStructure *reply = gst_promise_get_reply(promise);
        GstWebRTCSessionDescription *answer = nullptr;
        // The reply belongs to the promise, so the answer is copied out before the promise is
        // released. A missing reply leaves answer null, and the exchange ends below.
        if (reply)
            gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
        gst_promise_unref(promise);
        if (!answer || engine->stopped) {
            if (answer)
                gst_webrtc_session_description_free(answer);
            return;
        }
        g_signal_emit_by_name(engine->pub, "set-local-description", answer, nullptr);
        // Repeating the join's id lets the client match this result to its request.
        Json result{{"id", engine->joinId}, {"result", {{"sdp", sdpOf(answer)}, {"type", "answer"}}}};
        gst_webrtc_session_description_free(answer);
        // Both calls share one posted function to fix their order: the join's result goes out
        // before the subscriber side can produce its offer.
        post(engine, [result](SfuDouble *owner) {
            owner->send(result);
            owner->startSubscriber();
        });
    }

    // Runs when the client's offer has been applied. The answer is created only now because it
    // depends on that remote description.
    static void onPubRemoteSet(GstPromise *promise, gpointer data)
    {
        gst_promise_unref(promise);
        const Ptr &engine = of(data);
        if (engine->stopped)
            return;
        GstPromise *next = gst_promise_new_with_change_func(onPubAnswer, new Ptr(engine), freeNotify);
        g_signal_emit_by_name(engine->pub, "create-answer", nullptr, next);
    }

    // Applies the subscriber's offer locally, then sends it as an "offer" method without an id;
    // the client's reply comes back as a separate "answer" method.
    static void onSubOffer(GstPromise *promise, gpointer data)
    {
        const Ptr &engine = of(data);
        const GstStructure *reply = gst_promise_get_reply(promise);
        GstWebRTCSessionDescription *offer = nullptr;
        if (reply)
            gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
        gst_promise_unref(promise);
        if (!offer || engine->stopped) {
            if (offer)
                gst_webrtc_session_description_free(offer);
            return;
        }
        g_signal_emit_by_name(engine->sub, "set-local-description", offer, nullptr);
        Json text{{"method", "offer"}, {"params", {{"sdp", sdpOf(offer)}, {"type", "offer"}}}};
        gst_webrtc_session_description_free(offer);
        post(engine, [text](SfuDouble *owner) { owner->send(text); });
    }

    // Prepares a webrtcbin for negotiation: it uses the one of that name in the pipeline or adds a
    // new one. The returned pointer is borrowed from the pipeline and is valid only as long as
    // that lives.
    GstElement *makePeer(GstElement *pipeline, const char *name, const QStringList &addresses, const Ptr &self)
    {
        GstElement *webrtc = gst_bin_get_by_name(GST_BIN(pipeline), name);
        if (!webrtc) {
            webrtc = gst_element_factory_make("webrtcbin", name);
            gst_bin_add(GST_BIN(pipeline), webrtc);
            // gst_bin_add() takes over the new element's floating reference. This extra one
            // matches the reference gst_bin_get_by_name() returns, so the single unref at the end
            // suits both paths.
            gst_object_ref(webrtc);
        }
        gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");
        GObject *ice = nullptr;
        NiceAgent *agent = nullptr;
        // Both property reads return a reference that is dropped below. If either object is
        // missing, the agent settings are skipped.
        g_object_get(webrtc, "ice-agent", &ice, nullptr);
        if (ice)
            g_object_get(ice, "agent", &agent, nullptr);
        if (agent) {
            // Leaves UDP candidates only and asks no router for a port mapping.
            g_object_set(agent, "upnp", FALSE, "ice-tcp", FALSE, nullptr);
            for (const QString &address : addresses) {
                NiceAddress nice;
                nice_address_init(&nice);
                // Text that is not an address is skipped. If none is added, libnice gathers on the
                // local interfaces it finds by itself.
                if (nice_address_set_from_string(&nice, address.toUtf8().constData()))
                    nice_agent_add_local_address(agent, &nice);
            }
            g_object_unref(agent);
        }
        if (ice)
            g_object_unref(ice);
        // Connected before the callers start negotiation, so the first candidates are not missed.
        connect(self, webrtc, "on-ice-candidate", G_CALLBACK(onCandidate));
        gst_object_unref(webrtc); // the pipeline holds it
        return webrtc;
    }

    void release()
    {
        // Set before the pipelines go down, so a promise answered during the shutdown finds it and
        // gives up.
        stopped = true;
        for (GstElement **pipeline : {&pubPipeline, &subPipeline}) {
            if (*pipeline) {
                gst_element_set_state(*pipeline, GST_STATE_NULL);
                gst_object_unref(*pipeline);
                *pipeline = nullptr;
            }
        }
        std::lock_guard<std::mutex> guard(lock);
        for (auto *channel : channels)
            g_object_unref(channel);
        channels.clear();
        // These pointers were borrowed from the pipelines released above. Null makes handle()
        // ignore answers and candidates that still arrive.
        pub = sub = nullptr;
    }
};

SfuDouble::SfuDouble(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_engine(std::make_shared<Engine>())
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    m_engine->owner = this;
}

SfuDouble::~SfuDouble()
{
    // The media ends first, then the sockets are closed.
    stop();
    closeSockets();
}

bool SfuDouble::listen(const QHostAddress &address, quint16 port)
{
    m_server = new QWebSocketServer(QStringLiteral("sfu-double"), QWebSocketServer::NonSecureMode, this);
    if (!m_server->listen(address, port))
        return false;
    QObject::connect(m_server, &QWebSocketServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is read until it
        // returns null.
        while (QWebSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            m_sockets << socket;
            QObject::connect(socket, &QWebSocket::textMessageReceived, this, &SfuDouble::onText);
            // The socket leaves the list first, so send() no longer reaches it. Deletion is
            // deferred because this runs inside the socket's own signal.
            QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                m_sockets.removeAll(socket);
                socket->deleteLater();
            });
        }
    });
    return true;
}

QString SfuDouble::url() const
{
    if (!m_server)
        return {};
    // The port is read back from the server, so listening on port 0 gives a URL with the port the
    // system chose.
    return QStringLiteral("ws://%1:%2/ws").arg(m_server->serverAddress().toString()).arg(m_server->serverPort());
}

// With a server the text goes to all connected sockets, not just the one that asked. Without a
// server it goes to sendText, and is dropped if that is unset.
void SfuDouble::send(const Json &object)
{
    const QString text = QString::fromStdString(object.dump());
    if (m_server) {
        for (QWebSocket *socket : m_sockets)
            socket->sendTextMessage(text);
    } else if (sendText) {
        sendText(text);
    }
}

void SfuDouble::sendError(int code, const QString &message)
{
    send(Json{{"error", {{"code", code}, {"message", message.toStdString()}}}});
}

// Bypasses send(), which can only produce valid JSON, to give the client a text that does not
// parse.
void SfuDouble::sendGarbage()
{
    const QString text = QStringLiteral("this is not JSON {");
    if (m_server) {
        for (QWebSocket *socket : m_sockets)
            socket->sendTextMessage(text);
    } else if (sendText) {
        sendText(text);
    }
}

void SfuDouble::closeSockets()
{
    for (QWebSocket *socket : m_sockets)
        socket->close();
}

void SfuDouble::stop() { m_engine->release(); }

bool SfuDouble::subscriberConnected() const
{
    return m_engine->subState == int(GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED);
}

// The text is recorded and announced before it is parsed, so unusable texts also show up there.
void SfuDouble::onText(const QString &text)
{
    m_received << text;
    Q_EMIT textReceived(text);
    // With exceptions off, a parse error gives a discarded value, which is not an object and ends
    // here.
    const Json object = Json::parse(text.toStdString(), nullptr, false);
    if (!object.is_object())
        return;
    // The JSON library throws when a key holds another type than asked for, such as a number for
    // "method". Catching it here keeps the exception out of the Qt event loop.
    try {
        handle(object);
    } catch (const std::exception &e) {
        qWarning("sfu double: a text it cannot use: %s", e.what());
    }
}

void SfuDouble::handle(const Json &object)
{
    const std::string method = object.value("method", std::string());
    const auto params = object.find("params");
    if (method == "join") {
        onJoin(object);
    } else if (method == "answer" && params != object.end() && params->contains("desc") && m_engine->sub) {
        const Json &desc = (*params)["desc"];
        GstSDPMessage *sdp = nullptr;
        gst_sdp_message_new_from_text(desc.value("sdp", std::string()).c_str(), &sdp);
        // The description takes over sdp, so only the description is freed.
        GstWebRTCSessionDescription *answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
        g_signal_emit_by_name(m_engine->sub, "set-remote-description", answer, nullptr);
        gst_webrtc_session_description_free(answer);
        // From here on handle() passes subscriber candidates straight on. Those queued earlier
        // follow now, in order of arrival, since the peer has its remote description.
        m_engine->subAnswered = true;
        for (const auto &[mline, candidate] : std::exchange(m_engine->pendingSub, {}))
            g_signal_emit_by_name(m_engine->sub, "add-ice-candidate", mline, candidate.c_str());
    } else if (method == "trickle" && params != object.end() && params->is_object()) {
        // A missing target becomes -1, which matches neither peer, so the candidate is dropped.
        const int target = params->value("target", -1);
        const auto candidate = params->find("candidate");
        if (candidate == params->end() || !candidate->is_object())
            return;
        const std::string line = candidate->value("candidate", std::string());
        // An absent, null or non-integer index counts as the first media line.
        const guint mline = candidate->contains("sdpMLineIndex") && (*candidate)["sdpMLineIndex"].is_number_integer()
            ? (*candidate)["sdpMLineIndex"].get<guint>()
            : 0;
        // Publisher candidates need no queue: onJoin() creates pub and hands it the offer before a
        // later text is handled. One that comes before the join is dropped.
        if (target == 0 && m_engine->pub)
            g_signal_emit_by_name(m_engine->pub, "add-ice-candidate", mline, line.c_str());
        else if (target == 1 && m_engine->sub && m_engine->subAnswered)
            g_signal_emit_by_name(m_engine->sub, "add-ice-candidate", mline, line.c_str());
        else if (target == 1)
            m_engine->pendingSub.emplace_back(mline, line);
    }
}

// Only the event channel counts; data on other labels, such as "ion-sfu", is ignored. An
// unreadable message is still recorded, with its size, so it shows up in the list.
void SfuDouble::onChannelData(const QString &label, const QByteArray &bytes)
{
    if (label != m_options.channelLabel)
        return;
    const std::optional<ReadEvent> event = readEventMessage(bytes);
    const QString line = event ? describeEvent(*event)
                               : QStringLiteral("unreadable event message of %1 bytes").arg(bytes.size());
    m_touchEvents << line;
    Q_EMIT touchEventReceived(line);
}

void SfuDouble::onJoin(const Json &object)
{
    // Counts ignored joins too, so repeated attempts can be seen. A join is not acted on while a
    // publisher pipeline exists.
    ++m_joins;
    if (m_ignoreJoin || m_engine->pubPipeline)
        return;
    const auto params = object.find("params");
    if (params == object.end() || !params->is_object() || !params->contains("offer"))
        return;
    m_room = QString::fromStdString(params->value("sid", std::string()));
    auto &e = *m_engine;
    e.joinId = object.value("id", std::string());
    e.pubPipeline = gst_pipeline_new("sfu-publisher-side");
    e.pub = e.makePeer(e.pubPipeline, "sfu_pub", m_options.iceLocalAddresses, m_engine);
    Engine::connect(m_engine, e.pub, "on-data-channel", G_CALLBACK(Engine::onPubChannel));
    // webrtcbin counts as closed in the NULL state, so the pipeline is started before the offer is
    // applied. The handlers are connected by then, so no early signal is lost.
    gst_element_set_state(e.pubPipeline, GST_STATE_PLAYING);
    const Json &offer = (*params)["offer"];
    GstSDPMessage *sdp = nullptr;
    gst_sdp_message_new_from_text(offer.value("sdp", std::string()).c_str(), &sdp);
    GstWebRTCSessionDescription *description = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, sdp);
    // Starts the chain onPubRemoteSet(), onPubAnswer(), startSubscriber(). The new Ptr keeps the
    // engine alive until the promise is done with it.
    GstPromise *promise = gst_promise_new_with_change_func(Engine::onPubRemoteSet, new Engine::Ptr(m_engine),
                                                           Engine::freeNotify);
    g_signal_emit_by_name(e.pub, "set-remote-description", description, promise);
    gst_webrtc_session_description_free(description);
}

// Builds the sending peer and starts its offer. It runs once per publisher session, after the
// join's answer went out; a second call finds the pipeline and returns.
void SfuDouble::startSubscriber()
{
    auto &e = *m_engine;
    if (e.subPipeline)
        return;
    // The leaky queue holds at most two raw frames and drops the oldest when the encoder falls
    // behind, so delay does not build up. The RTP caps before webrtcbin give it the codec and
    // payload type for the offer.
    const QString description = QStringLiteral(
        "videotestsrc is-live=true pattern=smpte ! video/x-raw,width=%1,height=%2,framerate=30/1 ! videoconvert ! "
        "queue max-size-buffers=2 leaky=downstream ! x264enc tune=zerolatency speed-preset=ultrafast "
        "key-int-max=30 threads=2 ! video/x-h264,profile=constrained-baseline ! "
        "rtph264pay config-interval=-1 aggregate-mode=zero-latency mtu=1200 pt=96 ! "
        "application/x-rtp,media=video,encoding-name=H264,payload=96,clock-rate=90000 ! webrtcbin name=sfu_sub%3")
                                    .arg(m_options.videoSize.width())
                                    .arg(m_options.videoSize.height())
                                    .arg(m_options.toneHz > 0
                                             ? QStringLiteral(
                                                   " audiotestsrc is-live=true wave=sine volume=0.5 freq=%1 ! "
                                                   "audioconvert ! audioresample ! opusenc ! rtpopuspay pt=111 ! "
                                                   "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,"
                                                   "clock-rate=48000 ! sfu_sub.")
                                                   .arg(m_options.toneHz)
                                             : QString());
    GError *error = nullptr;
    e.subPipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!e.subPipeline) {
        qWarning("sfu double: %s", error ? error->message : "no pipeline");
        g_clear_error(&error);
        return;
    }
    // The description already contains a webrtcbin named sfu_sub, so makePeer() finds that one
    // instead of adding another.
    e.sub = e.makePeer(e.subPipeline, "sfu_sub", m_options.iceLocalAddresses, m_engine);
    Engine::connect(m_engine, e.sub, "notify::connection-state", G_CALLBACK(Engine::onSubState));
    // The sending transceiver is sendonly.
    GArray *transceivers = nullptr;
    // The links in the description have already created the transceivers. Their direction must be
    // set before the offer is created, because the offer states it.
    g_signal_emit_by_name(e.sub, "get-transceivers", &transceivers);
    for (guint i = 0; transceivers && i < transceivers->len; ++i) {
        auto *transceiver = g_array_index(transceivers, GstWebRTCRTPTransceiver *, i);
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
    }
    if (transceivers)
        g_array_unref(transceivers);
    gst_element_set_state(e.subPipeline, GST_STATE_PLAYING);
    // The channels are created before the offer so that it includes a data section; otherwise they
    // would need another negotiation.
    for (const QString &label : {QStringLiteral("ion-sfu"), m_options.channelLabel}) {
        GstWebRTCDataChannel *channel = nullptr;
        g_signal_emit_by_name(e.sub, "create-data-channel", label.toUtf8().constData(), nullptr, &channel);
        if (channel) {
            e.listen(m_engine, channel);
            std::lock_guard<std::mutex> guard(e.lock);
            // create-data-channel returns a reference that the list takes over, so none is added
            // here, unlike in onPubChannel().
            e.channels.push_back(channel);
        }
    }
    // onSubOffer() applies and sends the offer. The client's answer then arrives through handle(),
    // which releases the queued candidates.
    GstPromise *promise = gst_promise_new_with_change_func(Engine::onSubOffer, new Engine::Ptr(m_engine),
                                                           Engine::freeNotify);
    g_signal_emit_by_name(e.sub, "create-offer", nullptr, promise);
}

} // namespace quorvel::receiver
