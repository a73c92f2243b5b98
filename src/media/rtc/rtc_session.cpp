// The public session: its start (the peer connection, the media, the data
// channels, then the offer once the engine asks for it), the receiver's
// requests and the pause, and the hang-up. The rest of the session lives in
// the files rtc_session_private.h lists.
#include "media/rtc/rtc_session_private.h"

#include "base/event_tracking.h"
#include "media/capture/capture_errors.h"
#include "media/capture/capture_source.h"
#include "media/capture/desktop_source_list.h"
#include "media/rtc/control_messages.h"
#include "media/stats/rtc_log_writer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel {

QString RtcSession::Private::errorText(GError *error)
{
    return error ? QString::fromUtf8(error->message) : QString();
}

void RtcSession::Private::trackState(const char *event, const QString &state) const
{
    EventTracker &tracker = options.tracker ? *options.tracker : EventTracker::instance();
    tracker.trackDiagnosticEvent(QString::fromLatin1(event), {{QStringLiteral("target"), state}});
}

void RtcSession::Private::start(const std::shared_ptr<CaptureSource> &captureSource,
                                const QList<RtcIceServer> &servers,
                                std::function<void(bool)> result)
{
    source = captureSource;
    isScreenSource = source && source->kind() == CaptureSource::Kind::Screen;
    iceServers = servers;
    startResult = std::move(result);
    if (!buildPeerConnection()) {
        finishStart(false);
        return;
    }
    if (RtcLogWriter::instance().startEventLog(webrtc != nullptr))
        appLogger().info(QStringLiteral("Start RTC event log: ") + RtcLogWriter::instance().eventLogPath());
    limits = CaptureLimits{};
    QString error;
    if (!source) {
        error = QStringLiteral("no source");
    } else {
        BridgePtr b = bridge;
        source->setErrorHandler([b](const QString &message) {
            post(b, [message](Private *d) { d->onCaptureError(message); });
        });
    }
    if (!source || !buildMedia(&error)) {
        logCaptureError(QStringLiteral("getDisplayMedia"), error);
        q->hangUp();
        finishStart(false);
        return;
    }
    gst_element_set_state(pipeline, GST_STATE_READY);
    if (!createDataChannels()) {
        appLogger().severe(QStringLiteral("createDataChannel"), QStringLiteral("the engine refused a data channel"));
        q->hangUp();
        finishStart(false);
        return;
    }
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        appLogger().severe(QStringLiteral("getDisplayMedia"), QStringLiteral("the media pipeline did not start"));
        q->hangUp();
        finishStart(false);
    }
}

void RtcSession::Private::finishStart(bool ok)
{
    if (auto result = std::exchange(startResult, nullptr))
        result(ok);
}

// An error of any element (capture, encoder or transport) ends the session;
// one that names a refused permission is logged as a refused capture.
void RtcSession::Private::onPipelineError(const QString &element, const QString &message,
                                          const QString &details)
{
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
    q->hangUp();
    if (sessionFailed)
        sessionFailed();
}

RtcSession::RtcSession(RtcSessionOptions options, RtcSessionCallbacks callbacks,
                       ReconnectStateNotifier *reconnectState, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(this))
{
    d->options = std::move(options);
    if (!d->options.keepAwake)
        d->options.keepAwake = std::make_shared<KeepAwakeHook>();
    d->callbacks = std::move(callbacks);
    d->reconnectState = reconnectState;
    TouchbackHandler::Environment touchback;
    touchback.injector = d->options.inputInjector;
    touchback.session = [this] { return d->touchbackView(); };
    touchback.screenGeometry = d->options.screenGeometry ? d->options.screenGeometry
                                                         : [](int index) { return quorvel::screenGeometry(index); };
    touchback.onTouchCommand = [this](bool resume, bool stop) {
        if (d->callbacks.onTouchCommand)
            d->callbacks.onTouchCommand(resume, stop);
    };
    d->touchback = std::make_unique<TouchbackHandler>(std::move(touchback));
    QObject::connect(&d->livenessTimer, &QTimer::timeout, this, [this] { d->checkLiveness(); });
    d->statistics.setEncodedSizeListener([this](int width, int height) {
        d->encodedWidth = width;
        d->encodedHeight = height;
        d->updateEncodingParameters();
    });
}

RtcSession::~RtcSession()
{
    d->releasePeerConnection();
}

void RtcSession::setSessionFailed(std::function<void()> sessionFailed)
{
    d->sessionFailed = std::move(sessionFailed);
}

void RtcSession::start(std::shared_ptr<CaptureSource> source, const QList<RtcIceServer> &iceServers,
                       std::function<void(bool)> result)
{
    if (d->pipeline || d->hungUp) {
        appLogger().warning(QStringLiteral("The session was already started"));
        if (result)
            result(false);
        return;
    }
    d->start(source, iceServers, std::move(result));
}

void RtcSession::handleSignal(const RtcSignal &signal)
{
    d->handleSignal(signal);
}

void RtcSession::pause(const QString &sessionId, const QRect &resumeRect, const QRect &stopRect)
{
    d->paused = true;
    d->resumeRect = resumeRect;
    d->stopRect = stopRect;
    d->touchback->releaseFingers();
    sendControlMessage(pausePresentMessage(sessionId));
}

