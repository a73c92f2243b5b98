#pragma once
// The app-wide presentation controller: turns a display code into a running
// control channel (through ChannelConnector), watches the channel, joins the
// display (under a moderator or host approval too), asks to present, relays
// the WebRTC negotiation between the RTC sender and the receiver, carries out
// every stop, pause, resume and rejection, counts the sharing time and ends
// everything in one place (presentEnd).
//
// Everything runs on the UI thread. Receiver input never throws out of the
// controller: a message that lacks a field a handler needs goes to the
// program's uncaught-error path (WARNING "Unhandled exception") and is
// dropped. The composition root builds the program's one controller with its
// environment and hands it to QML as the singleton PresentController.

#include "connection/channel/channel_connector.h"
#include "connection/discovery/receiver_device.h"
#include "common/remote_screen_port.h"
#include "connection/presentation/rtc_sender_port.h"
#include "common/view_state.h"
#include "common/desktop_source.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;
class QTimer;

namespace quorvel {

class DirectChannelClient;
class RemoteScreenSession;
class EventTracker;
class SharingTime;

enum class ChannelConnectError {
    instanceNotFound,
    invalidOtp,
    authenticationRequired,
    networkError,
    invalidDisplayCode,
    rateLimitExceeded,
    unknownError,
};
QString channelConnectErrorName(ChannelConnectError error);
ChannelConnectError channelConnectErrorOf(ChannelConnectorError error);


// Everything the controller reaches outside itself; tests replace any part.
struct PresentControllerEnvironment {
    std::shared_ptr<RtcSenderPort> rtcSender;
    // The media side of remote screens; remote-screen descriptions fail
    // (toast, close) without one.
    std::shared_ptr<RemoteScreenPort> remoteScreens;
    ChannelClient::SocketFactory createDirectSocket;
    ChannelClient::SocketFactory createTunnelSocket;
    // Quick connect's sockets; the quick-connect kind when none.
    ChannelClient::SocketFactory createQuickConnectSocket;
    // The PC's interface addresses and the candidates they give; tests pin them.
    std::function<QStringList()> localAddresses;
    std::function<QStringList(const DecodedDisplayCode &, const QStringList &)> candidates;
    int receiverPort = 5100;
    QString apiBase;
    // The tunnel-URL lookup; the cloud lookup with apiBase when empty.
    FetchTunnelUrl fetchTunnelUrl;
    InstanceLookupOptions lookupOptions;
    std::chrono::milliseconds reconnectDeadline{10000};
    std::chrono::milliseconds sharingTick{1000};
    // 0 to 9999, for the host-approval code.
    std::function<int()> approvalNumber;
    std::function<QString()> newUuid;
    std::function<void(const QString &displayCode)> rememberDisplayCode;
    std::function<void()> closeAllSubWindows;
    // Stops the virtual display of Screen extension (the source dialog closed
    // without a choice).
    std::function<void()> stopVirtualDisplay;
    // The page state the controller writes, the sharing-time counter and the
    // event tracker; the controller keeps its own view state and counter when
    // none is given, and uses the process's tracker.
    ViewStateNotifier *views = nullptr;
    SharingTime *sharingTime = nullptr;
    EventTracker *tracker = nullptr;

    // The connection layer's own parts: real sockets, interfaces, candidates
    // and the cloud lookup. The RTC sender and the stores are the composition
    // root's to add.
    static PresentControllerEnvironment standard();
};

class PresentController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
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
    Q_INVOKABLE void abandonQuickConnect();
    bool isQuickConnecting() const;
    Q_INVOKABLE void presentEnd(bool fullReset = true);
    Q_INVOKABLE void closeChannel();
    Q_INVOKABLE void clearConnectError();
    void setConnectError(ChannelConnectError error);

