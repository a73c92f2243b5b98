// The session's signalling: offer, answer and candidates both ways.
#include "media/rtc/session_signalling.h"

#include "media/rtc/remote_description.h"
#include "media/rtc/sdp_rules.h"
#include "media/rtc/webrtc_helpers.h"

#include <gst/sdp/sdp.h>

namespace quorvel {

SessionSignalling::SessionSignalling(QObject *guard, SignallingEvents &events, SessionRecorder recorder)
    : m_bridge(std::make_shared<Bridge>(guard, this)), m_events(events), m_recorder(recorder)
{
}

void SessionSignalling::attach(GstElement *webrtc)
{
    // Borrowed: no reference is taken here and none is dropped in release(), so the element must
    // outlive its use here.
    m_webrtc = webrtc;
    // Each connection holds the bridge as its callback data, so a signal that fires after
    // release() still finds a live bridge, only a closed one.
    connectHolding(webrtc, "on-negotiation-needed", G_CALLBACK(onNegotiationNeeded), m_bridge);
    connectHolding(webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidateThread), m_bridge);
    for (const char *state : {"notify::ice-connection-state", "notify::ice-gathering-state", "notify::signaling-state"})
        connectHolding(webrtc, state, G_CALLBACK(onOtherStateThread), m_bridge);
}

void SessionSignalling::onNegotiationNeeded(GstElement *, gpointer data)
{
    heldShared<Bridge>(data)->post([](SessionSignalling *s) { s->createOffer(); });
}

void SessionSignalling::onIceCandidateThread(GstElement *, guint mline, gchar *candidate, gpointer data)
{
    // The text belongs to the signal emission and is valid only during it, so it is copied into a
    // QString before the call is posted.
    heldShared<Bridge>(data)->post([mline, text = QString::fromUtf8(candidate)](SessionSignalling *s) {
        s->onIceCandidate(int(mline), text);
    });
}

// One handler serves all three state properties, telling them apart by the property name. The
// value is read here, at the notification, so the log shows the state as it was then even if it
// changes before the posted line runs.
void SessionSignalling::onOtherStateThread(GObject *object, GParamSpec *spec, gpointer data)
{
    int value = 0;
    g_object_get(object, spec->name, &value, nullptr);
    const QString name = QString::fromUtf8(spec->name);
    const QString text = engineEnumName(spec->value_type, value);
    heldShared<Bridge>(data)->post([name, text](SessionSignalling *) {
        if (name == QLatin1String("signaling-state"))
            appLogger().info(QStringLiteral("onSignalingState: ") + text);
        else if (name == QLatin1String("ice-gathering-state"))
            appLogger().info(QStringLiteral("onIceGatheringState: ") + text);
        else
            appLogger().info(QStringLiteral("onIceConnectionState: ") + text);
    });
}

// Takes the text out of the promise and frees both the description and the promise here, so only
// strings cross to onOffer(). On failure sdp stays empty and error carries the reason.
void SessionSignalling::onOfferCreated(GstPromise *promise, gpointer data)
{
    QString sdp, error;
    if (GstWebRTCSessionDescription *offer = promisedDescription(promise, "offer", &error)) {
        sdp = sdpText(offer);
        gst_webrtc_session_description_free(offer);
    }
    gst_promise_unref(promise);
    heldShared<Bridge>(data)->post([sdp, error](SessionSignalling *s) { s->onOffer(sdp, error); });
}

void SessionSignalling::onLocalDescriptionSet(GstPromise *promise, gpointer data)
{
    const QString error = promiseError(promise);
    gst_promise_unref(promise);
    heldShared<Bridge>(data)->post([error](SessionSignalling *s) { s->onLocalDescription(error); });
}

void SessionSignalling::onRemoteDescriptionSet(GstPromise *promise, gpointer data)
{
    const QString error = promiseError(promise);
    gst_promise_unref(promise);
    heldShared<Bridge>(data)->post([error](SessionSignalling *s) { s->onRemoteDescription(error); });
}

