#pragma once
// The session's signalling: the offer (made once webrtcbin asks for one), the
// receiver's answer, and ICE candidates both ways, with the receiver's held
// until its answer is set and ours until the offer is out. It hands its
// signals and the offer's outcome to the session (SignallingEvents).

#include "media/rtc/engine_bridge.h"
#include "media/rtc/session_recorder.h"
#include "media/rtc/video_codecs.h"

#include "common/session_types.h"

#include <gst/gst.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

class SignallingEvents
{
public:
    virtual ~SignallingEvents() = default;
    // One signal for the receiver.
    virtual void sendSignal(const RtcSignal &signal) = 0;
    // The offer could not be made or set.
    virtual void offerFailed() = 0;
    // The offer is set and sent, with the candidates held until then.
    virtual void offerSent() = 0;
    // The answer is set; the video codec it chose, none when it chose none
    // that this side sends.
    virtual void answerSet(const std::optional<NegotiatedVideoCodec> &video) = 0;
};

class SessionSignalling
{
public:
    // guard: the session, which outlives this object.
    SessionSignalling(QObject *guard, SignallingEvents &events, SessionRecorder recorder);
    SessionSignalling(const SessionSignalling &) = delete;
    SessionSignalling &operator=(const SessionSignalling &) = delete;

    // Follows the peer connection's negotiation, candidates and states.
    void attach(GstElement *webrtc);
    // When the codec preferences could not be set, the offer keeps only
    // H.264 and opus (modifySdpForCodecPreferences).
    void setCodecPreferencesSet(bool set) { m_codecPreferencesSet = set; }
    // An answer or candidate from the receiver; hungUp: candidates are dropped.
    void handleSignal(const RtcSignal &signal, bool hungUp);
    bool offerSent() const { return m_offerSent; }
    // No more engine work reaches this object; waiting candidates are dropped.
    void release();

private:
    using Bridge = EngineBridge<SessionSignalling>;
    static void onNegotiationNeeded(GstElement *, gpointer data);
    static void onIceCandidateThread(GstElement *, guint mline, gchar *candidate, gpointer data);
    static void onOtherStateThread(GObject *object, GParamSpec *spec, gpointer data);
    static void onOfferCreated(GstPromise *promise, gpointer data);
    static void onLocalDescriptionSet(GstPromise *promise, gpointer data);
    static void onRemoteDescriptionSet(GstPromise *promise, gpointer data);
    void createOffer();
    void onOffer(const QString &sdp, const QString &error);
    void onLocalDescription(const QString &error);
    QString midOf(int mline) const;
    void onIceCandidate(int mline, const QString &candidate);
    void onRemoteDescription(const QString &error);
    void addCandidate(const RtcSignal &signal);

    std::shared_ptr<Bridge> m_bridge;
    SignallingEvents &m_events;
    SessionRecorder m_recorder;
    GstElement *m_webrtc = nullptr;
    bool m_offerRequested = false;
    bool m_offerSent = false;
    QString m_offerSdp;
    std::vector<RtcSignal> m_outgoingCandidates; // held only until the offer is out
    bool m_codecPreferencesSet = true;
    std::optional<NegotiatedVideoCodec> m_answerVideo; // of the answer being set
    bool m_remoteDescriptionSet = false;
    std::deque<RtcSignal> m_waitingCandidates;
};

} // namespace quorvel
