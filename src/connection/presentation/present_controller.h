#pragma once
// The app-wide presentation controller: the QML facade of the presentation.
// It builds and links the parts that each own their state, and ends
// everything in one place (presentEnd):
//
//   ChannelLife        connect, quick connect, the channel's states, the
//                      reconnect deadline, the connect error, closing
//   PresentFlow   joining, moderator and host approval, presenting with
//                      the RTC sender, pause, resume, stop, the refusals and
//                      the sharing time (SharingClock)
//   RemoteScreenFlow   receiving the receiver's screen (SFU room or
//                      multicast stream) through RemoteScreenPort
//   MessageRoutes      the table from a received message's action to the
//                      part that handles it
//
// Everything runs on the UI thread. Events go to the event tracker handed in
// with the environment. The composition root builds the program's one
// controller and hands it to QML as the singleton PresentController.

#include "common/desktop_source.h"
#include "common/presentation_exit_port.h"
#include "common/view_state.h"
#include "connection/discovery/receiver_device.h"
#include "connection/presentation/channel_life.h"
#include "connection/presentation/message_routes.h"
#include "connection/presentation/present_controller_environment.h"
#include "connection/presentation/present_flow.h"
#include "connection/presentation/remote_screen_flow.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class EventTracker;
class SharingTime;

class PresentController : public QObject, public PresentationExitPort
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_INTERFACES(quorvel::PresentationExitPort)
    Q_PROPERTY(QString connectError READ connectErrorText NOTIFY changed)
    Q_PROPERTY(QString reconnectState READ reconnectStateText NOTIFY changed)
    Q_PROPERTY(QString receiverName READ receiverName NOTIFY changed)
    Q_PROPERTY(bool moderatorMode READ moderatorMode NOTIFY changed)
    Q_PROPERTY(bool authorizationRequired READ authorizationRequired NOTIFY changed)
    Q_PROPERTY(QString authorizationCode READ authorizationCode NOTIFY changed)
    Q_PROPERTY(QString joinIntent READ joinIntentText WRITE setJoinIntentText NOTIFY changed)
    // The last total, "hh:mm:ss"; sharingEnded reports each.
    Q_PROPERTY(QString totalSharingTime READ totalSharingTime NOTIFY changed)
    Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY changed)
    // A quick connect is waiting for its outcome.
    Q_PROPERTY(bool quickConnecting READ isQuickConnecting NOTIFY changed)
    // A remote-screen session is open (the receiver described its stream).
    Q_PROPERTY(bool hasRemoteScreen READ hasRemoteScreen NOTIFY changed)
    // The open session receives video.
    Q_PROPERTY(bool remoteScreenHasVideo READ remoteScreenHasVideo NOTIFY changed)
    // The open session's kind: "sfu", "multicast", or empty without one.
    Q_PROPERTY(QString remoteScreenKind READ remoteScreenKind NOTIFY changed)

