// The public session over its parts, each owning its share of the state:
//   SessionPipeline      the peer connection and its teardown
//   SessionMedia         the media branches, caps, bitrate and key frames
//   SessionSignalling    offer, answer and candidates both ways
//   SessionDataChannels  "pc-dc" and "pc-dc-control"
//   SessionTouch         touchback and the pause's rectangles
//   SessionLiveness      the connection state, derived liveness, reconnect state
// The parts talk to the session through the narrow event interfaces their
// headers declare; the session holds the start, the receiver's requests and
// the hang-up.
#include "media/rtc/rtc_session.h"

#include "media/capture/capture_errors.h"
#include "media/capture/capture_source.h"
#include "media/capture/desktop_source_list.h"
#include "media/rtc/control_messages.h"
#include "media/rtc/engine_bridge.h"
#include "media/rtc/session_data_channels.h"
#include "media/rtc/session_liveness.h"
#include "media/rtc/session_media.h"
#include "media/rtc/session_pipeline.h"
#include "media/rtc/session_signalling.h"
#include "media/rtc/session_touch.h"
#include "media/stats/encoder_probe.h"
#include "media/stats/rtc_log_writer.h"
#include "media/stats/session_statistics.h"
#include "media/stats/stats_source.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel {

// The state of one session, and the receiver of its parts' events. Members are built in the order
// declared here and destroyed in reverse: options precede the parts whose constructors read them,
// and statistics precedes media, which is given a reference to it. Moving a member can hand a part
// something not yet built.
struct RtcSession::Private final : SignallingEvents, DataChannelEvents, LivenessEvents {
    Private(RtcSession *session, RtcSessionOptions sessionOptions, RtcSessionCallbacks sessionCallbacks,
            ReconnectStateNotifier *reconnectState);

    void start(const std::shared_ptr<CaptureSource> &captureSource, const QList<RtcIceServer> &servers,
               std::function<void(bool)> result);
    void finishStart(bool ok);
    // An error of any element (capture, encoder or transport) ends the
    // session; one that names a refused permission is logged as a refused
    // capture.
    void onPipelineError(const QString &element, const QString &message, const QString &details);
    void onCaptureError(const QString &message);
    void failSession();
    bool isScreenSource() const { return source && source->kind() == CaptureSource::Kind::Screen; }
    TouchStreamFacts touchStream() const;
    // Stops and releases the peer connection; when a control message left
    // just before, the pipeline first plays on (media dropped) until that
    // message is on its way.
    void releasePeerConnection();

    // SignallingEvents
    void sendSignal(const RtcSignal &signal) override;
    void offerFailed() override { finishStart(false); }
    void offerSent() override;
    void answerSet(const std::optional<NegotiatedVideoCodec> &video) override;
    void onVideoLinked(bool ok);
    // DataChannelEvents
    void controlChannelOpened() override { Q_EMIT q->controlChannelOpened(); }
    void controlMessage(const ControlMessage &message) override;
    void touchesWaiting() override { touch.takeTouches(); }
    // LivenessEvents
    void peerConnectionStateChanged(PeerConnectionState state) override;
    void transportConnected(bool first) override;
    void connectionFailed() override { failSession(); }

    RtcSession *q;
    RtcSessionOptions options;
    RtcSessionCallbacks callbacks;
    std::function<void()> sessionFailed;
    // Capture errors on their way from the capture's thread.
    std::shared_ptr<EngineBridge<Private>> captureErrors;
    // Not reset by the hang-up, so isScreenSource() still answers afterwards.
    std::shared_ptr<CaptureSource> source;
    // The start's callback, emptied by finishStart() when it is answered.
    std::function<void(bool)> startResult;
    // Set once by hangUp() and never cleared, since a session is not started a second time. Late
    // events test it before they act.
    bool hungUp = false;
    SessionStatistics statistics;
    SessionPipeline pipeline;
    SessionMedia media;
    SessionSignalling signalling;
    SessionDataChannels channels;
    SessionTouch touch;
    SessionLiveness liveness;
};