    // ---- presenting ----
    Q_INVOKABLE void sendJoinDisplay(const QString &name = QString());
    Q_INVOKABLE void joinWithGeneratedName();
    Q_INVOKABLE void setName(const QString &name);
    void sendStartPresent();
    void onSourceDialogClosed(const std::optional<ScreenSourceChoice> &choice);
    // For QML: the dialog closed with a choice, or without one.
    Q_INVOKABLE void chooseSource(const quorvel::ScreenSourceChoice &choice) { onSourceDialogClosed(choice); }
    Q_INVOKABLE void cancelSourceDialog() { onSourceDialogClosed(std::nullopt); }
    void startSharing(const DesktopSource &source, bool shareAudio = false, bool useScreenExtension = false);
    void stopPresent(std::optional<MessageReason> reason);
    Q_INVOKABLE void stopPresent() { stopPresent(std::nullopt); }
    // The sharing page's stop: stop-present, then presentEnd (or back to the
    // moderator's wait page).
    Q_INVOKABLE void stopByUser();
    void sendStopPresent(std::optional<MessageReason> reason = std::nullopt);
    Q_INVOKABLE void pausePresent(const QRect &resumeRect, const QRect &stopRect);
    Q_INVOKABLE void resumePresent();

    // ---- remote screen ----
    // "start-remote-screen" with a new session identifier.
    Q_INVOKABLE void startRemoteScreen();
    void sendStartRemoteScreen(const QString &sessionId);
    // The receiver's stop, and the exit of a moderator-invited receive view:
    // "stop-remote-screen" for the session, the session closed; the channel
    // stays (the moderator's wait page follows in moderator mode).
    Q_INVOKABLE void stopRemoteScreen();
    // The exit of a plain receive view, a kick, a refused receive join and
    // remote-screen errors: the session and the channel closed, idle.
    Q_INVOKABLE void closeRemoteScreen();
    RemoteScreenSession *remoteScreen() const { return m_remoteScreen.get(); }
    bool hasRemoteScreen() const { return m_remoteScreen != nullptr; }
    bool remoteScreenHasVideo() const;
    QString remoteScreenKind() const;

    // ---- callbacks of the RTC session (public for the media side and tests) ----
    void sendPresentSignal(const PresentSignalMessage &signal);
    void onPeerConnectionState(PeerConnectionState state);
    void onStopFromPeer();
    void onStreamInterrupted();
    void onTouchCommand(bool resume, bool stop);
    void onMakeCallResult(bool success);

