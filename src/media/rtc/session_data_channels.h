#pragma once
// The session's two data channels: "pc-dc" for the receiver's touch messages
// and "pc-dc-control" for control messages both ways. webrtcbin assigns
// their ids, so the receiver matches them by label. What arrives goes to the
// session (DataChannelEvents); their states go to the logs and the tracker.
// Touch messages go into the session's TouchInbox on the engine's thread
// (dropped there undecoded while touchback is off); the main thread is woken
// once for whatever has gathered.

#include "media/rtc/control_messages.h"
#include "media/rtc/engine_bridge.h"
#include "media/rtc/session_recorder.h"
#include "media/touchback/touch_inbox.h"

#include <QElapsedTimer>

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <memory>
#include <optional>

namespace quorvel {

class DataChannelEvents
{
public:
    virtual ~DataChannelEvents() = default;
    virtual void controlChannelOpened() = 0;
    // A valid control message from the receiver.
    virtual void controlMessage(const ControlMessage &message) = 0;
    // Touch messages of "pc-dc" wait in the touch inbox.
    virtual void touchesWaiting() = 0;
};

class SessionDataChannels
{
public:
    // guard: the session, which outlives this object.
    SessionDataChannels(QObject *guard, DataChannelEvents &events, SessionRecorder recorder);
    SessionDataChannels(const SessionDataChannels &) = delete;
    SessionDataChannels &operator=(const SessionDataChannels &) = delete;

    // Where "pc-dc" puts its messages; before create(). Without one they
    // are dropped.
    void setTouchInbox(std::shared_ptr<TouchInbox> inbox) { m_bridge->touches = std::move(inbox); }
    // Creates "pc-dc" and "pc-dc-control"; false when the engine refused one.
    bool create(GstElement *webrtc);
    // One control-message envelope on "pc-dc-control" when it is open.
    void sendControlMessage(const QByteArray &envelope);
    // "RTCDataChannelOpen"…; empty before the control channel reported a state.
    QString controlChannelStateName() const;
    // A new reference to the open control channel when a message left on it
    // less than withinMs ago (the pipeline then plays on until it is out);
    // null otherwise.
    GstWebRTCDataChannel *channelToFlush(int withinMs) const;
    // No more engine work reaches this object; the channels are let go.
    void release();

private:
    struct Bridge : EngineBridge<SessionDataChannels> {
        using EngineBridge::EngineBridge;
        std::shared_ptr<TouchInbox> touches; // set before the channels exist
    };
    static void onChannelStateThread(GObject *object, GParamSpec *, gpointer data);
    static void onChannelStringThread(GObject *object, gchar *text, gpointer data);
    static void onTouchDataThread(GObject *object, GBytes *bytes, gpointer data);
    // onData: the handler of its binary messages, none to ignore them.
    GstWebRTCDataChannel *createChannel(GstElement *webrtc, const char *label, int id, GCallback onData);
    void onChannelState(const QString &label, int value);
    void onChannelText(const QString &label, const QByteArray &text);

    std::shared_ptr<Bridge> m_bridge;
    DataChannelEvents &m_events;
    SessionRecorder m_recorder;
    GstWebRTCDataChannel *m_touchChannel = nullptr;
    GstWebRTCDataChannel *m_controlChannel = nullptr;
    std::optional<int> m_controlChannelState;
    QElapsedTimer m_lastControlMessage; // since the last message sent on "pc-dc-control"
};

} // namespace quorvel