namespace {

// Collects what the touch part needs from the session. The stream facts come as a function, not as
// values, because they change while the session lives. Without a geometry function in the options,
// the program's own screenGeometry() is used.
SessionTouch::Parts touchParts(const RtcSessionOptions &options, std::function<TouchStreamFacts()> stream,
                               std::function<void(bool, bool)> onTouchCommand)
{
    SessionTouch::Parts parts;
    parts.injector = options.inputInjector;
    parts.screenGeometry = options.screenGeometry ? options.screenGeometry
                                                  : [](int index) { return quorvel::screenGeometry(index); };
    parts.onTouchCommand = std::move(onTouchCommand);
    parts.stream = std::move(stream);
    return parts;
}

} // namespace

// Wires the parts to the session. The initialisers read the member options, because sessionOptions
// has already been moved from. The lambdas capture this and reach members built later, so a part
// may keep them but must not call them from its constructor.
RtcSession::Private::Private(RtcSession *session, RtcSessionOptions sessionOptions,
                             RtcSessionCallbacks sessionCallbacks, ReconnectStateNotifier *reconnectState)
    : q(session), options(std::move(sessionOptions)), callbacks(std::move(sessionCallbacks)),
      captureErrors(std::make_shared<EngineBridge<Private>>(session, this)),
      statistics(SessionStatisticsOptions{.logWriter = options.logWriter, .tracker = options.tracker}),
      pipeline(session,
               [this](const QString &element, const QString &message, const QString &details) {
                   onPipelineError(element, message, details);
               }),
      media(session, statistics, options.encoderPreset.parameters.maxBitrateKbps),
      signalling(session, *this, {options.tracker, options.logWriter}),
      channels(session, *this, {options.tracker, options.logWriter}),
      touch(touchParts(
          options, [this] { return touchStream(); },
          [this](bool resume, bool stop) {
              if (callbacks.onTouchCommand)
                  callbacks.onTouchCommand(resume, stop);
          })),
      liveness(session, *this, {options.tracker, options.logWriter}, options.liveness, reconnectState)
{
    // hangUp() calls the hook without testing it, so a default one stands in when none was given.
    if (!options.keepAwake)
        options.keepAwake = std::make_shared<KeepAwakeHook>();
    // Touches reach the touch part in two steps: the channels get its inbox here, and
    // touchesWaiting() then makes the touch part take what has arrived.
    channels.setTouchInbox(touch.inbox());
    // Closes a loop between two parts: the statistics report the size of the encoded frames, and
    // the media part is told of it.
    statistics.setEncodedSizeListener([this](int width, int height) { media.onEncodedSize(width, height); });
    // An empty function must not replace the media part's own check, so it is passed on only when
    // set.
    if (options.videoCodecAvailable)
        media.setFactoryAvailable(options.videoCodecAvailable);
    media.setVideoLinkedHandler([this](bool ok) { onVideoLinked(ok); });
}

// Builds the session in steps, each of which can fail and answer result with false. When the last
// step succeeds result is still open: offerSent() answers it with true once the offer is out, and
// offerFailed() with false.
void RtcSession::Private::start(const std::shared_ptr<CaptureSource> &captureSource,
                                const QList<RtcIceServer> &servers, std::function<void(bool)> result)
{
    source = captureSource;
    // Stored before the first step that can fail, because finishStart() answers through this
    // member.
    startResult = std::move(result);
    if (!pipeline.build(servers, options.iceLocalAddresses, options.iceGatheringContinually)) {
        finishStart(false);
        return;
    }
    // Signalling and liveness get the peer connection before any media is added and before the
    // pipeline changes state.
    signalling.attach(pipeline.webrtc());
    liveness.attach(pipeline.webrtc());
    if (options.logWriter && options.logWriter->startEventLog(pipeline.webrtc() != nullptr))
        appLogger().info(QStringLiteral("Start RTC event log: ") + options.logWriter->eventLogPath());
    QString error;
    if (!source) {
        error = QStringLiteral("no source");
    } else {
        // The source may keep the handler for long, so it holds the bridge weakly and does not
        // extend its life. post() carries the message to the main thread and drops it once the
        // bridge is closed.
        std::weak_ptr<EngineBridge<Private>> bridge = captureErrors;
        source->setErrorHandler([bridge](const QString &message) {
            if (const auto link = bridge.lock())
                link->post([message](Private *d) { d->onCaptureError(message); });
        });
    }
    // Sound is taken only with a screen, even when sharing it was asked for and another kind of
    // source could deliver it.
    const bool withAudio = options.shareAudio && isScreenSource() && source && source->hasAudio();
    if (!source || !media.build(pipeline, source, withAudio, &error)) {
        logCaptureError(QStringLiteral("getDisplayMedia"), error);
        // The hang-up comes before the answer, so the callback finds the session already torn
        // down.
        q->hangUp();
        finishStart(false);
        return;
    }
    signalling.setCodecPreferencesSet(media.codecPreferencesSet());
    // webrtcbin creates data channels only from the READY state on, so the pipeline goes there
    // first. They are made before PLAYING, so that the first offer can include them.
    pipeline.setState(GST_STATE_READY);
    if (!channels.create(pipeline.webrtc())) {
        appLogger().severe(QStringLiteral("createDataChannel"), QStringLiteral("the engine refused a data channel"));
        q->hangUp();
        finishStart(false);
        return;
    }
    if (!pipeline.setState(GST_STATE_PLAYING)) {
        appLogger().severe(QStringLiteral("getDisplayMedia"), QStringLiteral("the media pipeline did not start"));
        q->hangUp();
        finishStart(false);
    }
}