void SessionSignalling::createOffer()
{
    // The flag is never cleared, so one object makes a single offer: a second negotiation request
    // is ignored, even after a failed offer.
    if (m_offerRequested || !m_webrtc)
        return;
    m_offerRequested = true;
    g_signal_emit_by_name(m_webrtc, "create-offer", nullptr, promiseHolding(onOfferCreated, m_bridge));
}

void SessionSignalling::onOffer(const QString &sdp, const QString &error)
{
    if (!error.isEmpty()) {
        appLogger().severe(QStringLiteral("createOffer"), error);
        m_events.offerFailed();
        return;
    }
    QString rewritten = rewriteH264ProfileLevelId(sdp);
    // Without codec preferences on the transceivers, the codec choice is made in the SDP text
    // instead. If that edit fails, the offer still goes on, with only the H.264 profile rewrite
    // applied.
    if (!m_codecPreferencesSet) {
        QString failure;
        if (const auto modified = modifySdpForCodecPreferences(rewritten, kDefaultCodecOrder, &failure)) {
            rewritten = *modified;
            appLogger().info(QStringLiteral("modifySDPForCodecPreferences vcodec:") + kDefaultCodecOrder.value(0));
        } else {
            appLogger().severe(QStringLiteral("Error modifying SDP for codec preferences"), failure);
        }
    }
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new_from_text(rewritten.toUtf8().constData(), &message);
    // Kept because the set-local-description promise brings back only success or an error;
    // onLocalDescription() sends this text, the same one that is set here.
    m_offerSdp = rewritten;
    // The description takes over message, so freeing the description below frees both.
    GstWebRTCSessionDescription *offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
    g_signal_emit_by_name(m_webrtc, "set-local-description", offer, promiseHolding(onLocalDescriptionSet, m_bridge));
    gst_webrtc_session_description_free(offer);
}

void SessionSignalling::onLocalDescription(const QString &error)
{
    if (!error.isEmpty()) {
        appLogger().severe(QStringLiteral("setLocalDescription"), error);
        m_events.offerFailed();
        return;
    }
    RtcSignal offer;
    offer.type = RtcSignalType::offer;
    offer.sdp = m_offerSdp;
    // The receiver gets the offer before any candidate. With two candidates gathered meanwhile,
    // the order is offer, first candidate, second candidate, then offerSent(); from then on
    // onIceCandidate() sends directly.
    m_events.sendSignal(offer);
    m_offerSent = true;
    for (const auto &candidate : std::exchange(m_outgoingCandidates, {}))
        m_events.sendSignal(candidate);
    m_recorder.logEvent(QStringLiteral("local-description"), {{"type", "offer"}, {"sdp", m_offerSdp.toStdString()}});
    m_events.offerSent();
}

// Looks up the mid attribute of one media section in the local description. With two sections,
// mline 0 and 1 find theirs, while 2 or -1 gives an empty string, as does a section without a mid
// or a local description not yet set.
QString SessionSignalling::midOf(int mline) const
{
    QString mid;
    GstWebRTCSessionDescription *local = nullptr;
    g_object_get(m_webrtc, "local-description", &local, nullptr);
    if (local) {
        if (mline >= 0 && guint(mline) < gst_sdp_message_medias_len(local->sdp))
            mid = QString::fromUtf8(
                gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(local->sdp, guint(mline)), "mid"));
        gst_webrtc_session_description_free(local);
    }
    return mid;
}

void SessionSignalling::onIceCandidate(int mline, const QString &candidate)
{
    appLogger().info(QStringLiteral("onIceCandidate: ") + candidate);
    m_recorder.logEvent(QStringLiteral("local-candidate"), {{"mline", mline}, {"candidate", candidate.toStdString()}});
    RtcSignal signal;
    signal.type = RtcSignalType::candidate;
    signal.candidate = candidate;
    const QString mid = midOf(mline);
    // An unknown mid is left out rather than sent empty; the index below is set in either case.
    if (!mid.isEmpty())
        signal.sdpMid = mid;
    signal.sdpMLineIndex = mline;
    if (!m_offerSent) {
        m_outgoingCandidates.push_back(signal);
        return;
    }
    m_events.sendSignal(signal);
}

