// The session's two data channels: "pc-dc" for touch messages and
// "pc-dc-control" for control messages both ways. webrtcbin assigns their
// ids, so the receiver matches them by label.
#include "media/rtc/rtc_session_private.h"

#include "base/masking.h"
#include "media/rtc/control_messages.h"
#include "media/stats/rtc_log_writer.h"
#include "media/touchback/touch_message.h"

#include <algorithm>

namespace quorvel {

namespace {

// Creates the touch and control channels on webrtcbin, carries their events to the session and
// releases them again. The three engine callbacks copy what they need and post it to the session's
// thread, where onChannelState, onChannelText and onChannelBinary tell the channels apart by
// label. Control text is parsed and acted on, and touch bytes go to the touchback handler.
// Outgoing control messages depend on controlChannelState, which onChannelState fills in and
// releaseDataChannels clears, so nothing is sent before the open notification has been handled.
const char kTouchChannelLabel[] = "pc-dc";
const char kControlChannelLabel[] = "pc-dc-control";

} // namespace

// Takes an int because the state travels as one through onChannelState and controlChannelState. A
// value outside the four known states still gets a name, so logging and tracking need no check of
// their own.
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

void RtcSession::Private::onChannelStateThread(GObject *object, GParamSpec *, gpointer data)
{
    GstWebRTCDataChannelState value;
    gchar *label = nullptr;
    g_object_get(object, "ready-state", &value, "label", &label, nullptr);
    // The lambda owns its copy of the label, since the original is freed below, possibly before
    // the posted call runs.
    post(bridgeOf(data), [value, label = QString::fromUtf8(label)](Private *d) {
        d->onChannelState(label, int(value));
    });
    g_free(label);
}

void RtcSession::Private::onChannelStringThread(GObject *object, gchar *text, gpointer data)
{
    gchar *label = nullptr;
    g_object_get(object, "label", &label, nullptr);
    // The text belongs to the emitter and may be gone when the posted call runs, hence the deep
    // copy. A null text becomes an empty message, which still goes to the parser.
    post(bridgeOf(data), [label = QString::fromUtf8(label), text = QByteArray(text ? text : "")](Private *d) {
        d->onChannelText(label, text);
    });
    g_free(label);
}

void RtcSession::Private::onChannelDataThread(GObject *object, GBytes *bytes, gpointer data)
{
    gchar *label = nullptr;
    g_object_get(object, "label", &label, nullptr);
    // Stays 0 when bytes is null, so the copy below is then empty and no null pointer is read.
    gsize size = 0;
    const auto *bytesData = bytes ? static_cast<const char *>(g_bytes_get_data(bytes, &size)) : nullptr;
    // Only as much as the decoder accepts, and one byte more so that it sees
    // that the message was too large.
    const QByteArray copy(bytesData, qsizetype(std::min<gsize>(size, gsize(kMaxTouchMessageBytes) + 1)));
    post(bridgeOf(data), [label = QString::fromUtf8(label), copy](Private *d) {
        d->onChannelBinary(label, copy);
    });
    g_free(label);
}

// Both channels are attempted even if the first fails. After a false result one of them may still
// be held; releaseDataChannels skips the null one and drops the other.
bool RtcSession::Private::createDataChannels()
{
    touchChannel = createDataChannel(kTouchChannelLabel, 1);
    controlChannel = createDataChannel(kControlChannelLabel, 2);
    return touchChannel && controlChannel;
}

GstWebRTCDataChannel *RtcSession::Private::createDataChannel(const char *label, int id)
{
    GstStructure *settings = gst_structure_new("application/data-channel", "ordered", G_TYPE_BOOLEAN, TRUE,
                                               "protocol", G_TYPE_STRING, "sctp", "negotiated",
                                               G_TYPE_BOOLEAN, FALSE, "id", G_TYPE_INT, id, nullptr);
    GstWebRTCDataChannel *channel = nullptr;
    // The emission hands back a reference that this session owns until releaseDataChannels. The
    // settings stay the caller's, so they are freed whether or not a channel came back.
    g_signal_emit_by_name(webrtc, "create-data-channel", label, settings, &channel);
    gst_structure_free(settings);
    if (!channel)
        return nullptr;
    connect(channel, "notify::ready-state", G_CALLBACK(onChannelStateThread));
    connect(channel, "on-message-string", G_CALLBACK(onChannelStringThread));
    connect(channel, "on-message-data", G_CALLBACK(onChannelDataThread));
    return channel;
}

void RtcSession::Private::onChannelState(const QString &label, int value)
{
    const QString name = dataChannelStateName(value);
    RtcLogWriter::instance().logEvent(QStringLiteral("data-channel-state"), {{"label", label.toStdString()}, {"state", name.toStdString()}});
    if (label == QLatin1String(kTouchChannelLabel)) {
        appLogger().info(QStringLiteral("Data channel state of touchback: ") + name);
        trackState("dc_state", name);
    } else if (label == QLatin1String(kControlChannelLabel)) {
        appLogger().info(QStringLiteral("Data channel state of control: ") + name);
        // Must be stored before the signal below: a slot called directly that sends a control
        // message would otherwise find the channel not open, and its message would be dropped.
        controlChannelState = value;
        trackState("control_dc_state", name);
        if (value == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
            Q_EMIT q->controlChannelOpened();
    }
}

void RtcSession::Private::onChannelText(const QString &label, const QByteArray &text)
{
    if (label != QLatin1String(kControlChannelLabel))
        return; // "pc-dc" carries binary touch messages only
    QString error;
    // On failure the result is empty and error holds the reason, which is masked before it is
    // logged because it may quote what the receiver sent.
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
        // The pointer refers into the local message, so it is valid only during this call. Null
        // tells the session that the request carried no constraints.
        q->onQualityChangeRequest(message->constraints ? &*message->constraints : nullptr);
        break;
    // A message that parsed but is of no kind handled here is dropped without a warning.
    case ControlMessage::Kind::other:
        break;
    }
}

void RtcSession::Private::onChannelBinary(const QString &label, const QByteArray &bytes)
{
    // Binary messages on "pc-dc-control" are ignored.
    if (label != QLatin1String(kTouchChannelLabel))
        return;
    // This is the size of the copy, so an oversized message is logged as kMaxTouchMessageBytes +
    // 1, not at its real length.
    appLogger().fine(QStringLiteral("Touch message of %1 bytes").arg(bytes.size()));
    if (touchback)
        touchback->onTouchMessage(bytes);
}

void RtcSession::Private::sendControlMessage(const QByteArray &envelope)
{
    // An unset controlChannelState also compares unequal to OPEN, so this covers the time before
    // the first notification and after the release. The envelope is dropped, not queued.
    if (!controlChannel || controlChannelState != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
        return;
    GError *error = nullptr;
    if (!gst_webrtc_data_channel_send_string_full(controlChannel, envelope.constData(), &error)) {
        appLogger().warning(QStringLiteral("sendControlMessage"), errorText(error));
        g_clear_error(&error);
        return;
    }
    // Reached only when the engine accepted the message; a skipped or failed send leaves the timer
    // as it was.
    lastControlMessage.start();
}

// Empty until the first state notification has been handled, and again after the release.
QString RtcSession::Private::controlChannelStateName() const
{
    return controlChannelState ? dataChannelStateName(*controlChannelState) : QString();
}

// Can be called again, or after a partly failed creation: null pointers are skipped and each
// released one is set to null.
void RtcSession::Private::releaseDataChannels()
{
    for (GstWebRTCDataChannel **channel : {&touchChannel, &controlChannel}) {
        if (*channel) {
            // The handlers go before the reference does, because the engine may hold references of
            // its own and the channel could outlive ours, still calling back with the session's
            // data. Matching by function alone avoids having to keep handler ids.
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
    // Without this a stale open state would remain visible through controlChannelStateName.
    controlChannelState.reset();
}

} // namespace quorvel