void RtcSession::Private::finishStart(bool ok)
{
    // The callback is taken out before it runs, so it is called at most once, even if it leads
    // back here or a later step reports again.
    if (auto result = std::exchange(startResult, nullptr))
        result(ok);
}

void RtcSession::Private::onPipelineError(const QString &element, const QString &message, const QString &details)
{
    // An error can still arrive after the hang-up. Without this test the owner would be told that
    // a session it has already ended was interrupted.
    if (hungUp)
        return;
    logCaptureError(QStringLiteral("Media pipeline error in ") + element, message, details);
    failSession();
}

void RtcSession::Private::onCaptureError(const QString &message)
{
    if (hungUp)
        return;
    logCaptureError(QStringLiteral("Capture error"), message);
    failSession();
}

void RtcSession::Private::failSession()
{
    // Hung up first, so the owner's handler finds a finished session and may replace it.
    q->hangUp();
    if (sessionFailed)
        sessionFailed();
}

TouchStreamFacts RtcSession::Private::touchStream() const
{
    TouchStreamFacts facts;
    facts.isScreenSource = isScreenSource();
    // Touches count for a live stream only between the offer and the hang-up, and only while media
    // is not being dropped.
    facts.streamLive = q->published() && !pipeline.mediaDropped() && !hungUp;
    // A source id that is not a number gives 0, the same as no source.
    facts.screenId = source ? source->id().toLongLong() : 0;
    facts.useScreenExtension = options.useScreenExtension;
    return facts;
}

void RtcSession::Private::sendSignal(const RtcSignal &signal)
{
    if (callbacks.sendPresentSignal)
        callbacks.sendPresentSignal(signal);
}

void RtcSession::Private::offerSent()
{
    // From here on the statistics read this peer connection. onVideoLinked() sets a new source
    // once the answer's codec has its encoder.
    statistics.setSource(std::make_shared<WebrtcStatsSource>(pipeline.webrtc(),
                                                             EncoderProbe::install(media.encoder(), media.payloader())));
    statistics.startStats();
    if (options.keepAwake)
        options.keepAwake->rtcPublishing();
    // A quality request that arrived before the offer was passed on as not yet published; this is
    // the point where it can take effect.
    media.applyPendingQualityChange();
    // Last, so the callback finds the statistics and the keep-awake hook already running.
    finishStart(true);
}

void RtcSession::Private::answerSet(const std::optional<NegotiatedVideoCodec> &video)
{
    if (hungUp)
        return;
    // Without a common video codec there is nothing to show, so the session ends as a failure
    // rather than staying connected without a picture.
    if (!video) {
        appLogger().severe(QStringLiteral("setRemoteDescription"),
                           QStringLiteral("the answer accepts none of the offered video codecs"));
        failSession();
        return;
    }
    // The result does not come back here but through the handler set in the constructor, which
    // calls onVideoLinked().
    media.onVideoCodecNegotiated(*video);
}

// The encoder of the answer's codec is linked: from now on the statistics
// carry its frame figures.
void RtcSession::Private::onVideoLinked(bool ok)
{
    // The session may have been hung up between the answer and this report, and its peer
    // connection released.
    if (hungUp)
        return;
    if (!ok) {
        failSession();
        return;
    }
    // Replaces the source from offerSent(), so that the probe sits on the encoder and payloader in
    // use now.
    statistics.setSource(std::make_shared<WebrtcStatsSource>(pipeline.webrtc(),
                                                             EncoderProbe::install(media.encoder(), media.payloader())));
}

