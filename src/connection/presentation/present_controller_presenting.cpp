// Presenting: the receiver's messages, joining, asking to present, the RTC
// session's callbacks and signals, stop, pause and resume, the sharing-time
// counter and the notices the main window shows.
#include "connection/presentation/present_controller.h"

#include "base/event_tracking.h"
#include "base/logging.h"
#include "base/uncaught_errors.h"
#include "connection/presentation/present_controller_detail.h"
#include "common/sharing_time.h"

#include <QTimer>

#include <algorithm>

namespace quorvel {

using namespace presentation_detail;

// Takes a pointer to member, so one helper serves every refusal flag. The flag is set before both
// signals, so a slot that reads the controller on changed() or notice() already finds it true. The
// kind is passed apart from the flag because the two can differ: m_joinedBeforeModerator goes out
// as "moderatorOn".
void PresentController::raiseNotice(bool PresentController::*flag, const QString &kind)
{
    this->*flag = true;
    Q_EMIT changed();
    Q_EMIT notice(kind);
}

// Sends at most one failure event per cast; startSharing() clears both flags for the next one. The
// event depends on whether this cast ever connected: Failed straight away gives "cast_error" with
// the ICE candidate report, while Connected, Failed, Failed gives a single "cast_fail" without
// properties.
void PresentController::reportCastFailure()
{
    if (m_castReported)
        return;
    if (!m_castSucceeded) {
        EventProperties properties;
        const QVariantMap report = m_env.rtcSender->iceCandidateReport();
        for (auto it = report.cbegin(); it != report.cend(); ++it)
            properties.set(it.key(), it.value());
        trackEvent(QStringLiteral("cast_error"), EventCategory::session, properties);
    } else {
        trackEvent(QStringLiteral("cast_fail"), EventCategory::session);
    }
    m_castReported = true;
}

// States other than Failed and Connected change nothing here. Failed is only reported: the call is
// not hung up and the view stays as it is.
void PresentController::onPeerConnectionState(PeerConnectionState state)
{
    if (state == PeerConnectionState::Failed)
        reportCastFailure();
    else if (state == PeerConnectionState::Connected)
        onCastConnected();
}

// Connected can come more than once in a cast. The event goes out the first time only, but the
// reconnect timer is stopped every time.
void PresentController::onCastConnected()
{
    if (!m_castSucceeded) {
        trackDiagnosticEvent(QStringLiteral("cast_successfully"));
        m_castSucceeded = true;
    }
    stopChannelReconnectTimer();
}

// Stopping first closes a count that is still running, so its total is published and the new count
// starts from a reset value.
void PresentController::startSharingTimer()
{
    stopSharingTimer();
    m_sharingTimer->start(m_env.sharingTick);
}

void PresentController::onSharingTick() { m_sharingTime->tick(); }

bool PresentController::isSharingTimerRunning() const { return m_sharingTimer->isActive(); }

// Can be called whether or not a cast is running: sharingEnded() goes out only if the timer was
// active, so a second stop does not announce a second total.
void PresentController::stopSharingTimer()
{
    if (m_sharingTimer->isActive()) {
        m_sharingTimer->stop();
        // The text has to be taken before the reset() below, which would lose the total.
        m_totalSharingTime = m_sharingTime->text();
        Q_EMIT changed();
        Q_EMIT sharingEnded(m_totalSharingTime);
    }
    m_sharingTime->reset();
}

void PresentController::setTotalSharingTime(const QString &value)
{
    m_totalSharingTime = value;
    Q_EMIT changed();
}

// The lambda borrows both arguments by reference, so it must not be kept beyond this call. A
// ChannelMessageError thrown in handleMessage() ends at this guard.
void PresentController::onChannelMessage(const ChannelMessagePtr &message, const QString &displayCode)
{
    if (!message)
        return;
    // Receiver input never ends the program: a message a handler cannot use
    // goes to the uncaught-error path and is dropped.
    runGuarded([&] { handleMessage(*message, displayCode); });
}

// The type given to as<>() must match the case label, since the result is dereferenced without a
// check. Handlers throw when a required field is missing, and types without a case are ignored.
void PresentController::handleMessage(const ChannelMessage &message, const QString &displayCode)
{
    switch (message.type()) {
    case ChannelMessageType::displayStatus: {
        const auto &status = *message.as<DisplayStatusMessage>();
        // onDisplayStatus() dereferences both flags unchecked, so this test is its precondition.
        // Throwing here also leaves the connect error and the remembered code untouched.
        if (!status.status || !status.status->moderator || !status.status->authorize)
            throw ChannelMessageError("display-status without its status flags");
        clearConnectError();
        // The code is saved only once a valid display-status has come, not as soon as the channel
        // opens. An empty code is skipped, and the hook itself is optional.
        if (!displayCode.isEmpty() && m_env.rememberDisplayCode)
            m_env.rememberDisplayCode(displayCode);
        onDisplayStatus(status);
        break;
    }
    case ChannelMessageType::presentAccepted:
        onPresentAccepted(*message.as<PresentAcceptedMessage>());
        break;
    case ChannelMessageType::presentRejected: {
        // A rejection that arrives under another join intent is ignored.
        if (m_joinIntent != JoinIntentType::present)
            break;
        const auto &reason = message.as<PresentRejectedMessage>()->reason;
        // Code 401 means a full screen here, while onJoinRejected() turns the same number into the
        // sessionFull notice.
        if (reason && reason->code == 401)
            raiseNotice(&PresentController::m_screenFull, QStringLiteral("screenFull"));
        // In moderator mode a rejected request does not end the presentation.
        if (!m_moderatorMode)
            presentEnd();
        break;
    }
    case ChannelMessageType::stopPresent:
        if (m_moderatorMode) {
            stopPresent(stopReason::make(stopReason::stopFromPeer));
            views().toModeratorWait();
        }
        break;
    case ChannelMessageType::presentSignal:
        if (const std::optional<RtcSignal> signal = rtcSignalOf(*message.as<PresentSignalMessage>()))
            m_env.rtcSender->onSignal(*signal);
        else
            appLogger().warning(QStringLiteral("present-signal without a type dropped"));
        break;
    case ChannelMessageType::allowPresent: {
        const auto &allow = *message.as<AllowPresentMessage>();
        // Checked before the assignment, so a bad message leaves the current session id in place.
        // The id must be stored before sendStartPresent(), which reads it; later signals and stops
        // carry it too.
        if (!allow.sessionId)
            throw ChannelMessageError("allow-present without sessionId");
        m_sessionId = QString::fromStdString(*allow.sessionId);
        sendStartPresent();
        break;
    }
    case ChannelMessageType::joinDisplayRejected:
        onJoinRejected(*message.as<JoinDisplayRejectedMessage>());
        break;
    case ChannelMessageType::stopRemoteScreen:
    case ChannelMessageType::remoteScreenStatus:
    case ChannelMessageType::remoteScreenInfo:
    case ChannelMessageType::multicastInfo:
    case ChannelMessageType::remoteScreenSignal:
    case ChannelMessageType::inviteRemoteScreen:
        handleRemoteScreenMessage(message);
        break;
    default:
        break;
    }
}

// Needs status, moderator and authorize to be set. The moderator flag later decides between
// waiting and ending, and the authorize flag decides whether joinWithGeneratedName() makes a code.
// A message without a name clears the earlier receiver name. All of it is stored before the role
// view opens.
void PresentController::onDisplayStatus(const DisplayStatusMessage &message)
{
    m_moderatorMode = *message.status->moderator;
    m_authorizationRequired = *message.status->authorize;
    m_receiverName = message.name ? std::optional<QString>(QString::fromStdString(*message.name)) : std::nullopt;
    Q_EMIT changed();
    views().toSelectRole();
}

// With the present intent every rejection ends the attempt, and codes 401 to 404 raise a notice as
// well. A missing reason leaves the code empty, which equals none of the numbers, so only
// changed() is emitted. With another intent 401 alone has an effect; 403, for example, does
// nothing.
void PresentController::onJoinRejected(const JoinDisplayRejectedMessage &message)
{
    const std::optional<int64_t> code = message.reason ? std::optional<int64_t>(message.reason->code) : std::nullopt;
    if (m_joinIntent == JoinIntentType::present) {
        if (code == 401)
            raiseNotice(&PresentController::m_sessionFull, QStringLiteral("sessionFull"));
        else if (code == 402)
            raiseNotice(&PresentController::m_moderatorExited, QStringLiteral("moderatorExited"));
        else if (code == 403)
            raiseNotice(&PresentController::m_remoteScreenBusy, QStringLiteral("remoteScreenBusy"));
        else if (code == 404)
            raiseNotice(&PresentController::m_joinedBeforeModerator, QStringLiteral("moderatorOn"));
        else
            Q_EMIT changed();
        presentEnd();
        return;
    }
    // The receive view closes first, so that the main page shows the dialog.
    if (code == 401) {
        closeRemoteScreen();
        raiseNotice(&PresentController::m_sessionFull, QStringLiteral("sessionFull"));
    }
}

void PresentController::onPresentAccepted(const PresentAcceptedMessage &message)
{
    // The servers are handed over before the selection view opens, because a choice made there
    // leads to createSession().
    m_env.rtcSender->setIceServers(rtcIceServersOf(message.iceServers));
    views().toSelectScreen();
}

// ---- joining and presenting ----

std::optional<int64_t> PresentController::send(const ChannelMessage &message)
{
    // Without a channel the message is dropped and the result is empty. sendStopPresent() uses the
    // result as the sequence number of its copy.
    return m_channel ? m_channel->send(message) : std::nullopt;
}

// An unknown participant id or an empty name leaves its field unset instead of sending an empty
// string.
void PresentController::sendJoinDisplay(const QString &name)
{
    JoinDisplayMessage join;
    if (m_participatorId)
        join.clientId = m_participatorId->toStdString();
    if (!name.isEmpty())
        join.name = name.toStdString();
    join.platform = "windows";
    join.intent = m_joinIntent;
    join.isConnectedViaModeratorMode = m_moderatorMode;
    send(join);
}

void PresentController::joinWithGeneratedName()
{
    if (!m_authorizationRequired) {
        sendJoinDisplay();
        return;
    }
    // Clamping and padding always give four digits: 42 becomes "0042", -5 becomes "0000" and 12000
    // becomes "9999". The code is sent as the join name, so both sides can show the same text.
    const int number = std::clamp(m_env.approvalNumber(), 0, 9999);
    m_authorizationCode = QString::number(number).rightJustified(4, QLatin1Char('0'));
    Q_EMIT changed();
    sendJoinDisplay(m_authorizationCode);
}

// The join goes out first in both cases. A presenter then waits for the moderator, while a viewer
// asks for the remote screen at once.
void PresentController::setName(const QString &name)
{
    sendJoinDisplay(name);
    if (m_joinIntent == JoinIntentType::present) {
        views().toModeratorWait();
    } else {
        views().toRemoteScreen();
        startRemoteScreen();
    }
}

void PresentController::sendStartPresent() { send(StartPresentMessage(m_sessionId.toStdString())); }

// An empty choice means the dialog was cancelled. The audio and extension options are passed on
// for a whole screen only; a window uses the default arguments, whatever the choice holds.
void PresentController::onSourceDialogClosed(const std::optional<ScreenSourceChoice> &choice)
{
    QString kind = QStringLiteral("null");
    if (choice)
        kind = choice->source.isScreen() ? QStringLiteral("SourceType.Screen") : QStringLiteral("SourceType.Window");
    appLogger().info(QStringLiteral("selectedSource: ") + kind + QLatin1Char(')'));
    if (choice) {
        if (!choice->source.isScreen())
            startSharing(choice->source);
        else
            startSharing(choice->source, choice->shareAudio, choice->useScreenExtension);
        return;
    }
    // Cancelling still sends a stop, with the user-stop reason, although this dialog has started
    // no call.
    if (m_env.stopVirtualDisplay)
        m_env.stopVirtualDisplay();
    stopPresent(std::nullopt);
    endOrWaitForModerator();
}

void PresentController::startSharing(const DesktopSource &source, bool shareAudio, bool useScreenExtension)
{
    // Both flags belong to one cast. Left over from the last one, they would suppress this cast's
    // success event or its failure report.
    m_castSucceeded = false;
    m_castReported = false;
    // The callbacks hold a QPointer, which turns null when the controller is destroyed, so a late
    // callback does nothing.
    QPointer<PresentController> self(this);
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
    if (!m_env.rtcSender->createSession(shareAudio, useScreenExtension, std::move(callbacks))) {
        // No session, no call: reported like a failed call set-up.
        onMakeCallResult(false);
        return;
    }
    m_env.rtcSender->start(source, [self](bool success) {
        if (self)
            self->onMakeCallResult(success);
    });
}

// Also called directly when no session could be created, so both kinds of set-up failure send the
// same stop reason and leave by the same path.
void PresentController::onMakeCallResult(bool success)
{
    appLogger().info(QStringLiteral("makeCall: ") + (success ? QStringLiteral("success") : QStringLiteral("failure")));
    if (success) {
        if (m_moderatorMode)
            views().toModeratorStart();
        else
            views().toPresentStart();
        // toggleActive() may have left the counter inactive in an earlier cast, so it is switched
        // on before the timer starts.
        m_sharingTime->setActive(true);
        startSharingTimer();
        return;
    }
    stopPresent(stopReason::make(stopReason::makeCallFailed));
    endOrWaitForModerator();
}

// Common end of a cast that was cancelled, failed or stopped. It changes the view or ends the
// presentation but sends nothing, so stopPresent() has to run before it.
void PresentController::endOrWaitForModerator()
{
    if (m_moderatorMode)
        views().toModeratorWait();
    else
        presentEnd();
}

// The signal comes from the RTC session without the presentation's session id, so a copy is
// stamped here before it is sent.
void PresentController::sendPresentSignal(const PresentSignalMessage &signal)
{
    PresentSignalMessage stamped = signal;
    stamped.sessionId = m_sessionId.toStdString();
    send(stamped);
}

// The stop goes out first: the hang-up closes "pc-dc-control", which carries
// the stop's copy.
void PresentController::stopPresent(std::optional<MessageReason> reason)
{
    sendStopPresent(std::move(reason));
    m_env.rtcSender->disableTracksAndHangUp();
    // With no timer running, as after a cancelled dialog, this publishes no total.
    stopSharingTimer();
}

void PresentController::stopByUser()
{
    stopPresent(std::nullopt);
    endOrWaitForModerator();
}

// An empty reason is sent as userStop, so callers name a reason only when something else ended the
// cast.
void PresentController::sendStopPresent(std::optional<MessageReason> reason)
{
    StopPresentMessage stop;
    stop.sessionId = m_sessionId.toStdString();
    stop.reason = reason.value_or(stopReason::make(stopReason::userStop));
    // One message on both channels: the copy carries the channel's sequence number.
    stop.seq = send(stop);
    // Has to follow send(), which supplies stop.seq. Without a channel the sequence number stays
    // empty and the copy is still handed to the sender.
    m_env.rtcSender->sendControlMessage(stop);
}

void PresentController::onStopFromPeer() { stopPresent(stopReason::make(stopReason::stopFromPeer)); }

void PresentController::onStreamInterrupted()
{
    stopPresent(stopReason::make(stopReason::streamInterrupted));
    endOrWaitForModerator();
}

// The flags are handled independently: with both set, the cast is resumed first and then stopped.
void PresentController::onTouchCommand(bool resume, bool stop)
{
    if (resume) {
        m_sharingTime->toggleActive();
        resumePresent();
    }
    if (stop) {
        stopPresent(stopReason::make(stopReason::touchStopWhilePaused));
        endOrWaitForModerator();
    }
}

void PresentController::pausePresent(const QRect &resumeRect, const QRect &stopRect)
{
    m_env.rtcSender->pause(m_sessionId, resumeRect, stopRect);
}

// Leaves the sharing time alone. onTouchCommand() switches the counter before it calls this, so
// any other caller must take care of the counter itself.
void PresentController::resumePresent() { m_env.rtcSender->resume(m_sessionId); }

} // namespace quorvel