void RtcSession::resume(const QString &sessionId)
{
    d->paused = false;
    d->resumeRect = {};
    d->stopRect = {};
    sendControlMessage(resumePresentMessage(sessionId));
}

void RtcSession::clearPaused()
{
    d->paused = false;
}

void RtcSession::hangUp()
{
    if (d->hungUp)
        return;
    d->touchback->releaseFingers();
    d->hungUp = true;
    d->paused = false;
    d->statistics.stopStatsTimer();
    d->statistics.reportHangUp();
    d->livenessTimer.stop();
    d->options.keepAwake->rtcHangUp();
    if (d->options.restoreAudioOutput)
        d->options.restoreAudioOutput();
    // The stream, then the peer connection.
    d->published = false;
    if (d->source)
        d->source->setErrorHandler(nullptr);
    if (d->reconnecting())
        d->setReconnect(ChannelReconnectState::fail);
    RtcLogWriter::instance().stopEventLog();
    d->statistics.setSource(nullptr);
    d->releasePeerConnection();
    if (d->options.stopVirtualDisplay)
        d->options.stopVirtualDisplay();
    appLogger().info(QStringLiteral("RTC session hung up"));
    Q_EMIT hungUp();
}

void RtcSession::disableTracks()
{
    // Stops sending media at once; the hang-up that follows releases everything.
    d->dropMedia();
}

void RtcSession::sendControlMessage(const QByteArray &envelope)
{
    d->sendControlMessage(envelope);
}

void RtcSession::onQualityChangeRequest(const PresentConstraints *constraints)
{
    appLogger().info(qualityRequestLogLine(constraints ? *constraints : PresentConstraints{}));
    if (!d->published) {
        d->pendingQualityChange = constraints ? std::optional<PresentConstraints>(*constraints) : std::nullopt;
        return;
    }
    if (!constraints)
        return;
    const auto limits = limitsForQualityChange(*constraints);
    if (!limits)
        return;
    d->limits = *limits;
    if (!d->pipeline)
        return;
    d->applyCaps();
    appLogger().info(QStringLiteral("Capture now %1x%2 at %3 fps, %4 kbit/s")
                         .arg(d->sentSize.width())
                         .arg(d->sentSize.height())
                         .arg(d->limits.frameRate)
                         .arg(d->bitrateKbps));
}

bool RtcSession::updateEncodingParameters()
{
    return d->updateEncodingParameters();
}

QVariantMap RtcSession::iceCandidateReport() const
{
    QJsonArray urls;
    for (const auto &server : d->iceServers) {
        for (const QString &url : server.urls)
            urls.append(url);
    }
    QVariantMap report{{QStringLiteral("iceServers"), QString::fromUtf8(QJsonDocument(urls).toJson(QJsonDocument::Compact))}};
    if (const auto aggregator = d->statistics.statsAggregator())
        report.insert(QStringLiteral("candidates"), QString::fromStdString(aggregator->candidateLists().dump()));
    return report;
}

SessionStatistics &RtcSession::statistics() const { return d->statistics; }
bool RtcSession::published() const { return d->published; }
bool RtcSession::connectedOnce() const { return d->connectedOnce; }
bool RtcSession::paused() const { return d->paused; }

TouchbackSessionView RtcSession::Private::touchbackView() const
{
    TouchbackSessionView view;
    view.isScreenSource = isScreenSource;
    view.touchbackEnabled = touchbackEnabled;
    view.streamLive = published && !mediaDropped && !hungUp;
    view.paused = paused;
    view.resumeRect = resumeRect;
    view.stopRect = stopRect;
    view.screenId = source ? source->id().toLongLong() : 0;
    view.useScreenExtension = options.useScreenExtension;
    return view;
}

bool RtcSession::touchbackEnabled() const { return d->touchbackEnabled; }

void RtcSession::setTouchbackEnabled(bool enabled)
{
    if (enabled == d->touchbackEnabled)
        return;
    if (!enabled)
        d->touchback->releaseFingers();
    d->touchbackEnabled = enabled;
    appLogger().info(QStringLiteral("Touchback ") + (enabled ? QStringLiteral("on") : QStringLiteral("off")));
    Q_EMIT touchbackEnabledChanged();
}

bool RtcSession::canInjectTouch() const { return d->touchback->canInjectTouch(); }

void RtcSession::onTouchMessage(const QByteArray &bytes) { d->touchback->onTouchMessage(bytes); }
bool RtcSession::isHungUp() const { return d->hungUp; }
bool RtcSession::isScreenSource() const { return d->isScreenSource; }
QSize RtcSession::sentSize() const { return d->sentSize; }
double RtcSession::frameRate() const { return d->limits.frameRate; }
int RtcSession::encoderBitrateKbps() const { return d->bitrateKbps; }

QString RtcSession::controlChannelState() const
{
    return d->controlChannelStateName();
}

CaptureLimits RtcSession::captureLimits() const
{
    return d->limits;
}

} // namespace quorvel