void RtcSession::Private::controlMessage(const ControlMessage &message)
{
    switch (message.kind) {
    case ControlMessage::Kind::stopPresent:
        if (callbacks.onStopFromPeer)
            callbacks.onStopFromPeer();
        break;
    case ControlMessage::Kind::changePresentQuality:
        // The pointer leads into message and is valid only during this call; a request without
        // constraints is passed on as nullptr.
        q->onQualityChangeRequest(message.constraints ? &*message.constraints : nullptr);
        break;
    case ControlMessage::Kind::other:
        break;
    }
}

void RtcSession::Private::peerConnectionStateChanged(PeerConnectionState state)
{
    if (callbacks.onPeerConnectionState)
        callbacks.onPeerConnectionState(state);
}

void RtcSession::Private::transportConnected(bool first)
{
    // The first key frames belong to the first connection only, while the encoding parameters are
    // set again at each later one.
    if (first)
        media.sendFirstKeyFrames();
    const bool result = media.updateEncodingParameters();
    appLogger().info(QStringLiteral("updateEncodingParameters result: {%1}")
                         .arg(result ? QStringLiteral("true") : QStringLiteral("false")));
}

// Runs from hangUp() and again from the destructor, also for a session that was never started, so
// every call in here has to bear a repeat and a missing pipeline.
void RtcSession::Private::releasePeerConnection()
{
    // Closed first, so capture errors already queued for the main thread are dropped instead of
    // failing a session that is going away.
    captureErrors->close();
    signalling.release();
    liveness.release();
    // Picked while the channels still exist. It has to stay valid beyond channels.release(),
    // because pipeline.release() uses it last. Null means that no message has to be waited for.
    GstWebRTCDataChannel *flushChannel =
        pipeline.built() ? channels.channelToFlush(SessionPipeline::flushLimitMs()) : nullptr;
    // Before the capture stops (unchanged_frame_filter.h).
    media.stop();
    // The flag tells the pipeline whether it has to play on for a message still on its way or can
    // stop.
    pipeline.halt(flushChannel != nullptr);
    channels.release();
    pipeline.release(flushChannel);
}

// The QObject base is complete when Private is built, so the parts can use the session as their
// guard. The pointer d is not set yet, though: no part may call a session method from its
// constructor, as published() and the others go through d.
RtcSession::RtcSession(RtcSessionOptions options, RtcSessionCallbacks callbacks,
                       ReconnectStateNotifier *reconnectState, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(this, std::move(options), std::move(callbacks), reconnectState))
{
}

RtcSession::~RtcSession()
{
    // Only releases the engine's objects. The hang-up report, the keep-awake hook, the sound
    // output, the virtual display and the hungUp signal belong to hangUp(), which the owner calls
    // beforehand.
    d->releasePeerConnection();
}

void RtcSession::setSessionFailed(std::function<void()> sessionFailed)
{
    d->sessionFailed = std::move(sessionFailed);
}

void RtcSession::start(std::shared_ptr<CaptureSource> source, const QList<RtcIceServer> &iceServers,
                       std::function<void(bool)> result)
{
    // One session serves one start. A second attempt, or one after the hang-up, gets false and
    // leaves a running session alone.
    if (d->pipeline.built() || d->hungUp) {
        appLogger().warning(QStringLiteral("The session was already started"));
        if (result)
            result(false);
        return;
    }
    d->start(source, iceServers, std::move(result));
}

void RtcSession::handleSignal(const RtcSignal &signal)
{
    d->signalling.handleSignal(signal, d->hungUp);
}

void RtcSession::pause(const QString &sessionId, const QRect &resumeRect, const QRect &stopRect)
{
    // The rectangles are in place before the receiver hears of the pause, so a touch it sends in
    // reply can already be matched against them.
    d->touch.pause(resumeRect, stopRect);
    sendControlMessage(pausePresentMessage(sessionId));
}

void RtcSession::resume(const QString &sessionId)
{
    d->touch.resume();
    sendControlMessage(resumePresentMessage(sessionId));
}

void RtcSession::clearPaused()
{
    d->touch.clearPaused();
}

