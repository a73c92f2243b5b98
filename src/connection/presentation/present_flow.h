#pragma once
// The presentation itself, once a channel is open: what the receiver says of
// itself (name, moderator, host approval), joining (with a name or the
// four-digit approval code), asking to present and the receiver's answers,
// the call through the RTC sender and its callbacks, pause, resume and every
// stop with its reason, the refusals the main window shows, the cast's
// outcome events and the sharing time (through its SharingClock, the only
// writer of SharingTime).
//
// It owns the presentation's state; the channel, the page state, the end of
// the presentation and the remote-screen reception are reached through the
// hooks the controller gives it.

#include "common/channel_message.h"
#include "common/desktop_source.h"
#include "common/session_types.h"
#include "common/view_state.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

class EventTracker;
class SharingClock;
class SharingTime;
struct PresentControllerEnvironment;

class PresentFlow : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        std::function<ViewStateNotifier &()> views;
        // On the open channel; the sequence number it was given.
        std::function<std::optional<int64_t>(const ChannelMessage &)> send;
        std::function<std::optional<QString>()> participatorId;
        // presentEnd with a full reset.
        std::function<void()> endPresentation;
        // Closes the reception and the channel (a refused receive join).
        std::function<void()> closeRemoteScreen;
        // Asks the receiver for its screen.
        std::function<void()> startRemoteScreen;
        std::function<void()> stopReconnectTimer;
    };

    // What "display-status" said.
    struct DisplayStatus {
        bool moderatorMode = false;
        bool authorizationRequired = false;
        std::optional<QString> receiverName;
    };

    // The receiver's refusals; each stays true once raised.
    struct Refusals {
        bool sessionFull = false;
        bool moderatorExited = false;
        bool joinedBeforeModerator = false;
        bool screenFull = false;
        bool remoteScreenBusy = false;
    };

    PresentFlow(const PresentControllerEnvironment &env, SharingTime &time, EventTracker &tracker, Hooks hooks,
                     QObject *parent = nullptr);

    // ---- the receiver's messages ----
    void onDisplayStatus(const DisplayStatusMessage &message);
    void onPresentAccepted(const PresentAcceptedMessage &message);
    void onPresentRejected(const PresentRejectedMessage &message);
    // "stop-present" from the receiver: only a moderator's counts.
    void onStopPresentMessage();
    void onPresentSignal(const PresentSignalMessage &message);
    void onAllowPresent(const AllowPresentMessage &message);
    void onJoinRejected(const JoinDisplayRejectedMessage &message);

    // ---- joining and presenting ----
    void sendJoinDisplay(const QString &name);
    void joinWithGeneratedName();
    void setName(const QString &name);
    void sendStartPresent();
    void onSourceDialogClosed(const std::optional<ScreenSourceChoice> &choice);
    void startSharing(const DesktopSource &source, bool shareAudio, bool useScreenExtension);
    void stopPresent(std::optional<MessageReason> reason);
    void stopByUser();
    void sendStopPresent(std::optional<MessageReason> reason);
    // Pause and resume also stop and restart the sharing time.
    void pausePresent(const QRect &resumeRect, const QRect &stopRect);
    void resumePresent();

    // ---- callbacks of the RTC session ----
    void sendPresentSignal(const PresentSignalMessage &signal);
    void onPeerConnectionState(PeerConnectionState state);
    void onStopFromPeer();
    void onStreamInterrupted();
    void onTouchCommand(bool resume, bool stop);
    void onMakeCallResult(bool success);
    // The call failed (once per call): "cast_error" before it ever
    // connected, "cast_fail" after.
    void reportCastFailure();

    // ---- reads ----
    const QString &sessionId() const { return m_sessionId; }
    JoinIntentType joinIntent() const { return m_joinIntent; }
    void setJoinIntent(JoinIntentType intent);
    const DisplayStatus &displayStatus() const { return m_status; }
    const QString &authorizationCode() const { return m_authorizationCode; }
    const Refusals &refusals() const { return m_refusals; }
    bool castSucceeded() const { return m_cast.succeeded; }
    SharingClock &clock() const { return *m_clock; }

Q_SIGNALS:
    void changed();
    // A refusal for the main window's status dialogs.
    void notice(const QString &kind);

private:
    void raiseNotice(bool Refusals::*flag, const QString &kind);
    void onCastConnected();
    void endOrWaitForModerator();
    RtcSessionCallbacks sessionCallbacks();

    struct CastOutcome {
        bool succeeded = false;
        bool reported = false;
    };

    const PresentControllerEnvironment &m_env;
    EventTracker &m_tracker;
    Hooks m_hooks;
    SharingClock *m_clock = nullptr;
    QString m_sessionId;
    JoinIntentType m_joinIntent = JoinIntentType::present;
    DisplayStatus m_status;
    QString m_authorizationCode;
    Refusals m_refusals;
    CastOutcome m_cast;
};

} // namespace quorvel
