#pragma once
// The inside of RtcSession, shared by its implementation files:
//   rtc_session.cpp               the public class, the start and the hang-up
//   rtc_session_pipeline.cpp      the peer connection, the media branches, caps
//                                 and encoder changes, the teardown
//   rtc_session_signalling.cpp    offer, answer and candidates both ways
//   rtc_session_data_channels.cpp "pc-dc" and "pc-dc-control"
//   rtc_session_liveness.cpp      the connection state, derived liveness and
//                                 the reconnect state
// Engine callbacks (the static members taking a gpointer) run on engine
// threads and only hand their work to the main thread through post(); every
// other member runs on the main thread.

#include "base/logging.h"
#include "media/capture/capture_limits.h"
#include "media/rtc/rtc_session.h"
#include "media/rtc/unchanged_frame_filter.h"
#include "media/stats/session_statistics.h"
#include "media/touchback/touchback_handler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <atomic>
#include <deque>
#include <optional>
#include <vector>

namespace quorvel {

// When the session asks for key frames after the transport first connects,
// in milliseconds from "connected".
inline constexpr int kFirstKeyFrameDelaysMs[] = {0, 200, 500, 1000};

struct RtcSession::Private {
    // The link between engine threads and the session: engine callbacks hold
    // a reference and queue their work to the main thread, where the session
    // is looked up again and a closed session is skipped.
    struct Bridge {
        QPointer<RtcSession> session;
        bool closed = false; // main thread only
    };
    using BridgePtr = std::shared_ptr<Bridge>;

    RtcSession *q;
    RtcSessionOptions options;
    RtcSessionCallbacks callbacks;
    std::function<void()> sessionFailed;
    QPointer<ReconnectStateNotifier> reconnectState;
    BridgePtr bridge;

    std::shared_ptr<CaptureSource> source;
    bool isScreenSource = false;
    QList<RtcIceServer> iceServers;
    std::function<void(bool)> startResult;

    // The pipeline and the elements changed while it plays.
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    GstElement *rateCaps = nullptr;  // frame rate, right after the source
    GstElement *videoCaps = nullptr; // size and format, before the encoder
    GstElement *encoder = nullptr;
    GstElement *videoPayloader = nullptr;
    // Drops captured frames equal to the last one sent (unchanged_frame_filter.h).
    std::shared_ptr<UnchangedFrameFilter> unchangedFrames = std::make_shared<UnchangedFrameFilter>();
    GObject *iceAgent = nullptr;
    NiceAgent *niceAgent = nullptr;

    GstWebRTCDataChannel *touchChannel = nullptr;
    GstWebRTCDataChannel *controlChannel = nullptr;
    std::optional<int> controlChannelState;
    QElapsedTimer lastControlMessage; // since the last message sent on "pc-dc-control"
    bool mediaDropped = false;

    bool offerRequested = false;
    bool offerSent = false;
    QString offerSdp;
    std::vector<RtcSignal> outgoingCandidates; // held only until the offer is out
    bool remoteDescriptionSet = false;
    std::deque<RtcSignal> waitingCandidates;

    bool published = false;
    bool connectedOnce = false;
    bool paused = false;
    bool hungUp = false;
    QRect resumeRect, stopRect;
    bool touchbackEnabled = true;
    std::unique_ptr<TouchbackHandler> touchback; // made with the session
    std::optional<std::optional<PresentConstraints>> pendingQualityChange;

    CaptureLimits limits;
    int encodedWidth = 1920;
    int encodedHeight = 1080;
    QSize sentSize;
    int bitrateKbps = 0;

    std::optional<PeerConnectionState> state;
    std::shared_ptr<std::atomic<qint64>> lastReceivedUs = std::make_shared<std::atomic<qint64>>(0);
    QTimer livenessTimer;
    bool probesInstalled = false;
    SessionStatistics statistics;

    explicit Private(RtcSession *session) : q(session), bridge(std::make_shared<Bridge>())
    {
        bridge->session = session;
    }

    // ---- thread hand-over -------------------------------------------------