void RtcSession::hangUp()
{
    // Makes a repeated hang-up harmless: the owner, a failure and a failed start may each call
    // this.
    if (d->hungUp)
        return;
    // Has to come before the flag is set, because from then on touchStream() reports the stream as
    // no longer live.
    d->touch.releaseFingers();
    // Set before any outside function is called, so one that leads back to hangUp() returns at
    // once.
    d->hungUp = true;
    d->touch.clearPaused();
    d->statistics.stopStatsTimer();
    // Reported while the statistics still have their source, which is taken away further down.
    d->statistics.reportHangUp();
    d->options.keepAwake->rtcHangUp();
    if (d->options.restoreAudioOutput)
        d->options.restoreAudioOutput();
    // The stream, then the peer connection.
    if (d->source)
        d->source->setErrorHandler(nullptr);
    d->liveness.hangUp();
    if (d->options.logWriter)
        d->options.logWriter->stopEventLog();
    // The statistics let go of the peer connection before it is released.
    d->statistics.setSource(nullptr);
    d->releasePeerConnection();
    // After the release, when the capture that may be showing this display has been stopped.
    if (d->options.stopVirtualDisplay)
        d->options.stopVirtualDisplay();
    appLogger().info(QStringLiteral("RTC session hung up"));
    // Last of all, so the receivers of the signal find everything released.
    Q_EMIT hungUp();
}

void RtcSession::disableTracks()
{
    // Stops sending media at once; the hang-up that follows releases everything.
    d->pipeline.dropMedia();
}

void RtcSession::sendControlMessage(const QByteArray &envelope)
{
    d->channels.sendControlMessage(envelope);
}

void RtcSession::onQualityChangeRequest(const PresentConstraints *constraints)
{
    // The media part is told whether the offer is out, since a request that comes too early has to
    // wait for offerSent().
    d->media.onQualityChangeRequest(constraints, published());
}

bool RtcSession::updateEncodingParameters()
{
    return d->media.updateEncodingParameters();
}

QVariantMap RtcSession::iceCandidateReport() const
{
    QJsonArray urls;
    // One flat list of the URLs of all servers; user names and credentials stay out of the report.
    // Two servers may give the text ["stun:host:3478","turn:host:3478"], and no servers give [].
    for (const auto &server : d->pipeline.iceServers()) {
        for (const QString &url : server.urls)
            urls.append(url);
    }
    QVariantMap report{{QStringLiteral("iceServers"), QString::fromUtf8(QJsonDocument(urls).toJson(QJsonDocument::Compact))}};
    // The candidates key is missing, not empty, while the statistics have no aggregator.
    if (const auto aggregator = d->statistics.statsAggregator())
        report.insert(QStringLiteral("candidates"), QString::fromStdString(aggregator->candidateLists().dump()));
    return report;
}

SessionStatistics &RtcSession::statistics() const { return d->statistics; }
// True only from the sent offer until the hang-up; the touch facts and the quality requests both
// depend on it.
bool RtcSession::published() const { return d->signalling.offerSent() && !d->hungUp; }
bool RtcSession::connectedOnce() const { return d->liveness.connectedOnce(); }
bool RtcSession::paused() const { return d->touch.paused(); }
bool RtcSession::isHungUp() const { return d->hungUp; }
bool RtcSession::isScreenSource() const { return d->isScreenSource(); }
QSize RtcSession::sentSize() const { return d->media.sentSize(); }
double RtcSession::frameRate() const { return d->media.limits().frameRate; }
int RtcSession::encoderBitrateKbps() const { return d->media.bitrateKbps(); }

QString RtcSession::videoCodec() const
{
    const auto codec = d->media.videoCodec();
    // Empty as long as the media part has no codec to name.
    return codec ? encodingNameOf(*codec) : QString();
}
QString RtcSession::controlChannelState() const { return d->channels.controlChannelStateName(); }
CaptureLimits RtcSession::captureLimits() const { return d->media.limits(); }
bool RtcSession::touchbackEnabled() const { return d->touch.enabled(); }

void RtcSession::setTouchbackEnabled(bool enabled)
{
    // The signal is sent only when the touch part returns true, so other calls do not wake its
    // listeners.
    if (d->touch.setEnabled(enabled))
        Q_EMIT touchbackEnabledChanged();
}

bool RtcSession::canInjectTouch() const { return d->touch.canInjectTouch(); }
void RtcSession::onTouchMessage(const QByteArray &bytes) { d->touch.onTouchMessage(bytes); }

} // namespace quorvel
