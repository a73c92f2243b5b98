#pragma once
// The WebRTC sender's own types beside the plain ones it shares with the
// presentation (common/session_types.h). No engine types appear here.

#include "common/session_types.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvel {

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

// Hooks into the program's keep-awake facility, which the composition root
// installs with RtcSender::setKeepAwakeHook. The default, for a sender made
// without it, only logs what it would do.
class KeepAwakeHook
{
public:
    virtual ~KeepAwakeHook() = default;
    virtual void rtcPublishing();
    virtual void rtcHangUp();
    // A remote screen is shown, and has ended.
    virtual void rtcRemoteScreenDisplaying();
    virtual void rtcRemoteScreenHangUp();
};

} // namespace quorvel