void SessionSignalling::handleSignal(const RtcSignal &signal, bool hungUp)
{
    switch (signal.type) {
    case RtcSignalType::answer: {
        if (!m_webrtc)
            return;
        GstSDPMessage *message = parseAnswerSdp(signal.sdp);
        if (!message) {
            appLogger().severe(QStringLiteral("setRemoteDescription"), QStringLiteral("the answer is not SDP"));
            return;
        }
        m_recorder.logEvent(QStringLiteral("remote-description"), {{"type", "answer"}, {"sdp", signal.sdp.toStdString()}});
        // Read before the next line hands message to the answer, which is freed below. The result
        // waits in m_answerVideo until onRemoteDescription() reports it.
        m_answerVideo = negotiatedVideoCodec(message);
        GstWebRTCSessionDescription *answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
        g_signal_emit_by_name(m_webrtc, "set-remote-description", answer,
                              promiseHolding(onRemoteDescriptionSet, m_bridge));
        gst_webrtc_session_description_free(answer);
        return;
    }
    case RtcSignalType::candidate:
        if (hungUp)
            return;
        m_recorder.logEvent(QStringLiteral("remote-candidate"), {{"candidate", signal.candidate.toStdString()}});
        if (!m_remoteDescriptionSet) {
            m_waitingCandidates.push_back(signal);
            return;
        }
        addCandidate(signal);
        return;
    case RtcSignalType::offer:
        appLogger().warning(QStringLiteral("An offer from the receiver is not supported; ignored"));
        return;
    }
}

void SessionSignalling::onRemoteDescription(const QString &error)
{
    if (!error.isEmpty()) {
        appLogger().severe(QStringLiteral("setRemoteDescription"), error);
        return; // waiting candidates keep waiting until the hang-up drops them
    }
    // A further answer that succeeds stops here, so the queue is drained and answerSet() called at
    // most once.
    if (m_remoteDescriptionSet)
        return;
    appLogger().fine(QStringLiteral("Remote description set"));
    m_remoteDescriptionSet = true;
    while (!m_waitingCandidates.empty()) {
        const RtcSignal next = m_waitingCandidates.front();
        m_waitingCandidates.pop_front();
        addCandidate(next);
    }
    m_events.answerSet(m_answerVideo);
}

void SessionSignalling::addCandidate(const RtcSignal &signal)
{
    if (!m_webrtc || signal.candidate.isEmpty())
        return;
    GstWebRTCSessionDescription *remote = nullptr;
    // Only a candidate that names a mid but no index needs the remote description, to find which
    // media line carries that mid. The getter returns a copy, which is freed once the line is
    // known.
    if (!signal.sdpMLineIndex && signal.sdpMid)
        g_object_get(m_webrtc, "remote-description", &remote, nullptr);
    const int mline = candidateMediaLine(signal, remote ? remote->sdp : nullptr);
    if (remote)
        gst_webrtc_session_description_free(remote);
    if (mline < 0) {
        appLogger().warning(QStringLiteral("addCandidate"), QStringLiteral("candidate without a media line"));
        return;
    }
    appLogger().fine(QStringLiteral("Adding remote candidate for media line %1").arg(mline));
    g_signal_emit_by_name(m_webrtc, "add-ice-candidate", guint(mline), signal.candidate.toUtf8().constData());
}

// Closing the bridge first cuts off posted callbacks. The null element then turns createOffer(),
// answers and addCandidate() into no-ops, and setting the remote flag sends late candidates to
// addCandidate(), which drops them, instead of letting them pile up in the queue.
void SessionSignalling::release()
{
    m_bridge->close();
    m_webrtc = nullptr;
    m_remoteDescriptionSet = true;
    m_waitingCandidates.clear();
}

} // namespace quorvel
