// The session's data channels "pc-dc" and "pc-dc-control".
#include "media/rtc/session_data_channels.h"

#include "base/masking.h"
#include "media/rtc/webrtc_helpers.h"
#include "media/touchback/touch_message.h"

#include <algorithm>

namespace quorvel {

namespace {

const char kTouchChannelLabel[] = "pc-dc";
const char kControlChannelLabel[] = "pc-dc-control";

} // namespace

// The bridge is shared because each signal handler receives it as its data; the handlers reach
// this object only through work posted on it.
SessionDataChannels::SessionDataChannels(QObject *guard, DataChannelEvents &events, SessionRecorder recorder)
    : m_bridge(std::make_shared<Bridge>(guard, this)), m_events(events), m_recorder(recorder)
{
}

void SessionDataChannels::onChannelStateThread(GObject *object, GParamSpec *, gpointer data)
{
    GstWebRTCDataChannelState value;
    gchar *label = nullptr;
    g_object_get(object, "ready-state", &value, "label", &label, nullptr);
    // Label and state are read on the engine's thread and travel as values. The QString copy is
    // made while the capture is built, so the g_free below does not touch what was posted.
    heldShared<Bridge>(data)->post([value, label = QString::fromUtf8(label)](SessionDataChannels *channels) {
        channels->onChannelState(label, int(value));
    });
    g_free(label);
}

void SessionDataChannels::onChannelStringThread(GObject *object, gchar *text, gpointer data)
{
    gchar *label = nullptr;
    g_object_get(object, "label", &label, nullptr);
    // The text is copied into a QByteArray because the signal's buffer is only good for the
    // duration of the handler.
    heldShared<Bridge>(data)->post(
        [label = QString::fromUtf8(label), text = QByteArray(text ? text : "")](SessionDataChannels *channels) {
            channels->onChannelText(label, text);
        });
    g_free(label);
}

void SessionDataChannels::onTouchDataThread(GObject *, GBytes *bytes, gpointer data)
{
    const std::shared_ptr<Bridge> &bridge = heldShared<Bridge>(data);
    // Read here without a lock, which holds only because setTouchInbox runs before create()
    // connects this handler.
    TouchInbox *inbox = bridge->touches.get();
    // Touchback off: dropped before anything is read.
    if (!inbox || !inbox->accepting() || bridge->closed() || !bytes)
        return;
    gsize size = 0;
    const auto *bytesData = static_cast<const char *>(g_bytes_get_data(bytes, &size));
    // Only as much as the decoder accepts, and one byte more so that it sees
    // that the message was too large; read during the call only.
    const QByteArray view =
        QByteArray::fromRawData(bytesData, qsizetype(std::min<gsize>(size, gsize(kMaxTouchMessageBytes) + 1)));
    // The inbox's answer decides whether the main thread is woken, so a burst of touches need not
    // queue one call per message.
    if (inbox->offer(view))
        bridge->post([](SessionDataChannels *channels) { channels->m_events.touchesWaiting(); });
}

bool SessionDataChannels::create(GstElement *webrtc)
{
    // Both channels are attempted even if the first is refused. After a false result, one that was
    // created stays in its member until release() lets it go.
    m_touchChannel = createChannel(webrtc, kTouchChannelLabel, 1, G_CALLBACK(onTouchDataThread));
    // Binary messages on "pc-dc-control" are ignored.
    m_controlChannel = createChannel(webrtc, kControlChannelLabel, 2, nullptr);
    return m_touchChannel && m_controlChannel;
}

// The returned reference belongs to the caller; create() stores it and release() drops it. Null
// means the engine made no channel, and then no handler is connected.
GstWebRTCDataChannel *SessionDataChannels::createChannel(GstElement *webrtc, const char *label, int id,
                                                         GCallback onData)
{
    // With "negotiated" FALSE the channel is announced to the peer in band, so the receiver does
    // not have to create a matching one itself.
    GstStructure *settings = gst_structure_new("application/data-channel", "ordered", G_TYPE_BOOLEAN, TRUE,
                                               "protocol", G_TYPE_STRING, "sctp", "negotiated",
                                               G_TYPE_BOOLEAN, FALSE, "id", G_TYPE_INT, id, nullptr);
    GstWebRTCDataChannel *channel = nullptr;
    g_signal_emit_by_name(webrtc, "create-data-channel", label, settings, &channel);
    gst_structure_free(settings);
    if (!channel)
        return nullptr;
    connectHolding(channel, "notify::ready-state", G_CALLBACK(onChannelStateThread), m_bridge);
    connectHolding(channel, "on-message-string", G_CALLBACK(onChannelStringThread), m_bridge);
    if (onData)
        connectHolding(channel, "on-message-data", onData, m_bridge);
    return channel;
}

void SessionDataChannels::onChannelState(const QString &label, int value)
{
    const QString name = dataChannelStateName(value);
    m_recorder.logEvent(QStringLiteral("data-channel-state"),
                        {{"label", label.toStdString()}, {"state", name.toStdString()}});
    if (label == QLatin1String(kTouchChannelLabel)) {
        appLogger().info(QStringLiteral("Data channel state of touchback: ") + name);
        m_recorder.trackState("dc_state", name);
    } else if (label == QLatin1String(kControlChannelLabel)) {
        appLogger().info(QStringLiteral("Data channel state of control: ") + name);
        // Stored before controlChannelOpened() is raised, since sendControlMessage checks this
        // value: a message sent from inside that callback would otherwise be dropped.
        m_controlChannelState = value;
        m_recorder.trackState("control_dc_state", name);
        if (value == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
            m_events.controlChannelOpened();
    }
}

void SessionDataChannels::onChannelText(const QString &label, const QByteArray &text)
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
    m_events.controlMessage(*message);
}

void SessionDataChannels::sendControlMessage(const QByteArray &envelope)
{
    // An empty state compares unequal to open, so a message sent before the first state report is
    // dropped like one on a closed channel. Nothing is queued for later.
    if (!m_controlChannel || m_controlChannelState != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
        return;
    GError *error = nullptr;
    if (!gst_webrtc_data_channel_send_string_full(m_controlChannel, envelope.constData(), &error)) {
        appLogger().warning(QStringLiteral("sendControlMessage"), errorText(error));
        g_clear_error(&error);
        return;
    }
    // Started only after a successful send, so a failed one does not make channelToFlush hold the
    // pipeline back.
    m_lastControlMessage.start();
}

QString SessionDataChannels::controlChannelStateName() const
{
    return m_controlChannelState ? dataChannelStateName(*m_controlChannelState) : QString();
}

GstWebRTCDataChannel *SessionDataChannels::channelToFlush(int withinMs) const
{
    // The timer is invalid until the first message has gone out. With withinMs at 500, a message
    // sent 120 ms ago yields the channel, and one sent exactly 500 ms ago yields null.
    if (!m_controlChannel || m_controlChannelState != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN
        || !m_lastControlMessage.isValid() || m_lastControlMessage.elapsed() >= withinMs)
        return nullptr;
    // The caller must unref the result. Its own reference keeps the channel alive even if
    // release() runs in the meantime.
    return GST_WEBRTC_DATA_CHANNEL(g_object_ref(m_controlChannel));
}

void SessionDataChannels::release()
{
    // Closed first, so that a handler still running on an engine thread while the channels are
    // taken down no longer reaches this object.
    m_bridge->close();
    for (GstWebRTCDataChannel **channel : {&m_touchChannel, &m_controlChannel}) {
        if (*channel) {
            // Matched by function alone, without the handler ids or data. The control channel has
            // no touch handler connected, and for it that match simply finds nothing.
            for (auto handler : {reinterpret_cast<gpointer>(onChannelStateThread),
                                 reinterpret_cast<gpointer>(onChannelStringThread),
                                 reinterpret_cast<gpointer>(onTouchDataThread)})
                g_signal_handlers_disconnect_matched(*channel, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, handler, nullptr);
            g_object_unref(*channel);
            *channel = nullptr;
        }
    }
    // Makes controlChannelStateName() empty again instead of reporting the state of a channel that
    // has been let go.
    m_controlChannelState.reset();
}

} // namespace quorvel
