#pragma once
// The session's connection state: webrtcbin's state where it has one, and
// "disconnected" (which webrtcbin never reports) derived from how long the
// ICE transport has delivered nothing; the reconnect state follows it. Every
// change is logged and tracked and goes to the session (LivenessEvents).

#include "media/rtc/engine_bridge.h"
#include "media/rtc/rtc_types.h"
#include "media/rtc/session_recorder.h"

#include <QPointer>
#include <QTimer>

#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <optional>

namespace quorvel {

class LivenessEvents
{
public:
    virtual ~LivenessEvents() = default;
    // Every change of the state, before the reconnect state follows it.
    virtual void peerConnectionStateChanged(PeerConnectionState state) = 0;
    // The transport is connected; first: for the first time in the session.
    virtual void transportConnected(bool first) = 0;
    // The connection failed: the session ends.
    virtual void connectionFailed() = 0;
};

class SessionLiveness
{
public:
    // guard: the session, which outlives this object; reconnectState: the
    // sender's, shared by its sessions.
    SessionLiveness(QObject *guard, LivenessEvents &events, SessionRecorder recorder,
                    LivenessThresholds thresholds, ReconnectStateNotifier *reconnectState);
    SessionLiveness(const SessionLiveness &) = delete;
    SessionLiveness &operator=(const SessionLiveness &) = delete;

    // Follows the peer connection's state.
    void attach(GstElement *webrtc);
    bool connectedOnce() const { return m_connectedOnce; }
    // The hang-up: no more states; a reconnection under way has failed.
    void hangUp();
    // No more engine work reaches this object.
    void release();

private:
    using Bridge = EngineBridge<SessionLiveness>;
    using Counter = std::atomic<qint64>;
    static void onConnectionStateThread(GObject *object, GParamSpec *, gpointer data);
    static GstPadProbeReturn onReceived(GstPad *, GstPadProbeInfo *, gpointer data);
    void onEngineConnectionState(PeerConnectionState value);
    void installReceiveProbes();
    void checkLiveness();
    void setState(PeerConnectionState next);
    void onConnectionState(PeerConnectionState value);
    void setReconnect(ChannelReconnectState value);
    bool reconnecting() const;

    std::shared_ptr<Bridge> m_bridge;
    LivenessEvents &m_events;
    SessionRecorder m_recorder;
    LivenessThresholds m_thresholds;
    QPointer<ReconnectStateNotifier> m_reconnectState;
    GstElement *m_webrtc = nullptr;
    std::optional<PeerConnectionState> m_state;
    // Monotonic microseconds of the last packet the transport delivered.
    std::shared_ptr<Counter> m_lastReceivedUs = std::make_shared<Counter>(0);
    QTimer m_timer;
    bool m_probesInstalled = false;
    bool m_connectedOnce = false;
    bool m_stopped = false;
};

} // namespace quorvel
