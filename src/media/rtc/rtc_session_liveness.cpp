// The session's connection state: webrtcbin's state where it has one, and
// "disconnected" (which webrtcbin never reports) derived from how long the
// ICE transport has delivered nothing; the reconnect state follows it.
#include "media/rtc/rtc_session_private.h"

#include "media/stats/rtc_log_writer.h"

namespace quorvel {

// Turns engine notifications and packet arrival times into one connection state and acts on its
// changes. Engine states are posted to the session's thread, while pad probes stamp the shared
// lastReceivedUs from streaming threads. checkLiveness compares that stamp with the thresholds.
// Both routes end in setState, which filters repeats and anything after a final state, then lets
// onConnectionState report the change, update the reconnect state and hang up on failure. The
// probes are installed on the first connection, before the timer starts.
void RtcSession::Private::onConnectionStateThread(GObject *object, GParamSpec *, gpointer data)
{
    GstWebRTCPeerConnectionState value;
    g_object_get(object, "connection-state", &value, nullptr);
    post(bridgeOf(data), [value](Private *d) { d->onEngineConnectionState(value); });
}

// Runs on a streaming thread for each delivery, so it touches nothing but the atomic. Returning OK
// lets the data flow on unchanged.
GstPadProbeReturn RtcSession::Private::onReceived(GstPad *, GstPadProbeInfo *, gpointer data)
{
    static_cast<std::shared_ptr<std::atomic<qint64>> *>(data)->get()->store(g_get_monotonic_time());
    return GST_PAD_PROBE_OK;
}

// Deletes the probe's heap-allocated shared_ptr, not the counter itself, which lives on while the
// session or another probe shares it.
void RtcSession::Private::freeCounter(gpointer data)
{
    delete static_cast<std::shared_ptr<std::atomic<qint64>> *>(data);
}

void RtcSession::Private::onEngineConnectionState(GstWebRTCPeerConnectionState value)
{
    switch (value) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        // Connecting counts only at the start; a later report of it does not replace Connected or
        // Disconnected.
        if (!state || *state == PeerConnectionState::New)
            setState(PeerConnectionState::Connecting);
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        // Silence is measured from now, so a check made before the first probed packet does not
        // see an older stamp.
        lastReceivedUs->store(g_get_monotonic_time());
        // Has to be tested before setState below, which leads to onConnectionState setting
        // connectedOnce.
        if (!connectedOnce) {
            installReceiveProbes();
            livenessTimer.start(options.liveness.checkIntervalMs);
        }
        setState(PeerConnectionState::Connected);
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        setState(PeerConnectionState::Failed);
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        setState(PeerConnectionState::Closed);
        break;
    default:
        break;
    }
}

// Every packet the ICE transport delivers (RTCP reports, DTLS, data)
// counts as a sign of life.
void RtcSession::Private::installReceiveProbes()
{
    if (probesInstalled || !webrtc)
        return;
    // Recursive, because the ICE source elements sit in bins nested inside webrtcbin.
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(webrtc));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElement *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "nicesrc") == 0) {
            GstPad *pad = gst_element_get_static_pad(element, "src");
            if (pad) {
                // Each probe gets its own shared_ptr to the same counter, so the counter outlives
                // whichever side goes first. Buffer lists are included because packets may arrive
                // in batches.
                gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                                  onReceived, new std::shared_ptr<std::atomic<qint64>>(lastReceivedUs),
                                  freeCounter);
                gst_object_unref(pad);
                probesInstalled = true;
            }
        }
        // Drops the reference to this element before the value is reused.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    if (!probesInstalled)
        appLogger().warning(QStringLiteral("No ICE transport found to watch; liveness is not derived"));
}

// With thresholds of, say, 5000 and 20000 ms, a silence of 6000 ms turns Connected into
// Disconnected, a new packet turns it back at the next check, and 20000 ms gives Failed. The
// failure test comes first because such a silence also passes the shorter threshold.
void RtcSession::Private::checkLiveness()
{
    if (!probesInstalled || !state)
        return;
    const qint64 silenceMs = (g_get_monotonic_time() - lastReceivedUs->load()) / 1000;
    if (silenceMs >= options.liveness.failedAfterMs)
        setState(PeerConnectionState::Failed);
    else if (silenceMs >= options.liveness.disconnectedAfterMs && *state == PeerConnectionState::Connected)
        setState(PeerConnectionState::Disconnected);
    else if (silenceMs < options.liveness.disconnectedAfterMs && *state == PeerConnectionState::Disconnected)
        setState(PeerConnectionState::Connected);
}

void RtcSession::Private::setState(PeerConnectionState next)
{
    if (hungUp || (state && *state == next))
        return;
    // Failed and Closed are final: a late packet or engine report cannot revive the session or run
    // the failure handling twice.
    if (state && (*state == PeerConnectionState::Failed || *state == PeerConnectionState::Closed))
        return;
    // Stored before the handler runs, so a nested setState compares against the new state.
    state = next;
    onConnectionState(next);
}

void RtcSession::Private::setReconnect(ChannelReconnectState value)
{
    if (reconnectState)
        reconnectState->setValue(value);
}

bool RtcSession::Private::reconnecting() const
{
    return reconnectState && reconnectState->value() == ChannelReconnectState::reconnecting;
}

void RtcSession::Private::onConnectionState(PeerConnectionState value)
{
    appLogger().info(QStringLiteral("Peer connection state: ") + peerConnectionStateName(value));
    trackState("pc_state", peerConnectionStateName(value));
    RtcLogWriter::instance().logEvent(QStringLiteral("connection-state"), {{"state", peerConnectionStateName(value).toStdString()}});
    if (callbacks.onPeerConnectionState)
        callbacks.onPeerConnectionState(value);
    switch (value) {
    case PeerConnectionState::Connected: {
        // Success is reported only after a loss, so the first connection leaves the reconnect
        // state alone.
        if (reconnecting())
            setReconnect(ChannelReconnectState::success);
        // Relies on connectedOnce still being false; a recovery from Disconnected skips the key
        // frames but updates the encoding parameters again.
        if (!connectedOnce)
            sendFirstKeyFrames();
        connectedOnce = true;
        const bool result = updateEncodingParameters();
        appLogger().info(QStringLiteral("updateEncodingParameters result: {%1}")
                             .arg(result ? QStringLiteral("true") : QStringLiteral("false")));
        break;
    }
    case PeerConnectionState::Disconnected:
        setReconnect(ChannelReconnectState::reconnecting);
        break;
    case PeerConnectionState::Failed:
        // A failure with no reconnect under way, such as one while still connecting, does not set
        // fail, but the session is hung up all the same.
        if (reconnecting())
            setReconnect(ChannelReconnectState::fail);
        q->hangUp();
        if (sessionFailed)
            sessionFailed();
        break;
    default:
        break;
    }
}

} // namespace quorvel
