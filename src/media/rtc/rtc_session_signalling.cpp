// The session's signalling: the offer (made once webrtcbin asks for one),
// the receiver's answer, and ICE candidates both ways, with the receiver's
// held until its answer is set and ours until the offer is out.
#include "media/rtc/rtc_session_private.h"

#include "media/rtc/remote_description.h"
#include "media/rtc/sdp_rules.h"
#include "media/stats/encoder_probe.h"
#include "media/stats/rtc_log_writer.h"
#include "media/stats/stats_source.h"

#include <gst/sdp/sdp.h>

namespace quorvel {

namespace {

// Gives the short name of an enum value for the log. A value the type doesn't list comes out as
// its number, so an unlisted 42 reads "42". The name is copied into the QString before the class
// reference is dropped, as the entry belongs to the class.
QString enumValueName(GType type, int value)
{
    GEnumClass *klass = static_cast<GEnumClass *>(g_type_class_ref(type));
    GEnumValue *entry = g_enum_get_value(klass, value);
    QString name = entry ? QString::fromUtf8(entry->value_nick) : QString::number(value);
    g_type_class_unref(klass);
    return name;
}

} // namespace

// May fire more than once; createOffer ignores the repeats.
void RtcSession::Private::onNegotiationNeeded(GstElement *, gpointer data)
{
    post(bridgeOf(data), [](Private *d) { d->createOffer(); });
}

void RtcSession::Private::onIceCandidateThread(GstElement *, guint mline, gchar *candidate,
                                               gpointer data)
{
    // The text is copied here because the engine's string need not outlive the signal, while the
    // posted work runs later.
    post(bridgeOf(data), [mline, text = QString::fromUtf8(candidate)](Private *d) {
        d->onIceCandidate(int(mline), text);
    });
}

// One handler for three properties: the spec tells which one changed and which enum type names its
// value. The value is read here on the engine's thread, so the log shows the state close to the
// notification, not whatever holds once the main thread gets to it.
void RtcSession::Private::onOtherStateThread(GObject *object, GParamSpec *spec, gpointer data)
{
    int value = 0;
    g_object_get(object, spec->name, &value, nullptr);
    const QString name = QString::fromUtf8(spec->name);
    const QString text = enumValueName(spec->value_type, value);
    post(bridgeOf(data), [name, text](Private *) {
        if (name == QLatin1String("signaling-state"))
            appLogger().info(QStringLiteral("onSignalingState: ") + text);
        else if (name == QLatin1String("ice-gathering-state"))
            appLogger().info(QStringLiteral("onIceGatheringState: ") + text);
        else
            appLogger().info(QStringLiteral("onIceConnectionState: ") + text);
    });
}

// Turns the engine's reply into two plain strings that can cross threads: the SDP text on success,
// an error text otherwise. A missing reply, or one with neither field, counts as an error too.
void RtcSession::Private::onOfferCreated(GstPromise *promise, gpointer data)
{
    const GstStructure *reply = gst_promise_get_reply(promise);
    QString sdp, error;
    GstWebRTCSessionDescription *offer = nullptr;
    GError *gerror = nullptr;
    if (reply && gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr)) {
        gchar *text = gst_sdp_message_as_text(offer->sdp);
        sdp = QString::fromUtf8(text);
        g_free(text);
        gst_webrtc_session_description_free(offer);
    } else if (reply && gst_structure_get(reply, "error", G_TYPE_ERROR, &gerror, nullptr)) {
        error = errorText(gerror);
        g_clear_error(&gerror);
    } else {
        error = QStringLiteral("no offer");
    }
    // The reply belongs to the promise, so everything needed from it is copied out before this
    // reference goes.
    gst_promise_unref(promise);
    post(bridgeOf(data), [sdp, error](Private *d) { d->onOffer(sdp, error); });
}

// An empty result means success, and both description callbacks rely on that. An engine error
// without text therefore becomes "failed", or it would pass for success. A reply that is absent or
// has no "error" field is a success.
QString RtcSession::Private::promiseError(GstPromise *promise)
{
    // Called from the promise's own change callback, so the result is already settled and this
    // doesn't block. An interrupted or expired promise ends here.
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
        return QStringLiteral("the engine did not answer");
    const GstStructure *reply = gst_promise_get_reply(promise);
    GError *gerror = nullptr;
    if (reply && gst_structure_get(reply, "error", G_TYPE_ERROR, &gerror, nullptr)) {
        QString text = errorText(gerror);
        g_clear_error(&gerror);
        return text.isEmpty() ? QStringLiteral("failed") : text;
    }
    return {};
}

