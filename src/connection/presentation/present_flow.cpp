// The presentation flow: the receiver's presentation messages, joining,
// asking to present, the call and its callbacks, stop, pause and resume.
#include "connection/presentation/present_flow.h"

#include "base/event_tracking.h"
#include "base/logging.h"
#include "connection/presentation/present_controller_environment.h"
#include "connection/presentation/sharing_clock.h"

#include <QPointer>

#include <algorithm>

namespace quorvel {

// The session id starts as a fresh id, so a stop sent before any allow-present still carries one.
// The hooks are called without a check, so the owner must fill in all that the flow uses. The
// clock is a child object, and its changes are passed on as the flow's own.
PresentFlow::PresentFlow(const PresentControllerEnvironment &env, SharingTime &time, EventTracker &tracker,
                                   Hooks hooks, QObject *parent)
    : QObject(parent), m_env(env), m_tracker(tracker), m_hooks(std::move(hooks)),
      m_clock(new SharingClock(time, env.sharingTick, this)), m_sessionId(env.newUuid())
{
    QObject::connect(m_clock, &SharingClock::changed, this, &PresentFlow::changed);
}

// The pointer to member selects one field of m_refusals. It is set ahead of the signals, so
// listeners read the new state.
void PresentFlow::raiseNotice(bool Refusals::*flag, const QString &kind)
{
    m_refusals.*flag = true;
    Q_EMIT changed();
    Q_EMIT notice(kind);
}

// The intent is sent with the join and decides how rejections are handled, so it has to be set
// before joining.
void PresentFlow::setJoinIntent(JoinIntentType intent)
{
    m_joinIntent = intent;
    Q_EMIT changed();
}

// ---- the receiver's messages ----

void PresentFlow::onDisplayStatus(const DisplayStatusMessage &message)
{
    // Both flags and the status around them are dereferenced without a check; the caller must have
    // verified them. They are stored before the role view opens, as the next steps depend on them.
    m_status.moderatorMode = *message.status->moderator;
    m_status.authorizationRequired = *message.status->authorize;
    m_status.receiverName =
        message.name ? std::optional<QString>(QString::fromStdString(*message.name)) : std::nullopt;
    Q_EMIT changed();
    m_hooks.views().toSelectRole();
}

void PresentFlow::onPresentAccepted(const PresentAcceptedMessage &message)
{
    // The RTC session is created after a source is chosen, so the servers are set before the
    // selection view can offer that choice.
    m_env.rtcSender->setIceServers(rtcIceServersOf(message.iceServers));
    m_hooks.views().toSelectScreen();
}

// Does nothing unless the participant joined to present. Any reason ends an unmoderated
// presentation, but only 401 raises a notice first; in moderator mode the flow carries on.
void PresentFlow::onPresentRejected(const PresentRejectedMessage &message)
{
    if (m_joinIntent != JoinIntentType::present)
        return;
    if (message.reason && message.reason->code == 401)
        raiseNotice(&Refusals::screenFull, QStringLiteral("screenFull"));
    if (!m_status.moderatorMode)
        m_hooks.endPresentation();
}

// Outside moderator mode this message has no effect. The stop sent back names the peer as the
// cause.
void PresentFlow::onStopPresentMessage()
{
    if (!m_status.moderatorMode)
        return;
    stopPresent(stopReason::make(stopReason::stopFromPeer));
    m_hooks.views().toModeratorWait();
}

void PresentFlow::onPresentSignal(const PresentSignalMessage &message)
{
    if (const std::optional<RtcSignal> signal = rtcSignalOf(message))
        m_env.rtcSender->onSignal(*signal);
    else
        appLogger().warning(QStringLiteral("present-signal without a type dropped"));
}

void PresentFlow::onAllowPresent(const AllowPresentMessage &message)
{
    // Throwing before the assignment keeps the old id. Once replaced, the new id is used by the
    // start message below and by every later signal, pause, resume and stop.
    if (!message.sessionId)
        throw ChannelMessageError("allow-present without sessionId");
    m_sessionId = QString::fromStdString(*message.sessionId);
    sendStartPresent();
}

void PresentFlow::onJoinRejected(const JoinDisplayRejectedMessage &message)
{
    // A rejection without a reason gives an empty code, which matches no number below. A presenter
    // is then sent away without a notice, and a viewer sees no change at all.
    const std::optional<int64_t> code = message.reason ? std::optional<int64_t>(message.reason->code) : std::nullopt;
    if (m_joinIntent == JoinIntentType::present) {
        if (code == 401)
            raiseNotice(&Refusals::sessionFull, QStringLiteral("sessionFull"));
        else if (code == 402)
            raiseNotice(&Refusals::moderatorExited, QStringLiteral("moderatorExited"));
        else if (code == 403)
            raiseNotice(&Refusals::remoteScreenBusy, QStringLiteral("remoteScreenBusy"));
        else if (code == 404)
            raiseNotice(&Refusals::joinedBeforeModerator, QStringLiteral("moderatorOn"));
        else
            Q_EMIT changed();
        m_hooks.endPresentation();
        return;
    }
    // The receive view closes first, so that the main page shows the dialog.
    if (code == 401) {
        m_hooks.closeRemoteScreen();
        raiseNotice(&Refusals::sessionFull, QStringLiteral("sessionFull"));
    }
}

// ---- joining and presenting ----

void PresentFlow::sendJoinDisplay(const QString &name)
{
    JoinDisplayMessage join;
    // The id is asked for at each join, so a change in the owner is picked up. If there is none,
    // the field stays unset.
    if (const std::optional<QString> id = m_hooks.participatorId())
        join.clientId = id->toStdString();
    if (!name.isEmpty())
        join.name = name.toStdString();
    join.platform = "windows";
    join.intent = m_joinIntent;
    join.isConnectedViaModeratorMode = m_status.moderatorMode;
    m_hooks.send(join);
}

// Without authorization the join carries no name. Otherwise the generated code takes the place of
// the name.
void PresentFlow::joinWithGeneratedName()
{
    if (!m_status.authorizationRequired) {
        sendJoinDisplay(QString());
        return;
    }
    const int number = std::clamp(m_env.approvalNumber(), 0, 9999);
    // The result is always four digits: 7 gives "0007" and 10500, clamped first, gives "9999". It
    // is stored and announced before the join goes out.
    m_authorizationCode = QString::number(number).rightJustified(4, QLatin1Char('0'));
    Q_EMIT changed();
    sendJoinDisplay(m_authorizationCode);
}

// A presenter is left waiting for allow-present, while any other intent requests the remote screen
// directly after the join.
void PresentFlow::setName(const QString &name)
{
    sendJoinDisplay(name);
    if (m_joinIntent == JoinIntentType::present) {
        m_hooks.views().toModeratorWait();
    } else {
        m_hooks.views().toRemoteScreen();
        m_hooks.startRemoteScreen();
    }
}

void PresentFlow::sendStartPresent() { m_hooks.send(StartPresentMessage(m_sessionId.toStdString())); }

void PresentFlow::onSourceDialogClosed(const std::optional<ScreenSourceChoice> &choice)
{
    QString kind = QStringLiteral("null");
    if (choice)
        kind = choice->source.isScreen() ? QStringLiteral("SourceType.Screen") : QStringLiteral("SourceType.Window");
    appLogger().info(QStringLiteral("selectedSource: ") + kind + QLatin1Char(')'));
    if (choice) {
        // A window is always shared without audio and without the screen extension, even if the
        // choice has them set.
        if (!choice->source.isScreen())
            startSharing(choice->source, false, false);
        else
            startSharing(choice->source, choice->shareAudio, choice->useScreenExtension);
        return;
    }
    // Reached when the dialog gave no source. The virtual display is stopped first if the hook
    // exists, then the receiver gets a user stop.
    if (m_env.stopVirtualDisplay)
        m_env.stopVirtualDisplay();
    stopPresent(std::nullopt);
    endOrWaitForModerator();
}

// Each callback holds a QPointer to the flow, so one that fires after the flow is gone does
// nothing. The session gets the whole set when it is created, before start() can cause any of
// them.
RtcSessionCallbacks PresentFlow::sessionCallbacks()
{
    QPointer<PresentFlow> self(this);
    RtcSessionCallbacks callbacks;
    callbacks.sendPresentSignal = [self](const RtcSignal &signal) {
        if (self)
            self->sendPresentSignal(presentSignalOf(signal));
    };
    callbacks.onPeerConnectionState = [self](PeerConnectionState state) {
        if (self)
            self->onPeerConnectionState(state);
    };
    callbacks.onStopFromPeer = [self] {
        if (self)
            self->onStopFromPeer();
    };
    callbacks.onStreamInterrupted = [self] {
        if (self)
            self->onStreamInterrupted();
    };
    callbacks.onTouchCommand = [self](bool resume, bool stop) {
        if (self)
            self->onTouchCommand(resume, stop);
    };
    return callbacks;
}

void PresentFlow::startSharing(const DesktopSource &source, bool shareAudio, bool useScreenExtension)
{
    // Clears the succeeded and reported marks, so this cast can send its own success and failure
    // events.
    m_cast = {};
    if (!m_env.rtcSender->createSession(shareAudio, useScreenExtension, sessionCallbacks())) {
        // No session, no call: reported like a failed call set-up.
        onMakeCallResult(false);
        return;
    }
    QPointer<PresentFlow> self(this);
    m_env.rtcSender->start(source, [self](bool success) {
        if (self)
            self->onMakeCallResult(success);
    });
}

// Single end point for call set-up, whether start() reported the result or no session could be
// made. The clock starts only on success; a failure sends makeCallFailed and then waits or ends
// according to the mode.
void PresentFlow::onMakeCallResult(bool success)
{
    appLogger().info(QStringLiteral("makeCall: ") + (success ? QStringLiteral("success") : QStringLiteral("failure")));
    if (success) {
        if (m_status.moderatorMode)
            m_hooks.views().toModeratorStart();
        else
            m_hooks.views().toPresentStart();
        m_clock->start();
        return;
    }
    stopPresent(stopReason::make(stopReason::makeCallFailed));
    endOrWaitForModerator();
}

// Only moves on to the next state. Callers run stopPresent() first, because nothing here tells the
// receiver or hangs up.
void PresentFlow::endOrWaitForModerator()
{
    if (m_status.moderatorMode)
        m_hooks.views().toModeratorWait();
    else
        m_hooks.endPresentation();
}

// The session id is read when the signal is sent, so it is the one from the latest allow-present.
void PresentFlow::sendPresentSignal(const PresentSignalMessage &signal)
{
    PresentSignalMessage stamped = signal;
    stamped.sessionId = m_sessionId.toStdString();
    m_hooks.send(stamped);
}

// The stop goes out first: the hang-up closes "pc-dc-control", which carries
// the stop's copy.
void PresentFlow::stopPresent(std::optional<MessageReason> reason)
{
    sendStopPresent(std::move(reason));
    m_env.rtcSender->disableTracksAndHangUp();
    // Also reached when no call was made, for example after a cancelled dialog.
    m_clock->stop();
}

// Passes no reason, which sendStopPresent() turns into userStop.
void PresentFlow::stopByUser()
{
    stopPresent(std::nullopt);
    endOrWaitForModerator();
}

void PresentFlow::sendStopPresent(std::optional<MessageReason> reason)
{
    StopPresentMessage stop;
    stop.sessionId = m_sessionId.toStdString();
    stop.reason = reason.value_or(stopReason::make(stopReason::userStop));
    // One message on both channels: the copy carries the channel's sequence number.
    stop.seq = m_hooks.send(stop);
    // The order matters: the hook's result fills stop.seq, and only then is the copy handed to the
    // sender. If the hook returns nothing, the copy goes without a number.
    m_env.rtcSender->sendControlMessage(stop);
}

void PresentFlow::onStopFromPeer() { stopPresent(stopReason::make(stopReason::stopFromPeer)); }

void PresentFlow::onStreamInterrupted()
{
    stopPresent(stopReason::make(stopReason::streamInterrupted));
    endOrWaitForModerator();
}

// Both flags may be set; the cast is then resumed before it is stopped. Resuming through
// resumePresent() also restarts the paused clock.
void PresentFlow::onTouchCommand(bool resume, bool stop)
{
    if (resume)
        resumePresent();
    if (stop) {
        stopPresent(stopReason::make(stopReason::touchStopWhilePaused));
        endOrWaitForModerator();
    }
}

// The clock is paused together with the picture, so paused time is not counted as sharing. Every
// pause needs resumePresent() to undo both parts.
void PresentFlow::pausePresent(const QRect &resumeRect, const QRect &stopRect)
{
    m_clock->setPaused(true);
    m_env.rtcSender->pause(m_sessionId, resumeRect, stopRect);
}

// Sets the clock to running instead of toggling it, so a repeated resume cannot pause it by
// mistake.
void PresentFlow::resumePresent()
{
    m_clock->setPaused(false);
    m_env.rtcSender->resume(m_sessionId);
}

// ---- the cast's outcome ----

void PresentFlow::reportCastFailure()
{
    // One report per cast: further Failed states are ignored until startSharing() resets m_cast.
    if (m_cast.reported)
        return;
    // A cast that never connected is reported with the ICE candidates, which show what the
    // connection attempt had to work with. One that connected and then failed sends "cast_fail"
    // without them.
    if (!m_cast.succeeded) {
        EventProperties properties;
        const QVariantMap report = m_env.rtcSender->iceCandidateReport();
        for (auto it = report.cbegin(); it != report.cend(); ++it)
            properties.set(it.key(), it.value());
        m_tracker.trackWithAnalytics(QStringLiteral("cast_error"), EventCategory::session, properties);
    } else {
        m_tracker.trackWithAnalytics(QStringLiteral("cast_fail"), EventCategory::session);
    }
    m_cast.reported = true;
}

// Failed leads to a report and no more, so ending the cast is left to the other callbacks or the
// user.
void PresentFlow::onPeerConnectionState(PeerConnectionState state)
{
    if (state == PeerConnectionState::Failed)
        reportCastFailure();
    else if (state == PeerConnectionState::Connected)
        onCastConnected();
}

void PresentFlow::onCastConnected()
{
    if (!m_cast.succeeded) {
        m_tracker.trackDiagnosticEvent(QStringLiteral("cast_successfully"));
        m_cast.succeeded = true;
    }
    // Outside the test above on purpose of order: a repeated Connected sends no event but still
    // stops the reconnect timer.
    m_hooks.stopReconnectTimer();
}

} // namespace quorvel