    template <typename F>
    static void post(const BridgePtr &bridge, F &&work)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [bridge, work = std::forward<F>(work)]() mutable {
                if (bridge->closed || !bridge->session)
                    return;
                try {
                    work(bridge->session->d.get());
                } catch (const std::exception &e) {
                    appLogger().warning(QStringLiteral("Unhandled exception"), QString::fromUtf8(e.what()));
                }
            },
            Qt::QueuedConnection);
    }

    static BridgePtr &bridgeOf(gpointer data) { return *static_cast<BridgePtr *>(data); }
    static void freeBridge(gpointer data, GClosure *) { delete static_cast<BridgePtr *>(data); }
    static void freeBridgeNotify(gpointer data) { delete static_cast<BridgePtr *>(data); }

    void connect(gpointer instance, const char *signal, GCallback callback)
    {
        g_signal_connect_data(instance, signal, callback, new BridgePtr(bridge), freeBridge, GConnectFlags(0));
    }

    GstPromise *promise(GstPromiseChangeFunc func)
    {
        return gst_promise_new_with_change_func(func, new BridgePtr(bridge), freeBridgeNotify);
    }

    static QString errorText(GError *error);
    // A diagnostic event with the one property "target".
    void trackState(const char *event, const QString &state) const;

    // ---- the session's life (rtc_session.cpp) -------------------------------

    void start(const std::shared_ptr<CaptureSource> &captureSource,
               const QList<RtcIceServer> &servers, std::function<void(bool)> result);
    void finishStart(bool ok);
    void onPipelineError(const QString &element, const QString &message, const QString &details);
    void onCaptureError(const QString &message);
    void failSession();

    // ---- pipeline (rtc_session_pipeline.cpp) --------------------------------

    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data);
    bool buildPeerConnection();
    bool addSendBranch(const std::vector<GstElement *> &chain, const char *codecCaps,
                       const char *kind);
    bool buildMedia(QString *error);
    void applyDetailContentHint();
    QSize targetSize() const;
    void applyCaps();
    bool updateEncodingParameters();
    void requestKeyFrame();
    // Key frames at the moment the transport first connects and a few times
    // in the second after (kFirstKeyFrameDelaysMs).
    void sendFirstKeyFrames();
    // Nothing more of the captured media reaches the peer; the transport and
    // the data channels go on.
    void dropMedia();
    // Stops and releases the pipeline; when a control message left just
    // before, the pipeline first plays on (media dropped) until that message
    // is on its way.
    void releasePeerConnection();

    // ---- signalling (rtc_session_signalling.cpp) ----------------------------

    static void onNegotiationNeeded(GstElement *, gpointer data);
    static void onIceCandidateThread(GstElement *, guint mline, gchar *candidate, gpointer data);
    static void onOtherStateThread(GObject *object, GParamSpec *spec, gpointer data);
    static void onOfferCreated(GstPromise *promise, gpointer data);
    static QString promiseError(GstPromise *promise);
    static void onLocalDescriptionSet(GstPromise *promise, gpointer data);
    static void onRemoteDescriptionSet(GstPromise *promise, gpointer data);
    void createOffer();
    void onOffer(const QString &sdp, const QString &error);
    void onLocalDescription(const QString &error);
    QString midOf(int mline) const;
    void onIceCandidate(int mline, const QString &candidate);
    void handleSignal(const RtcSignal &signal);
    void onRemoteDescription(const QString &error);
    void addCandidate(const RtcSignal &signal);

    // ---- data channels (rtc_session_data_channels.cpp) ----------------------

    static void onChannelStateThread(GObject *object, GParamSpec *, gpointer data);
    static void onChannelStringThread(GObject *object, gchar *text, gpointer data);
    static void onChannelDataThread(GObject *object, GBytes *bytes, gpointer data);
    // Creates "pc-dc" and "pc-dc-control"; false when the engine refused one.
    bool createDataChannels();
    GstWebRTCDataChannel *createDataChannel(const char *label, int id);
    void onChannelState(const QString &label, int value);
    void onChannelText(const QString &label, const QByteArray &text);
    void onChannelBinary(const QString &label, const QByteArray &bytes);
    // What touchback reads of the session.
    TouchbackSessionView touchbackView() const;
    void sendControlMessage(const QByteArray &envelope);
    QString controlChannelStateName() const;
    void releaseDataChannels();

    // ---- connection state and liveness (rtc_session_liveness.cpp) -----------

    static void onConnectionStateThread(GObject *object, GParamSpec *, gpointer data);
    static GstPadProbeReturn onReceived(GstPad *, GstPadProbeInfo *, gpointer data);
    static void freeCounter(gpointer data);
    void onEngineConnectionState(GstWebRTCPeerConnectionState value);
    void installReceiveProbes();
    void checkLiveness();
    void setState(PeerConnectionState next);
    void setReconnect(ChannelReconnectState value);
    bool reconnecting() const;
    void onConnectionState(PeerConnectionState value);
};

} // namespace quorvel