void RtcSession::Private::onLocalDescriptionSet(GstPromise *promise, gpointer data)
{
    const QString error = promiseError(promise);
    gst_promise_unref(promise);
    post(bridgeOf(data), [error](Private *d) { d->onLocalDescription(error); });
}

void RtcSession::Private::onRemoteDescriptionSet(GstPromise *promise, gpointer data)
{
    const QString error = promiseError(promise);
    gst_promise_unref(promise);
    post(bridgeOf(data), [error](Private *d) { d->onRemoteDescription(error); });
}

// The flag is set before the request goes out, so a second negotiation signal can't start another
// offer while the first is being made. webrtc is null once the peer connection is released.
void RtcSession::Private::createOffer()
{
    if (offerRequested || !webrtc)
        return;
    offerRequested = true;
    g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise(onOfferCreated));
}

void RtcSession::Private::onOffer(const QString &sdp, const QString &error)
{
    if (!error.isEmpty()) {
        appLogger().severe(QStringLiteral("createOffer"), error);
        finishStart(false);
        return;
    }
    const QString rewritten = rewriteH264ProfileLevelId(sdp);
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new_from_text(rewritten.toUtf8().constData(), &message);
    // Kept until the engine has accepted the description; onLocalDescription then sends this same
    // rewritten text, so both sides work from one offer.
    offerSdp = rewritten;
    GstWebRTCSessionDescription *offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
    g_signal_emit_by_name(webrtc, "set-local-description", offer, promise(onLocalDescriptionSet));
    // Frees the parsed message along with the description that took it over.
    gst_webrtc_session_description_free(offer);
}

// Runs once the engine has accepted the offer. The receiver must get the offer before any
// candidate, so the offer goes first, then the held candidates in the order they were found; later
// ones go straight out from onIceCandidate.
void RtcSession::Private::onLocalDescription(const QString &error)
{
    if (!error.isEmpty()) {
        appLogger().severe(QStringLiteral("setLocalDescription"), error);
        finishStart(false);
        return;
    }
    RtcSignal offer;
    offer.type = RtcSignalType::offer;
    offer.sdp = offerSdp;
    if (callbacks.sendPresentSignal)
        callbacks.sendPresentSignal(offer);
    offerSent = true;
    // The list is emptied before the first callback runs, so nothing held is sent twice.
    for (const auto &candidate : std::exchange(outgoingCandidates, {})) {
        if (callbacks.sendPresentSignal)
            callbacks.sendPresentSignal(candidate);
    }
    RtcLogWriter::instance().logEvent(QStringLiteral("local-description"), {{"type", "offer"}, {"sdp", offerSdp.toStdString()}});
    statistics.setSource(std::make_shared<WebrtcStatsSource>(webrtc, EncoderProbe::install(encoder, videoPayloader)));
    statistics.startStats();
    if (options.keepAwake)
        options.keepAwake->rtcPublishing();
    published = true;
    // The outer optional says a change is waiting, the inner one whether it carries constraints: a
    // waiting request with an empty inner value is passed on as nullptr. The pointer refers to a
    // local, so it is valid only during the call.
    if (pendingQualityChange) {
        const auto pending = *std::exchange(pendingQualityChange, std::nullopt);
        q->onQualityChangeRequest(pending ? &*pending : nullptr);
    }
    finishStart(true);
}

// Finds the "mid" of a media section by its index in the local description. With two sections, 0
// and 1 are valid and 2 gives an empty string, as do a missing description and a section without
// the attribute.
QString RtcSession::Private::midOf(int mline) const
{
    QString mid;
    GstWebRTCSessionDescription *local = nullptr;
    g_object_get(webrtc, "local-description", &local, nullptr);
    if (local) {
        if (mline >= 0 && guint(mline) < gst_sdp_message_medias_len(local->sdp))
            mid = QString::fromUtf8(
                gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(local->sdp, guint(mline)), "mid"));
        gst_webrtc_session_description_free(local);
    }
    return mid;
}

