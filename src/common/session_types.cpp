/*
 * Translates between the control channel's messages, which carry std::string and optional fields,
 * and the Qt-typed signals and ICE servers a session uses, and gives two state enums their log
 * names. The functions are stateless and return fresh values. An incoming message passes through
 * rtcSignalOf and an outgoing signal through presentSignalOf; the two mirror each other except in
 * how empty text and out-of-range indexes are treated.
 */
#include "common/session_types.h"

#include <climits>

namespace quorvel {
namespace {

QString qtext(const std::optional<std::string> &value)
{
    return value ? QString::fromStdString(*value) : QString();
}

// Empty text becomes an absent field, the reverse of qtext, which reads an absent field as an
// empty string. An empty sdp in a candidate signal is therefore left unset in the message.
std::optional<std::string> stdtext(const QString &value)
{
    return value.isEmpty() ? std::nullopt : std::optional<std::string>(value.toStdString());
}

} // namespace

QString peerConnectionStateName(PeerConnectionState state)
{
    // Indexed by the enum's numeric value, so the order here must follow PeerConnectionState:
    // Connected is 2 and picks the third name. A new state needs its name at the same position.
    static const char *names[] = {"New", "Connecting", "Connected", "Disconnected", "Failed", "Closed"};
    return QStringLiteral("RTCPeerConnectionState") + QLatin1String(names[int(state)]);
}

QString channelReconnectStateName(ChannelReconnectState state)
{
    switch (state) {
    case ChannelReconnectState::idle:
        return QStringLiteral("idle");
    case ChannelReconnectState::reconnecting:
        return QStringLiteral("reconnecting");
    case ChannelReconnectState::success:
        return QStringLiteral("success");
    case ChannelReconnectState::fail:
        return QStringLiteral("fail");
    }
    // Reached only by a value outside the enum, which gives an empty name.
    return {};
}

std::optional<RtcSignal> rtcSignalOf(const PresentSignalMessage &message)
{
    if (!message.signalType)
        return std::nullopt;
    RtcSignal signal;
    switch (*message.signalType) {
    case SignalMessageType::offer:
        signal.type = RtcSignalType::offer;
        break;
    case SignalMessageType::answer:
        signal.type = RtcSignalType::answer;
        break;
    case SignalMessageType::candidate:
        signal.type = RtcSignalType::candidate;
        break;
    }
    signal.sdp = qtext(message.sdp);
    signal.candidate = qtext(message.candidate);
    // Kept optional, unlike sdp and candidate, so an empty mid stays distinct from a missing one.
    if (message.sdpMid)
        signal.sdpMid = QString::fromStdString(*message.sdpMid);
    // The range check comes before the narrowing cast. An index of -1 or above INT_MAX is left
    // unset while the rest of the signal is still delivered.
    if (message.sdpMLineIndex && *message.sdpMLineIndex >= 0 && *message.sdpMLineIndex <= INT_MAX)
        signal.sdpMLineIndex = static_cast<int>(*message.sdpMLineIndex);
    return signal;
}

PresentSignalMessage presentSignalOf(const RtcSignal &signal)
{
    PresentSignalMessage message;
    switch (signal.type) {
    case RtcSignalType::offer:
        message.signalType = SignalMessageType::offer;
        break;
    case RtcSignalType::answer:
        message.signalType = SignalMessageType::answer;
        break;
    case RtcSignalType::candidate:
        message.signalType = SignalMessageType::candidate;
        break;
    }
    message.sdp = stdtext(signal.sdp);
    message.candidate = stdtext(signal.candidate);
    if (signal.sdpMid)
        message.sdpMid = signal.sdpMid->toStdString();
    if (signal.sdpMLineIndex)
        message.sdpMLineIndex = *signal.sdpMLineIndex;
    return message;
}

QList<RtcIceServer> rtcIceServersOf(const std::vector<IceServer> &servers)
{
    QList<RtcIceServer> out;
    for (const IceServer &server : servers) {
        RtcIceServer converted;
        for (const std::string &url : server.urls)
            converted.urls << QString::fromStdString(url);
        if (server.username)
            converted.username = QString::fromStdString(*server.username);
        if (server.credential)
            converted.credential = QString::fromStdString(*server.credential);
        out << converted;
    }
    return out;
}

} // namespace quorvel
