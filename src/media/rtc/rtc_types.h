#pragma once
// Plain types of the WebRTC sender's API: what goes in and out of a session.
// No engine types appear here.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvel {

// One ICE server from "present-accepted".
struct RtcIceServer {
    QStringList urls;
    std::optional<QString> username;
    std::optional<QString> credential;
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

enum class ChannelReconnectState { idle, reconnecting, success, fail };

// A change-notifying holder of the WebRTC connection's reconnect state, shared
// by the sender and every session.
class ReconnectStateNotifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ChannelReconnectState value() const { return m_value; }
    void setValue(ChannelReconnectState value)
    {
        m_value = value;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    ChannelReconnectState m_value = ChannelReconnectState::idle;
};

// What the presentation controller hands a session.
struct RtcSessionCallbacks {
    std::function<void(const RtcSignal &)> sendPresentSignal;
    std::function<void(PeerConnectionState)> onPeerConnectionState;
    std::function<void()> onStopFromPeer;
    std::function<void()> onStreamInterrupted;
    std::function<void(bool resume, bool stop)> onTouchCommand;
};

// How long the peer may stay silent (no RTCP, no data) before the connection
// counts as disconnected and then failed. The engine itself never reports a
// disconnection, so the session derives it from received traffic. Browsers
// send receiver reports about once a second for video; a receiver on the
// RTP default interval (5 s, randomised up to 7.5 s) must not look lost.
struct LivenessThresholds {
    int disconnectedAfterMs = 8000;
    int failedAfterMs = 20000;
    int checkIntervalMs = 500;
};

// Hooks into the program's keep-awake facility. The default logs what it
// would do (a stand-in until the screen-state service provides it).
class KeepAwakeHook
{
public:
    virtual ~KeepAwakeHook() = default;
    virtual void rtcPublishing();
    virtual void rtcHangUp();
};

} // namespace quorvel