    // ---- reads ----
    ChannelClient *channel() const { return m_channel; }
    ChannelConnector *connector() const { return m_connector; }
    bool hasChannel() const { return m_channel != nullptr; }
    std::optional<QString> participatorId() const { return m_participatorId; }
    QString sessionId() const { return m_sessionId; }
    std::optional<ChannelConnectError> connectErrorValue() const { return m_connectError; }
    QString connectErrorText() const;
    ChannelReconnectState reconnectStateValue() const { return m_reconnectState; }
    QString reconnectStateText() const { return channelReconnectStateName(m_reconnectState); }
    QString receiverName() const { return m_receiverName.value_or(QString()); }
    bool moderatorMode() const { return m_moderatorMode; }
    bool authorizationRequired() const { return m_authorizationRequired; }
    QString authorizationCode() const { return m_authorizationCode; }
    JoinIntentType joinIntent() const { return m_joinIntent; }
    void setJoinIntent(JoinIntentType intent);
    QString joinIntentText() const;
    void setJoinIntentText(const QString &intent);
    QString totalSharingTime() const { return m_totalSharingTime; }
    void setTotalSharingTime(const QString &text);
    bool sessionFull() const { return m_sessionFull; }
    bool moderatorExited() const { return m_moderatorExited; }
    bool joinedBeforeModerator() const { return m_joinedBeforeModerator; }
    bool screenFull() const { return m_screenFull; }
    bool remoteScreenBusy() const { return m_remoteScreenBusy; }
    bool castSucceeded() const { return m_castSucceeded; }
    bool isReconnectTimerArmed() const;
    bool isSharingTimerRunning() const;
    SharingTime &sharingTime() const { return *m_sharingTime; }
    std::optional<DecodedDisplayCode> decodedDisplayCode() const { return m_decodedDisplayCode; }
    // For QML: whether a connect decoded a display code (the name step needs one).
    Q_INVOKABLE bool hasDecodedDisplayCode() const { return m_decodedDisplayCode.has_value(); }
    // Runs one tick of the sharing-time counter (the timer's work).
    void onSharingTick();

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

private:
    void onChannelOpened(ChannelClient *client, const QString &displayCode, bool isDirect);
    void onChannelOpenFailed(ChannelConnectorError error, const std::function<void(bool)> &onResult);
    void onChannelState(ChannelState state);
    void onChannelClosed(const std::optional<CloseReason> &reason);
    void onChannelMessage(const ChannelMessagePtr &message, const QString &displayCode);
    void handleMessage(const ChannelMessage &message, const QString &displayCode);
    void onDisplayStatus(const DisplayStatusMessage &message);
    void onJoinRejected(const JoinDisplayRejectedMessage &message);
    void onPresentAccepted(const PresentAcceptedMessage &message);
    void handleRemoteScreenMessage(const ChannelMessage &message);
    void onRemoteScreenStatus(const RemoteScreenStatusMessage &message);
    void openSfuRemoteScreen(const RemoteScreenInfoMessage &message);
    void onMulticastInfo(const MulticastInfoMessage &message);
    void onInviteRemoteScreen();
    void onRemoteScreenError(const QString &why);
    RemoteScreenCallbacks remoteScreenCallbacks(RemoteScreenSession *session);
    // Closes the current session and lets it go once no callback of it is
    // on the stack.
    void dropRemoteScreen();
    void startChannelReconnectTimer();
    void stopChannelReconnectTimer();
    void onChannelReconnectTimeout();
    void reportCastFailure();
    void onCastConnected();
    void startSharingTimer();
    void stopSharingTimer();
    // On the channel when there is one; the sequence number it was given.
    std::optional<int64_t> send(const ChannelMessage &message);
    void endOrWaitForModerator();
    void setReconnectState(ChannelReconnectState state);
    void raiseNotice(bool PresentController::*flag, const QString &kind);
    // The start of a connect or quick connect: the diagnostic event, the end
    // of any attempt in flight, a new participator id.
    void beginAttempt(const QString &diagnosticEvent, ViewStateNotifier *viewStateNotifier);
    void abandonConnector();
    void dropDirectClient();
    ViewStateNotifier &views();

    PresentControllerEnvironment m_env;
    QPointer<ChannelClient> m_channel;
    QPointer<ChannelConnector> m_connector;
    QPointer<DirectChannelClient> m_directClient;
    std::optional<QString> m_participatorId;
    QString m_sessionId;
    QPointer<ViewStateNotifier> m_viewStateNotifier;
    std::optional<DecodedDisplayCode> m_decodedDisplayCode;
    QTimer *m_sharingTimer = nullptr;
    QString m_totalSharingTime;
    bool m_castSucceeded = false;
    bool m_castReported = false;
    QTimer *m_reconnectTimer = nullptr;
    JoinIntentType m_joinIntent = JoinIntentType::present;
    bool m_moderatorMode = false;
    std::optional<ChannelConnectError> m_connectError;
    ChannelReconnectState m_reconnectState = ChannelReconnectState::idle;
    std::optional<QString> m_receiverName;
    bool m_sessionFull = false;
    bool m_moderatorExited = false;
    bool m_joinedBeforeModerator = false;
    bool m_screenFull = false;
    bool m_remoteScreenBusy = false;
    bool m_authorizationRequired = false;
    QString m_authorizationCode;
    SharingTime *m_sharingTime = nullptr;
    EventTracker *m_tracker = nullptr;
    std::unique_ptr<SharingTime> m_ownSharingTime;
    std::unique_ptr<ViewStateNotifier> m_ownViews;
    std::unique_ptr<RemoteScreenSession> m_remoteScreen;
};

} // namespace quorvel
