// The session's connection state and derived liveness.
#include "media/rtc/session_liveness.h"

#include "media/rtc/webrtc_helpers.h"

#include <gst/webrtc/webrtc.h>

namespace quorvel {

SessionLiveness::SessionLiveness(QObject *guard, LivenessEvents &events, SessionRecorder recorder,
                                 LivenessThresholds thresholds, ReconnectStateNotifier *reconnectState)
    : m_bridge(std::make_shared<Bridge>(guard, this)), m_events(events), m_recorder(recorder),
      m_thresholds(thresholds), m_reconnectState(reconnectState)
{
    // The guard is the connection's context, so Qt drops the connection when the guard is
    // destroyed. The timer itself starts only on the first Connected.
    QObject::connect(&m_timer, &QTimer::timeout, guard, [this] { checkLiveness(); });
}

void SessionLiveness::attach(GstElement *webrtc)
{
    m_webrtc = webrtc;
    connectHolding(webrtc, "notify::connection-state", G_CALLBACK(onConnectionStateThread), m_bridge);
}

void SessionLiveness::onConnectionStateThread(GObject *object, GParamSpec *, gpointer data)
{
    GstWebRTCPeerConnectionState value;
    g_object_get(object, "connection-state", &value, nullptr);
    // The state is converted on the engine's thread and posted as a plain value; m_state changes
    // only in setState, which runs behind the bridge or the timer.
    heldShared<Bridge>(data)->post(
        [state = peerConnectionStateOf(value)](SessionLiveness *liveness) { liveness->onEngineConnectionState(state); });
}

GstPadProbeReturn SessionLiveness::onReceived(GstPad *, GstPadProbeInfo *, gpointer data)
{
    // Runs for every buffer on the streaming thread, so it only stores a timestamp in the shared
    // counter; checkLiveness compares it with the clock later. Returning OK lets the buffer pass
    // on.
    heldShared<Counter>(data)->store(g_get_monotonic_time());
    return GST_PAD_PROBE_OK;
}

// Merges the engine's view with the derived one. Connecting counts only at the start, so the
// engine cannot overwrite a later Connected or Disconnected with it, and values without a case
// here are ignored.
void SessionLiveness::onEngineConnectionState(PeerConnectionState value)
{
    switch (value) {
    case PeerConnectionState::Connecting:
        if (!m_state || *m_state == PeerConnectionState::New)
            setState(PeerConnectionState::Connecting);
        break;
    case PeerConnectionState::Connected:
        // Stamped before the timer starts, so silence is measured from this moment; an old value
        // could make the first check report a failure at once.
        m_lastReceivedUs->store(g_get_monotonic_time());
        // The flag is set further down the setState call, in onConnectionState, so this test has
        // to come first or the probes and the timer would not be started.
        if (!m_connectedOnce) {
            installReceiveProbes();
            m_timer.start(m_thresholds.checkIntervalMs);
        }
        setState(PeerConnectionState::Connected);
        break;
    case PeerConnectionState::Failed:
    case PeerConnectionState::Closed:
        setState(value);
        break;
    default:
        break;
    }
}

// Every packet the ICE transport delivers (RTCP reports, DTLS, data)
// counts as a sign of life.
void SessionLiveness::installReceiveProbes()
{
    if (m_probesInstalled || !m_webrtc)
        return;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(m_webrtc));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElement *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        // "nicesrc" is the element through which received ICE traffic enters the pipeline. There
        // may be several, and all their probes write the same counter, so traffic on one of them
        // is enough.
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "nicesrc") == 0) {
            GstPad *pad = gst_element_get_static_pad(element, "src");
            if (pad) {
                // Each probe holds its own share of the counter, freed together with the probe, so
                // it does not depend on this object's lifetime.
                gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                                  onReceived, holdShared(m_lastReceivedUs), freeHeldShared<Counter>);
                gst_object_unref(pad);
                m_probesInstalled = true;
            }
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    if (!m_probesInstalled)
        appLogger().warning(QStringLiteral("No ICE transport found to watch; liveness is not derived"));
}

void SessionLiveness::checkLiveness()
{
    if (!m_probesInstalled || !m_state)
        return;
    // The monotonic clock counts microseconds, hence the division. With the default limits, 9000
    // ms of silence turns Connected into Disconnected, a packet after that turns it back at the
    // next check, and 20000 ms gives Failed.
    const qint64 silenceMs = (g_get_monotonic_time() - m_lastReceivedUs->load()) / 1000;
    if (silenceMs >= m_thresholds.failedAfterMs)
        setState(PeerConnectionState::Failed);
    else if (silenceMs >= m_thresholds.disconnectedAfterMs && *m_state == PeerConnectionState::Connected)
        setState(PeerConnectionState::Disconnected);
    else if (silenceMs < m_thresholds.disconnectedAfterMs && *m_state == PeerConnectionState::Disconnected)
        setState(PeerConnectionState::Connected);
}

void SessionLiveness::setState(PeerConnectionState next)
{
    if (m_stopped || (m_state && *m_state == next))
        return;
    // Failed and Closed are final: a late packet or engine report cannot revive the connection.
    if (m_state && (*m_state == PeerConnectionState::Failed || *m_state == PeerConnectionState::Closed))
        return;
    // Set before anyone is notified, so a listener that causes the same state again ends at the
    // duplicate check above.
    m_state = next;
    onConnectionState(next);
}

void SessionLiveness::onConnectionState(PeerConnectionState value)
{
    appLogger().info(QStringLiteral("Peer connection state: ") + peerConnectionStateName(value));
    m_recorder.trackState("pc_state", peerConnectionStateName(value));
    m_recorder.logEvent(QStringLiteral("connection-state"), {{"state", peerConnectionStateName(value).toStdString()}});
    m_events.peerConnectionStateChanged(value);
    switch (value) {
    case PeerConnectionState::Connected: {
        // Only a connection that had been lost reports success; the initial connect leaves the
        // shared notifier alone.
        if (reconnecting())
            setReconnect(ChannelReconnectState::success);
        // Taken before the flag is set, so transportConnected gets true once and false after each
        // recovery.
        const bool first = !m_connectedOnce;
        m_connectedOnce = true;
        m_events.transportConnected(first);
        break;
    }
    case PeerConnectionState::Disconnected:
        setReconnect(ChannelReconnectState::reconnecting);
        break;
    case PeerConnectionState::Failed:
        // A failure without a preceding Disconnected skips the notifier and is reported through
        // connectionFailed alone.
        if (reconnecting())
            setReconnect(ChannelReconnectState::fail);
        m_events.connectionFailed();
        break;
    default:
        break;
    }
}

void SessionLiveness::setReconnect(ChannelReconnectState value)
{
    if (m_reconnectState)
        m_reconnectState->setValue(value);
}

bool SessionLiveness::reconnecting() const
{
    return m_reconnectState && m_reconnectState->value() == ChannelReconnectState::reconnecting;
}

void SessionLiveness::hangUp()
{
    m_stopped = true;
    m_timer.stop();
    // The notifier is shared with the sender, so a reconnect under way is ended as failed here;
    // with m_stopped set, no later state change would do it.
    if (reconnecting())
        setReconnect(ChannelReconnectState::fail);
}

void SessionLiveness::release()
{
    // The probes stay installed; they write only to the counter they share and do not touch this
    // object.
    m_bridge->close();
    m_timer.stop();
}

} // namespace quorvel