public:
    PresentController(PresentControllerEnvironment environment, QObject *parent = nullptr);
    ~PresentController() override;

    // For QML: the instance the composition root provided to the engine.
    static PresentController *create(QQmlEngine *engine, QJSEngine *);

    // ---- connect and channel life ----
    // The display code must be digits only (an empty one is refused too).
    // onResult: true when a channel opened, false when opening failed. A
    // given notifier replaces the one the controller writes.
    void connect(const QString &displayCode, const QString &password, ViewStateNotifier *viewStateNotifier,
                 std::function<void(bool)> onResult = {});
    // For QML: the result arrives as connectFinished(bool).
    Q_INVOKABLE void connect(const QString &displayCode, const QString &password);
    // Straight to a listed receiver's address (no race, no tunnel): a new
    // attempt, a connect or closeChannel abandons one in flight. A device
    // whose display code is not digits only starts nothing.
    void quickConnect(const std::optional<QString> &password, ViewStateNotifier *viewStateNotifier,
                      const ReceiverDevice &device);
    // For QML: an empty password is none.
    Q_INVOKABLE void quickConnect(const quorvel::ReceiverDevice &device, const QString &password = QString());
    // Ends a quick connect still waiting for its outcome (an open channel stays).
    Q_INVOKABLE void abandonQuickConnect() { m_channel->abandonQuickConnect(); }
    bool isQuickConnecting() const { return m_channel->isQuickConnecting(); }
    Q_INVOKABLE void presentEnd(bool fullReset = true) override;
    Q_INVOKABLE void closeChannel() { m_channel->close(); }
    // A new attempt clears the error itself.
    Q_INVOKABLE void clearConnectError() { m_channel->clearConnectError(); }

    // ---- presenting ----
    Q_INVOKABLE void sendJoinDisplay(const QString &name = QString()) { m_flow->sendJoinDisplay(name); }
    Q_INVOKABLE void joinWithGeneratedName() { m_flow->joinWithGeneratedName(); }
    Q_INVOKABLE void setName(const QString &name) { m_flow->setName(name); }
    void onSourceDialogClosed(const std::optional<ScreenSourceChoice> &choice) { m_flow->onSourceDialogClosed(choice); }
    // For QML: the dialog closed with a choice, or without one.
    Q_INVOKABLE void chooseSource(const quorvel::ScreenSourceChoice &choice) { onSourceDialogClosed(choice); }
    Q_INVOKABLE void cancelSourceDialog() { onSourceDialogClosed(std::nullopt); }
    Q_INVOKABLE void stopPresent() override { m_flow->stopPresent(std::nullopt); }
    // The sharing page's stop: stop-present, then presentEnd (or back to the
    // moderator's wait page).
    Q_INVOKABLE void stopByUser() { m_flow->stopByUser(); }
    // The sharing page's pause and resume; the sharing time stands still
    // while paused.
    Q_INVOKABLE void pausePresent(const QRect &resumeRect, const QRect &stopRect)
    {
        m_flow->pausePresent(resumeRect, stopRect);
    }
    Q_INVOKABLE void resumePresent() { m_flow->resumePresent(); }

    // ---- remote screen ----
    // "start-remote-screen" with a new session identifier.
    Q_INVOKABLE void startRemoteScreen() { m_remote->start(); }
    // The receiver's stop, and the exit of a moderator-invited receive view:
    // "stop-remote-screen" for the session, the session closed; the channel
    // stays (the moderator's wait page follows in moderator mode).
    Q_INVOKABLE void stopRemoteScreen() { m_remote->stop(); }
    // The exit of a plain receive view, a kick, a refused receive join and
    // remote-screen errors: the session and the channel closed, idle.
    Q_INVOKABLE void closeRemoteScreen();
    RemoteScreenSession *remoteScreen() const { return m_remote->session(); }
    bool hasRemoteScreen() const { return m_remote->session() != nullptr; }
    bool remoteScreenHasVideo() const { return m_remote->hasVideo(); }
    QString remoteScreenKind() const { return m_remote->kindText(); }

    // ---- reads ----
    ChannelClient *channel() const { return m_channel->channel(); }
    ChannelConnector *connector() const { return m_channel->connector(); }
    bool hasChannel() const { return channel() != nullptr; }
    std::optional<QString> participatorId() const { return m_channel->participatorId(); }
    QString sessionId() const { return m_flow->sessionId(); }
    std::optional<ChannelConnectError> connectErrorValue() const { return m_channel->connectError(); }
    QString connectErrorText() const;
    ChannelReconnectState reconnectStateValue() const { return m_channel->reconnectState(); }
    QString reconnectStateText() const { return channelReconnectStateName(reconnectStateValue()); }
    QString receiverName() const { return m_flow->displayStatus().receiverName.value_or(QString()); }
    bool moderatorMode() const { return m_flow->displayStatus().moderatorMode; }
    bool authorizationRequired() const { return m_flow->displayStatus().authorizationRequired; }
    QString authorizationCode() const { return m_flow->authorizationCode(); }
    JoinIntentType joinIntent() const { return m_flow->joinIntent(); }
    void setJoinIntent(JoinIntentType intent) { m_flow->setJoinIntent(intent); }
    QString joinIntentText() const;
    void setJoinIntentText(const QString &intent);
    QString totalSharingTime() const;
    void setTotalSharingTime(const QString &text);
    bool sessionFull() const { return m_flow->refusals().sessionFull; }
    bool moderatorExited() const { return m_flow->refusals().moderatorExited; }
    bool joinedBeforeModerator() const { return m_flow->refusals().joinedBeforeModerator; }
    bool screenFull() const { return m_flow->refusals().screenFull; }
    bool remoteScreenBusy() const { return m_flow->refusals().remoteScreenBusy; }
    bool isReconnectTimerArmed() const { return m_channel->isReconnectTimerArmed(); }
    bool isSharingTimerRunning() const;
    std::optional<DecodedDisplayCode> decodedDisplayCode() const { return m_channel->decodedDisplayCode(); }
    // For QML: whether a connect decoded a display code (the name step needs one).
    Q_INVOKABLE bool hasDecodedDisplayCode() const { return decodedDisplayCode().has_value(); }
    // Runs one tick of the sharing-time counter (the timer's work).
    void onSharingTick();
    // Calls the call set-up's result would make (public for tests).
    void onMakeCallResult(bool success) { m_flow->onMakeCallResult(success); }

Q_SIGNALS:
    void changed();
    void connectFinished(bool opened);
    // The app's navigator returns to "/v3home" (pages and dialogs over it close).
    void returnToHome();
    // A connect failed; code is the ChannelConnectError's name ("invalidOtp",
    // "networkError", ...), which the main page shows under its field.
    void connectFailed(const QString &code);
    // Something the receiver refused, for a status dialog: "sessionFull",
    // "screenFull", "moderatorExited", "moderatorOn" (joined before the
    // moderator) or "remoteScreenBusy". The matching flag reads true after it.
    void notice(const QString &kind);
    // The sharing-time counter stopped after running; the total, "hh:mm:ss".
    void sharingEnded(const QString &totalTime);
    // Once per presentEnd, after its steps ran.
    void presentEnded(bool fullReset);
    // A remote-screen toast: "toast_enable_remote_screen" (the receiver
    // refused the request) or "remote_screen_connect_error" (the session
    // failed), the text keys the page shows for 3 s.
    void remoteScreenToast(const QString &code);
    // The control channel failed to reconnect (the presentation ends with
    // it): "fail", the reconnect state the pages' toasts are keyed by.
    void channelReconnect(const QString &state);

private:
    ViewStateNotifier &views();
    void fillRoutes();

    PresentControllerEnvironment m_env;
    std::unique_ptr<EventTracker> m_ownTracker;
    std::unique_ptr<SharingTime> m_ownSharingTime;
    std::unique_ptr<ViewStateNotifier> m_ownViews;
    // The page state written now: the environment's, or the one the last
    // connect named.
    QPointer<ViewStateNotifier> m_views;
    MessageRoutes m_routes;
    std::unique_ptr<ChannelLife> m_channel;
    std::unique_ptr<PresentFlow> m_flow;
    std::unique_ptr<RemoteScreenFlow> m_remote;
};

} // namespace quorvel
