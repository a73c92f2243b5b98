#pragma once
// The plain types the presentation and the media session hand each other,
// and their conversions from and to the control channel's messages. No engine
// and no Qt object types here.

#include "common/channel_message.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

// One ICE server from "present-accepted".
struct RtcIceServer {
    QStringList urls;
    std::optional<QString> username;
    std::optional<QString> credential;

    bool operator==(const RtcIceServer &) const = default;
};

enum class RtcSignalType { offer, answer, candidate };

// The negotiation payload of a "present-signal" message; the presentation
// controller adds the sessionId and sends it on the control channel.
struct RtcSignal {
    RtcSignalType type = RtcSignalType::candidate;
    QString sdp;
    QString candidate;
    std::optional<QString> sdpMid;
    std::optional<int> sdpMLineIndex;
};

enum class PeerConnectionState { New, Connecting, Connected, Disconnected, Failed, Closed };

// The state's name as the logs and events carry it, e.g. "RTCPeerConnectionStateConnected".
QString peerConnectionStateName(PeerConnectionState state);

// Held for the control channel and for the WebRTC connection.
enum class ChannelReconnectState { idle, reconnecting, success, fail };

// "idle", "reconnecting", "success" or "fail".
QString channelReconnectStateName(ChannelReconnectState state);

// What the presentation controller hands a session.
struct RtcSessionCallbacks {
    // Each outgoing offer and ICE candidate (the controller stamps the
    // presentation's sessionId on it and sends it as "present-signal").
    std::function<void(const RtcSignal &)> sendPresentSignal;
    std::function<void(PeerConnectionState)> onPeerConnectionState;
    // "stop-present" received on the control data channel.
    std::function<void()> onStopFromPeer;
    // The session failed (peer connection failed or the capture source broke).
    std::function<void()> onStreamInterrupted;
    // Touches of the receiver's user on the paused control bar.
    std::function<void(bool resume, bool stop)> onTouchCommand;
};

// The conversions between the control channel's messages and the session's
// plain types. A signal without a type gives none.
std::optional<RtcSignal> rtcSignalOf(const PresentSignalMessage &message);
PresentSignalMessage presentSignalOf(const RtcSignal &signal);
QList<RtcIceServer> rtcIceServersOf(const std::vector<IceServer> &servers);

} // namespace quorvel
