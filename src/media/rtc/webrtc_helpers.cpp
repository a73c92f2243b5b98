/*
 * Translates between webrtcbin's C types and Qt ones: states, SDP text, promise replies, errors,
 * and enum or flag names. The functions keep no state and can be called in any order, but they
 * differ in what they ask of a promise: promiseError waits for the reply, while
 * promisedDescription reads one that has to be there already. Both take the engine's message
 * through errorText.
 */
#include "media/rtc/webrtc_helpers.h"

#include <gst/sdp/sdp.h>

namespace quorvel {

PeerConnectionState peerConnectionStateOf(GstWebRTCPeerConnectionState state)
{
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return PeerConnectionState::New;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return PeerConnectionState::Connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return PeerConnectionState::Connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return PeerConnectionState::Disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return PeerConnectionState::Failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        return PeerConnectionState::Closed;
    }
    // Reached only by a value outside the enumerators above, which then reads as New.
    return PeerConnectionState::New;
}

QString sdpText(const GstWebRTCSessionDescription *description)
{
    // The text is newly allocated, so it is copied into the QString and then freed with g_free.
    gchar *text = gst_sdp_message_as_text(description->sdp);
    QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

GstWebRTCSessionDescription *sessionDescriptionFromText(const QString &sdp, GstWebRTCSDPType type)
{
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message) != GST_SDP_OK || !message)
        return nullptr;
    // The new description takes over the message, which must not be freed separately after this.
    return gst_webrtc_session_description_new(type, message);
}

GstWebRTCSessionDescription *promisedDescription(GstPromise *promise, const char *kind, QString *error)
{
    // Does not wait, so call it once the promise has been replied to, as in its change callback.
    // The reply stays the promise's own.
    const GstStructure *reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription *description = nullptr;
    GError *gerror = nullptr;
    // Reading the field copies the description out of the reply, which is why the caller owns it
    // and may keep it after the promise is gone.
    if (reply && gst_structure_get(reply, kind, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr))
        return description;
    if (reply && gst_structure_get(reply, "error", G_TYPE_ERROR, &gerror, nullptr)) {
        *error = errorText(gerror);
        g_clear_error(&gerror);
    } else {
        *error = QStringLiteral("no ") + QLatin1String(kind);
    }
    return nullptr;
}

QString promiseError(GstPromise *promise)
{
    // Blocks until the promise is settled. An interrupted or expired promise ends here as an error
    // too.
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
        return QStringLiteral("the engine did not answer");
    const GstStructure *reply = gst_promise_get_reply(promise);
    GError *gerror = nullptr;
    if (reply && gst_structure_get(reply, "error", G_TYPE_ERROR, &gerror, nullptr)) {
        QString text = errorText(gerror);
        g_clear_error(&gerror);
        // An empty string means success to the caller, so an error without a message needs a text
        // of its own.
        return text.isEmpty() ? QStringLiteral("failed") : text;
    }
    return {};
}

QString errorText(const GError *error)
{
    return error ? QString::fromUtf8(error->message) : QString();
}

QString engineEnumName(GType type, int value)
{
    GEnumClass *klass = static_cast<GEnumClass *>(g_type_class_ref(type));
    GEnumValue *entry = g_enum_get_value(klass, value);
    // The nick belongs to the enum class and is copied before the class reference is given back.
    QString name = entry ? QString::fromUtf8(entry->value_nick) : QString::number(value);
    g_type_class_unref(klass);
    return name;
}

// The object must have the property and it must be of a flags type: neither is checked before the
// class is used.
QStringList engineFlagNames(gpointer object, const char *property)
{
    guint value = 0;
    g_object_get(object, property, &value, nullptr);
    GParamSpec *spec = g_object_class_find_property(G_OBJECT_GET_CLASS(object), property);
    auto *flags = static_cast<GFlagsClass *>(g_type_class_ref(G_PARAM_SPEC_VALUE_TYPE(spec)));
    QStringList names;
    for (guint i = 0; i < flags->n_values; ++i) {
        // A zero entry would match every value, so it is skipped. An entry of several bits needs
        // them all: a value of 5 lists the entries 1, 4 and 5, but not 3.
        if (flags->values[i].value != 0 && (value & flags->values[i].value) == flags->values[i].value)
            names << QString::fromUtf8(flags->values[i].value_nick);
    }
    g_type_class_unref(flags);
    return names;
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
    // Takes a plain int, so a number outside the known states still gets a name for the log.
    default:
        return QStringLiteral("RTCDataChannelUnknown");
    }
}

} // namespace quorvel
