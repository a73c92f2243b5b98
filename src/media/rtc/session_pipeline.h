#pragma once
// The session's peer connection as an engine pipeline: webrtcbin with its ICE
// settings, the send branches that feed its transceivers, the switch that
// drops the captured media, and the teardown (which may let the pipeline play
// on until the last control message has left). Errors of any element reach
// the session on the main thread.

#include "media/rtc/engine_bridge.h"
#include "media/rtc/rtc_types.h"

#include <QList>
#include <QStringList>

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <functional>
#include <memory>
#include <vector>

namespace quorvel {

class SessionPipeline
{
public:
    // An element's error: its name, the message and the engine's details.
    using ErrorHandler = std::function<void(const QString &element, const QString &message, const QString &details)>;

    // guard: the session, which outlives this object.
    SessionPipeline(QObject *guard, ErrorHandler onError);
    ~SessionPipeline();
    SessionPipeline(const SessionPipeline &) = delete;
    SessionPipeline &operator=(const SessionPipeline &) = delete;

    // Makes the pipeline and webrtcbin with the receiver's ICE servers; when
    // localAddresses is not empty, ICE gathers host candidates on those only.
    bool build(const QList<RtcIceServer> &iceServers, const QStringList &localAddresses, bool gatherContinually);
    bool built() const { return m_pipeline != nullptr; }
    GstElement *webrtc() const { return m_webrtc; }
    const QList<RtcIceServer> &iceServers() const { return m_iceServers; }

    // Adds a chain to the pipeline and links it in order; false, with a
    // SEVERE line naming the track's kind, when an element is missing or a
    // link fails.
    bool addChain(const std::vector<GstElement *> &chain, const char *kind);
    // Adds a chain to the pipeline, links it in order and hands its last
    // element's source pad to a new sendonly transceiver with those codec
    // preferences; kind is "video" or "audio".
    bool addSendBranch(const std::vector<GstElement *> &chain, const char *codecCaps, const char *kind);
    // A sendonly video transceiver with those codec preferences and no
    // branch yet: webrtcbin offers every codec of the preferences (a linked
    // payloader would narrow the offer to its own codec) and, once the answer
    // is set, announces the transceiver's sink pad (setSendPadHandler).
    bool addVideoTransceiver(const char *codecCaps);
    // Sets those codec preferences on every video transceiver; false, with
    // the reason in *error, when there is none.
    bool setVideoCodecPreferences(const QByteArray &codecCaps, QString *error);
    // Called on the main thread with each sink pad webrtcbin adds by itself.
    void setSendPadHandler(std::function<void(GstPad *)> handler) { m_onSendPad = std::move(handler); }
    bool setState(GstState state);

    // Nothing more of the captured media reaches the peer; the transport and
    // the data channels go on.
    void dropMedia();
    bool mediaDropped() const { return m_mediaDropped; }

    // First half of the teardown: no more engine work reaches the session,
    // and the pipeline stops (or, when flushing, only drops its media).
    void halt(bool flushing);
    // Second half: releases the pipeline. With a channel (whose reference it
    // takes over), the pipeline plays on until that channel's last message
    // has left.
    void release(GstWebRTCDataChannel *flushChannel);

    // How long a control message sent before the hang-up may hold the
    // pipeline open.
    static int flushLimitMs();

private:
    using Bridge = EngineBridge<SessionPipeline>;
    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data);
    static void onPadAdded(GstElement *, GstPad *pad, gpointer data);
    void configureIce(const QStringList &localAddresses);

    std::shared_ptr<Bridge> m_bridge;
    ErrorHandler m_onError;
    std::function<void(GstPad *)> m_onSendPad;
    QList<RtcIceServer> m_iceServers;
    GstElement *m_pipeline = nullptr;
    GstElement *m_webrtc = nullptr;
    // Held until the release: dropping them while the engine runs crashed probes.
    GObject *m_iceAgent = nullptr;
    NiceAgent *m_niceAgent = nullptr;
    GstWebRTCRTPTransceiver *m_videoTransceiver = nullptr; // held until the release
    bool m_mediaDropped = false;
};

} // namespace quorvel