void RtcSession::Private::onIceCandidate(int mline, const QString &candidate)
{
    appLogger().info(QStringLiteral("onIceCandidate: ") + candidate);
    RtcLogWriter::instance().logEvent(QStringLiteral("local-candidate"), {{"mline", mline}, {"candidate", candidate.toStdString()}});
    RtcSignal signal;
    signal.type = RtcSignalType::candidate;
    signal.candidate = candidate;
    const QString mid = midOf(mline);
    if (!mid.isEmpty())
        signal.sdpMid = mid;
    signal.sdpMLineIndex = mline;
    // Setting the local description starts gathering, so candidates can arrive before
    // onLocalDescription has run.
    if (!offerSent) {
        outgoingCandidates.push_back(signal);
        return;
    }
    if (callbacks.sendPresentSignal)
        callbacks.sendPresentSignal(signal);
}

void RtcSession::Private::handleSignal(const RtcSignal &signal)
{
    switch (signal.type) {
    case RtcSignalType::answer: {
        if (!webrtc)
            return;
        GstSDPMessage *message = parseAnswerSdp(signal.sdp);
        if (!message) {
            appLogger().severe(QStringLiteral("setRemoteDescription"), QStringLiteral("the answer is not SDP"));
            return;
        }
        RtcLogWriter::instance().logEvent(QStringLiteral("remote-description"), {{"type", "answer"}, {"sdp", signal.sdp.toStdString()}});
        GstWebRTCSessionDescription *answer =
            gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, message);
        // The engine answers later through onRemoteDescriptionSet. Until that reaches the main
        // thread, remoteDescriptionSet stays false and incoming candidates are queued.
        g_signal_emit_by_name(webrtc, "set-remote-description", answer, promise(onRemoteDescriptionSet));
        gst_webrtc_session_description_free(answer);
        return;
    }
    case RtcSignalType::candidate:
        if (hungUp)
            return;
        RtcLogWriter::instance().logEvent(QStringLiteral("remote-candidate"), {{"candidate", signal.candidate.toStdString()}});
        // releasePeerConnection sets this flag to true, so a candidate arriving after the teardown
        // isn't queued; addCandidate drops it because webrtc is null.
        if (!remoteDescriptionSet) {
            waitingCandidates.push_back(signal);
            return;
        }
        addCandidate(signal);
        return;
    case RtcSignalType::offer:
        appLogger().warning(QStringLiteral("An offer from the receiver is not supported; ignored"));
        return;
    }
}

void RtcSession::Private::onRemoteDescription(const QString &error)
{
    if (!error.isEmpty()) {
        appLogger().severe(QStringLiteral("setRemoteDescription"), error);
        return; // waiting candidates keep waiting until the hang-up drops them
    }
    // After a repeated answer there is nothing to flush: once the flag is set, candidates bypass
    // the queue.
    if (remoteDescriptionSet)
        return;
    appLogger().fine(QStringLiteral("Remote description set"));
    remoteDescriptionSet = true;
    while (!waitingCandidates.empty()) {
        const RtcSignal next = waitingCandidates.front();
        waitingCandidates.pop_front();
        addCandidate(next);
    }
}

// Hands one candidate to the engine. An empty candidate string, which marks the end of candidates,
// is skipped.
void RtcSession::Private::addCandidate(const RtcSignal &signal)
{
    if (!webrtc || signal.candidate.isEmpty())
        return;
    GstWebRTCSessionDescription *remote = nullptr;
    // The remote description is fetched only when the mid has to be matched to a section: a
    // candidate with index 1 needs no lookup, one with only a mid does.
    if (!signal.sdpMLineIndex && signal.sdpMid)
        g_object_get(webrtc, "remote-description", &remote, nullptr);
    const int mline = candidateMediaLine(signal, remote ? remote->sdp : nullptr);
    if (remote)
        gst_webrtc_session_description_free(remote);
    // Checked before the cast below, which would turn -1 into a huge unsigned index.
    if (mline < 0) {
        appLogger().warning(QStringLiteral("addCandidate"), QStringLiteral("candidate without a media line"));
        return;
    }
    appLogger().fine(QStringLiteral("Adding remote candidate for media line %1").arg(mline));
    g_signal_emit_by_name(webrtc, "add-ice-candidate", guint(mline), signal.candidate.toUtf8().constData());
}

} // namespace quorvel
