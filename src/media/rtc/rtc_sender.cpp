/*
 * Holds at most one current RtcSession and passes calls on to it. createSession() gathers the
 * stored settings into the session's options and has to come before start(); without a session the
 * forwarding calls do nothing. The options are filled when a session is created, so a setter
 * called later reaches the next session only, except for the ICE servers, which are read at
 * start(). One reconnect-state notifier outlives the sessions and is handed to each of them.
 */
#include "media/rtc/rtc_sender.h"

#include "base/logging.h"
#include "media/capture/capture_source.h"

namespace quorvel {

RtcSender::RtcSender(QObject *parent) : QObject(parent) {}

RtcSender::~RtcSender()
{
    // The QObject base deletes child sessions only after m_reconnectState is gone, so the hang-up
    // happens here, while the notifier the session points at still exists.
    if (m_session)
        m_session->hangUp();
}

bool RtcSender::createSession(bool shareAudio, bool useScreenExtension, const EncoderProfiles &encoderProfiles,
                              RtcSessionCallbacks callbacks, std::function<void()> restoreAudioOutput)
{
    const EncoderProfile *profile = encoderProfiles.selectedProfile();
    // Checked before the old session is touched, so a refusal leaves that one as it was.
    if (!profile || profile->presets.isEmpty()) {
        appLogger().severe(QStringLiteral("createSession"),
                           QStringLiteral("no encoder profile \"%1\" with a preset").arg(encoderProfiles.selectedName));
        return false;
    }
    RtcSessionOptions options;
    options.shareAudio = shareAudio;
    options.useScreenExtension = useScreenExtension;
    options.encoderPreset = profile->presets.first();
    options.liveness = m_liveness;
    options.iceLocalAddresses = m_iceLocalAddresses;
    options.iceGatheringContinually = m_iceGatheringContinually;
    options.keepAwake = m_keepAwake;
    options.restoreAudioOutput = std::move(restoreAudioOutput);
    options.tracker = m_tracker;
    options.logWriter = m_logWriter;
    options.inputInjector = m_inputInjector;
    options.screenGeometry = m_screenGeometry;
    options.videoCodecAvailable = m_videoCodecAvailable;
    options.stopVirtualDisplay = m_stopVirtualDisplay;

    // Copied first, because callbacks is moved into the session below.
    auto onStreamInterrupted = callbacks.onStreamInterrupted;
    if (m_session) {
        m_session->hangUp();
        // deleteLater() keeps the old object alive for any of its own calls still on the stack.
        m_session->deleteLater();
    }
    m_session = new RtcSession(std::move(options), std::move(callbacks), &m_reconnectState, this);
    m_session->setSessionFailed([onStreamInterrupted] {
        if (onStreamInterrupted)
            onStreamInterrupted();
    });
    Q_EMIT sessionChanged();
    return true;
}

void RtcSender::start(std::shared_ptr<CaptureSource> source, std::function<void(bool)> result)
{
    if (!m_session)
        return;
    // A null source counts as not being a screen; the session then answers the start with false.
    const bool screen = source && source->kind() == CaptureSource::Kind::Screen;
    if (screen != m_isScreenSource) {
        m_isScreenSource = screen;
        Q_EMIT isScreenSourceChanged();
    }
    m_session->start(std::move(source), m_iceServers.value_or(QList<RtcIceServer>{}), std::move(result));
}

void RtcSender::onSignal(const RtcSignal &signal)
{
    if (m_session)
        m_session->handleSignal(signal);
}

void RtcSender::sendControlMessage(const QByteArray &envelope)
{
    if (!m_session)
        return;
    // A message sent through here ends the paused state. RtcSession::pause() sends its own message
    // without passing this method, so a pause does not clear itself.
    m_session->clearPaused();
    m_session->sendControlMessage(envelope);
}

void RtcSender::pause(const QString &sessionId, const QRect &resumeRect, const QRect &stopRect)
{
    if (m_session)
        m_session->pause(sessionId, resumeRect, stopRect);
}

void RtcSender::resume(const QString &sessionId)
{
    if (m_session)
        m_session->resume(sessionId);
}

void RtcSender::disableTracksAndHangUp()
{
    if (!m_session)
        return;
    // The session object is kept, so wasConnected() and iceCandidateReport() still answer until
    // close() or the next createSession().
    m_session->disableTracks();
    m_session->hangUp();
}

void RtcSender::close()
{
    try {
        if (m_session) {
            m_session->hangUp();
            m_session->deleteLater();
            m_session = nullptr;
            Q_EMIT sessionChanged();
        }
        // Successive sessions share this notifier, so it goes back to idle even when there is no
        // session left to close.
        m_reconnectState.setValue(ChannelReconnectState::idle);
    } catch (const std::exception &e) {
        appLogger().severe(QStringLiteral("close"), QString::fromUtf8(e.what()));
    }
}

QVariantMap RtcSender::iceCandidateReport() const
{
    return m_session ? m_session->iceCandidateReport() : QVariantMap{};
}

bool RtcSender::wasConnected() const
{
    return m_session && m_session->connectedOnce();
}

} // namespace quorvel
