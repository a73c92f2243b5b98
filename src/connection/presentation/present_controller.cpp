#include "connection/presentation/present_controller.h"

#include "app/app_config.h"
#include "app/display_code_store.h"
#include "app/event_tracking.h"
#include "app/logging.h"
#include "app/stack_trace.h"
#include "app/startup_services.h"
#include "app/uncaught_errors.h"
#include "connection/presentation/sharing_time.h"

#include <QJSEngine>
#include <algorithm>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

namespace quorvel {

namespace {

// A closed channel is deleted a little later, so that its "channel-closed"
// reaches the receiver and none of its own callbacks is on the stack.
constexpr int disposeDelayMs = 2000;

QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QString closeCodeText(const std::optional<CloseReason> &reason)
{
    return reason ? QStringLiteral("ChannelCloseCode.") + text(closeCodeName(reason->code)) : QString();
}

void dispose(ChannelClient *client)
{
    if (!client)
        return;
    client->close(CloseReason{ChannelCloseCode::close, std::nullopt});
    QTimer::singleShot(disposeDelayMs, client, &QObject::deleteLater);
}

} // namespace

QString channelConnectErrorName(ChannelConnectError error)
{
    switch (error) {
    case ChannelConnectError::instanceNotFound:
        return QStringLiteral("instanceNotFound");
    case ChannelConnectError::invalidOtp:
        return QStringLiteral("invalidOtp");
    case ChannelConnectError::authenticationRequired:
        return QStringLiteral("authenticationRequired");
    case ChannelConnectError::networkError:
        return QStringLiteral("networkError");
    case ChannelConnectError::invalidDisplayCode:
        return QStringLiteral("invalidDisplayCode");
    case ChannelConnectError::rateLimitExceeded:
        return QStringLiteral("rateLimitExceeded");
    case ChannelConnectError::unknownError:
        return QStringLiteral("unknownError");
    }
    return {};
}

ChannelConnectError channelConnectErrorOf(ChannelConnectorError error)
{
    switch (error) {
    case ChannelConnectorError::instanceNotFound:
    case ChannelConnectorError::instanceOffline:
        return ChannelConnectError::instanceNotFound;
    case ChannelConnectorError::authenticationError:
        return ChannelConnectError::invalidOtp;
    case ChannelConnectorError::authenticationRequired:
        return ChannelConnectError::authenticationRequired;
    case ChannelConnectorError::networkError:
        return ChannelConnectError::networkError;
    case ChannelConnectorError::invalidDisplayCode:
        return ChannelConnectError::invalidDisplayCode;
    case ChannelConnectorError::rateLimitExceeded:
        return ChannelConnectError::rateLimitExceeded;
    case ChannelConnectorError::unknownError:
        break;
    }
    return ChannelConnectError::unknownError;
}

PresentControllerEnvironment PresentControllerEnvironment::standard()
{
    PresentControllerEnvironment env;
    env.rtcSender = createProgramRtcSender();
    env.createDirectSocket = [](const QString &url, bool reconnect) {
        return ChannelSocket::create(ChannelSocketKind::direct, url, reconnect);
    };
    env.createTunnelSocket = [](const QString &url, bool reconnect) {
        return ChannelSocket::create(ChannelSocketKind::tunnel, url, reconnect);
    };
    env.localAddresses = [] { return listLocalAddresses(); };
    env.candidates = [](const DecodedDisplayCode &code, const QStringList &locals) {
        return candidateAddresses(code, locals);
    };
    env.approvalNumber = [] { return static_cast<int>(QRandomGenerator::global()->bounded(10000)); };
    env.newUuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    env.rememberDisplayCode = [](const QString &code) { DisplayCodeStore::instance().remember(code); };
    env.closeAllSubWindows = [] {
        appLogger().fine(QStringLiteral("closeAllSubWindows: stand-in, no window utility wired in"));
    };
    return env;
}

PresentController::PresentController(PresentControllerEnvironment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    if (!m_env.rtcSender)
        m_env.rtcSender = createProgramRtcSender();
    if (!m_env.newUuid)
        m_env.newUuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    if (!m_env.approvalNumber)
        m_env.approvalNumber = [] { return static_cast<int>(QRandomGenerator::global()->bounded(10000)); };
    if (!m_env.localAddresses)
        m_env.localAddresses = [] { return listLocalAddresses(); };
    if (!m_env.candidates)
        m_env.candidates = [](const DecodedDisplayCode &code, const QStringList &locals) {
            return candidateAddresses(code, locals);
        };
    m_sharingTime = m_env.sharingTime ? m_env.sharingTime : &SharingTime::instance();
    m_sessionId = m_env.newUuid();

    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    m_reconnectTimer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5% early
    QObject::connect(m_reconnectTimer, &QTimer::timeout, this, &PresentController::onChannelReconnectTimeout);
    m_sharingTimer = new QTimer(this);
    m_sharingTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_sharingTimer, &QTimer::timeout, this, &PresentController::onSharingTick);
}

PresentController::~PresentController()
{
    abandonConnector();
    if (m_channel)
        m_channel->close();
}

PresentController &PresentController::instance()
{
    static auto *controller = new PresentController(PresentControllerEnvironment::standard());
    return *controller;
}

PresentController *PresentController::create(QQmlEngine *, QJSEngine *)
{
    PresentController *controller = &instance();
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

ViewStateNotifier &PresentController::views()
{
    return m_viewStateNotifier ? *m_viewStateNotifier : ViewStateNotifier::instance();
}

// ---- connect and channel life ----

void PresentController::connect(const QString &displayCode, const QString &password)
{
    connect(displayCode, password, &ViewStateNotifier::instance(),
            [this](bool opened) { Q_EMIT connectFinished(opened); });
}

void PresentController::connect(const QString &displayCode, const QString &password,
                                ViewStateNotifier *viewStateNotifier, std::function<void(bool)> onResult)
{
    // An empty code (reachable from an app link) cannot be decoded: refused
    // like any other code that is not all digits.
    static const QRegularExpression nonDigit(QStringLiteral("[^0-9]"));
    const std::optional<DecodedDisplayCode> decoded =
        displayCode.contains(nonDigit) ? std::nullopt : decodeDisplayCode(displayCode);
    if (!decoded) {
        appLogger().warning(QStringLiteral("Display Code must be entirely numeric"));
        return;
    }
    trackDiagnosticEvent(QStringLiteral("connect"));
    // An attempt still in flight is abandoned: never two channels.
    abandonConnector();

    m_participatorId = m_env.newUuid();
    EventTracker::instance().setCommonProperty(QStringLiteral("participator_id"), *m_participatorId);
    if (viewStateNotifier)
        m_viewStateNotifier = viewStateNotifier;
    m_decodedDisplayCode = decoded;
    const QStringList candidates = m_env.candidates(*decoded, m_env.localAddresses());

    ChannelConnector::Settings settings;
    settings.createDirectSocket = m_env.createDirectSocket;
    settings.createTunnelSocket = m_env.createTunnelSocket;
    settings.clientId = *m_participatorId;
    settings.displayCode = displayCode;
    settings.decodedDisplayCode = *decoded;
    settings.candidates = candidates;
    settings.token = password;
    settings.port = m_env.receiverPort;
    settings.fetchTunnelUrl = m_env.fetchTunnelUrl;
    if (!settings.fetchTunnelUrl) {
        QString apiBase = m_env.apiBase;
        if (apiBase.isEmpty() && AppConfig::current())
            apiBase = AppConfig::current()->apiBaseUrl();
        const InstanceLookupOptions options = m_env.lookupOptions;
        settings.fetchTunnelUrl = [apiBase, options](qint64 instanceIndex, qint64 groupId,
                                                     std::function<void(const TunnelUrlOutcome &)> done) {
            lookupTunnelInfo(apiBase, instanceIndex, groupId, [done](const TunnelLookupResult &result) {
                if (const auto *info = std::get_if<TunnelInfo>(&result))
                    done(TunnelUrlOutcome{info->tunnelUrl, std::nullopt});
                else
                    done(TunnelUrlOutcome{std::nullopt, tunnelFetchErrorOf(std::get<HttpRequestException>(result))});
            }, options);
        };
    }

    auto *connector = new ChannelConnector(
        std::move(settings),
        [this, displayCode, onResult](ChannelClient *client, bool direct) {
            onChannelOpened(client, displayCode, direct);
            if (onResult)
                onResult(true);
        },
        [this, onResult](ChannelConnectorError error) { onChannelOpenFailed(error, onResult); }, this);
    m_connector = connector;
    connector->start();
}

void PresentController::abandonConnector()
{
    if (!m_connector)
        return;
    m_connector->abandon();
    m_connector->deleteLater();
    m_connector = nullptr;
}

void PresentController::onChannelOpenFailed(ChannelConnectorError error, const std::function<void(bool)> &onResult)
{
    appLogger().warning(QStringLiteral("Failed to open channel ChannelConnectorError.") +
                        channelConnectorErrorName(error));
    presentEnd(false);
    setConnectError(channelConnectErrorOf(error));
    if (onResult)
        onResult(false);
}

void PresentController::setConnectError(ChannelConnectError error)
{
    trackEvent(QStringLiteral("connect_fail"), EventCategory::session, {}, channelConnectErrorName(error));
    if (error == ChannelConnectError::invalidOtp)
        trackEvent(QStringLiteral("invalid_password"), EventCategory::menu);
    if (error == ChannelConnectError::instanceNotFound || error == ChannelConnectError::invalidDisplayCode)
        trackEvent(QStringLiteral("invalid_display_code"), EventCategory::menu);
    m_connectError = error;
    Q_EMIT changed();
}

void PresentController::clearConnectError()
{
    m_connectError.reset();
    Q_EMIT changed();
}

QString PresentController::connectErrorText() const
{
    return m_connectError ? channelConnectErrorName(*m_connectError) : QString();
}

void PresentController::onChannelOpened(ChannelClient *client, const QString &displayCode, bool isDirect)
{
    EventTracker::instance().setCommonProperty(QStringLiteral("connectivity"),
                                               isDirect ? QStringLiteral("intranet") : QStringLiteral("internet"));
    trackEvent(QStringLiteral("connect_successfully"), EventCategory::session, {},
               isDirect ? QStringLiteral("direct") : QStringLiteral("tunnel"));
    if (m_channel && m_channel != client) {
        appLogger().warning(QStringLiteral("A new channel replaces the open one"));
        dispose(m_channel);
    }
    m_channel = client;
    client->setParent(this);
    QPointer<ChannelClient> guard(client);
    client->states().listen(
        [this, guard](const ChannelState &state) {
            if (guard && guard == m_channel)
                onChannelState(state);
        },
        {}, this);
    client->messages().listen(
        [this, guard, displayCode](const ChannelMessagePtr &message) {
            if (guard && guard == m_channel)
                onChannelMessage(message, displayCode);
        },
        {}, this);
    Q_EMIT changed();
}

void PresentController::setReconnectState(ChannelReconnectState state)
{
    m_reconnectState = state;
    Q_EMIT changed();
}

void PresentController::onChannelState(ChannelState state)
{
    appLogger().info(QStringLiteral("Channel state: ") + channelStateName(state) + QLatin1Char(' ') +
                     (m_channel && m_channel->closeReason() ? closeCodeText(m_channel->closeReason())
                                                            : QStringLiteral("null")));
    trackDiagnosticEvent(QStringLiteral("channel_state"), {{QStringLiteral("target"), channelStateName(state)}});
    switch (state) {
    case ChannelState::connecting:
        setReconnectState(ChannelReconnectState::reconnecting);
        if (!m_env.rtcSender->wasConnected())
            startChannelReconnectTimer();
        break;
    case ChannelState::connected:
        if (m_reconnectState == ChannelReconnectState::reconnecting)
            setReconnectState(ChannelReconnectState::success);
        stopChannelReconnectTimer();
        break;
    case ChannelState::closed:
        onChannelClosed(m_channel ? m_channel->closeReason() : std::nullopt);
        break;
    case ChannelState::initialized:
        break;
    }
}

void PresentController::startChannelReconnectTimer()
{
    appLogger().info(QStringLiteral("Start channel reconnect timer"));
    // Re-arming replaces the armed deadline.
    m_reconnectTimer->start(m_env.reconnectDeadline);
}

void PresentController::stopChannelReconnectTimer()
{
    if (!m_reconnectTimer->isActive())
        return;
    appLogger().info(QStringLiteral("Stop channel reconnect timer"));
    m_reconnectTimer->stop();
}

bool PresentController::isReconnectTimerArmed() const { return m_reconnectTimer->isActive(); }

void PresentController::onChannelReconnectTimeout()
{
    appLogger().info(QStringLiteral("The channel failed to reconnect within the timeout period"));
    trackDiagnosticEvent(QStringLiteral("channel_reconnect_timeout"));
    setReconnectState(ChannelReconnectState::fail);
    presentEnd();
}

void PresentController::onChannelClosed(const std::optional<CloseReason> &reason)
{
    const QString details = reason && reason->text ? QString::fromStdString(*reason->text) : QString();
    trackDiagnosticEvent(QStringLiteral("channel_closed"),
                         {{QStringLiteral("target"), closeCodeText(reason)}, {QStringLiteral("details"), details}});
    if (details.contains(QStringLiteral("RTC connection failed")))
        reportCastFailure();
    presentEnd();
}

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

void PresentController::onPeerConnectionState(RtcPeerState state)
{
    if (state == RtcPeerState::failed)
        reportCastFailure();
    else if (state == RtcPeerState::connected)
        onCastConnected();
}

void PresentController::onCastConnected()
{
    if (!m_castSucceeded) {
        trackDiagnosticEvent(QStringLiteral("cast_successfully"));
        m_castSucceeded = true;
    }
    stopChannelReconnectTimer();
}

void PresentController::startSharingTimer()
{
    stopSharingTimer();
    m_sharingTimer->start(m_env.sharingTick);
}

void PresentController::onSharingTick() { m_sharingTime->tick(); }

bool PresentController::isSharingTimerRunning() const { return m_sharingTimer->isActive(); }

void PresentController::stopSharingTimer()
{
    if (m_sharingTimer->isActive()) {
        m_sharingTimer->stop();
        m_totalSharingTime = m_sharingTime->text();
        Q_EMIT changed();
    }
    m_sharingTime->reset();
}

void PresentController::setTotalSharingTime(const QString &value)
{
    m_totalSharingTime = value;
    Q_EMIT changed();
}

void PresentController::presentEnd(bool fullReset)
{
    try {
        m_env.rtcSender->close();
        closeChannel();
    } catch (const std::exception &e) {
        appLogger().severe(QStringLiteral("presentEnd"), QString::fromLocal8Bit(e.what()), currentStackTrace(1));
    } catch (...) {
        appLogger().severe(QStringLiteral("presentEnd"), QStringLiteral("unknown exception"), currentStackTrace(1));
    }
    stopSharingTimer();
    if (fullReset) {
        clearConnectError();
        Q_EMIT returnToHome();
        views().toIdle();
    }
    if (m_env.closeAllSubWindows)
        m_env.closeAllSubWindows();
    Q_EMIT presentEnded(fullReset);
}

void PresentController::closeChannel()
{
    appLogger().info(QStringLiteral("Closing the channel"));
    abandonConnector();
    stopChannelReconnectTimer();
    if (m_channel) {
        ChannelClient *channel = m_channel;
        m_channel = nullptr;
        dispose(channel);
    }
    m_reconnectState = ChannelReconnectState::idle;
    m_participatorId.reset();
    EventTracker::instance().setCommonProperty(QStringLiteral("participator_id"), QString());
    Q_EMIT changed();
}

// ---- messages ----

void PresentController::onChannelMessage(const ChannelMessagePtr &message, const QString &displayCode)
{
    if (!message)
        return;
    // Receiver input never ends the program: a message a handler cannot use
    // goes to the uncaught-error path and is dropped.
    runGuarded([&] { handleMessage(*message, displayCode); });
}

void PresentController::handleMessage(const ChannelMessage &message, const QString &displayCode)
{
    switch (message.type()) {
    case ChannelMessageType::displayStatus: {
        const auto &status = *message.as<DisplayStatusMessage>();
        if (!status.status || !status.status->moderator || !status.status->authorize)
            throw ChannelMessageError("display-status without its status flags");
        clearConnectError();
        if (!displayCode.isEmpty() && m_env.rememberDisplayCode)
            m_env.rememberDisplayCode(displayCode);
        onDisplayStatus(status);
        break;
    }
    case ChannelMessageType::presentAccepted:
        onPresentAccepted(*message.as<PresentAcceptedMessage>());
        break;
    case ChannelMessageType::presentRejected: {
        if (m_joinIntent != JoinIntentType::present)
            break;
        const auto &reason = message.as<PresentRejectedMessage>()->reason;
        if (reason && reason->code == 401) {
            m_screenFull = true;
            Q_EMIT changed();
        }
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
        m_env.rtcSender->onSignal(*message.as<PresentSignalMessage>());
        break;
    case ChannelMessageType::allowPresent: {
        const auto &allow = *message.as<AllowPresentMessage>();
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
        appLogger().fine(QStringLiteral("Remote-screen message not handled: ") + text(message.action()));
        break;
    default:
        break;
    }
}

void PresentController::onDisplayStatus(const DisplayStatusMessage &message)
{
    m_moderatorMode = *message.status->moderator;
    m_authorizationRequired = *message.status->authorize;
    m_receiverName = message.name ? std::optional<QString>(QString::fromStdString(*message.name)) : std::nullopt;
    Q_EMIT changed();
    views().toSelectRole();
}

void PresentController::onJoinRejected(const JoinDisplayRejectedMessage &message)
{
    const std::optional<int64_t> code = message.reason ? std::optional<int64_t>(message.reason->code) : std::nullopt;
    if (m_joinIntent == JoinIntentType::present) {
        if (code == 401)
            m_sessionFull = true;
        else if (code == 402)
            m_moderatorExited = true;
        else if (code == 403)
            m_remoteScreenBusy = true;
        else if (code == 404)
            m_joinedBeforeModerator = true;
        Q_EMIT changed();
        presentEnd();
        return;
    }
    if (code == 401) {
        appLogger().fine(QStringLiteral("Remote screen refused: session full"));
        m_sessionFull = true;
        Q_EMIT changed();
    }
}

void PresentController::onPresentAccepted(const PresentAcceptedMessage &message)
{
    m_env.rtcSender->setIceServers(message.iceServers);
    views().toSelectScreen();
}

// ---- joining and presenting ----

void PresentController::send(const ChannelMessage &message)
{
    if (m_channel)
        m_channel->send(message);
}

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
    const int number = std::clamp(m_env.approvalNumber(), 0, 9999);
    m_authorizationCode = QString::number(number).rightJustified(4, QLatin1Char('0'));
    Q_EMIT changed();
    sendJoinDisplay(m_authorizationCode);
}

void PresentController::setName(const QString &name)
{
    sendJoinDisplay(name);
    if (m_joinIntent == JoinIntentType::present)
        views().toModeratorWait();
    else
        views().toRemoteScreen();
}

void PresentController::sendStartPresent() { send(StartPresentMessage(m_sessionId.toStdString())); }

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
    stopPresent(std::nullopt);
    endOrWaitForModerator();
}

void PresentController::startSharing(const DesktopSource &source, bool shareAudio, bool useScreenExtension)
{
    m_castSucceeded = false;
    m_castReported = false;
    QPointer<PresentController> self(this);
    RtcControllerCallbacks callbacks;
    callbacks.sendPresentSignal = [self](const PresentSignalMessage &signal) {
        if (self)
            self->sendPresentSignal(signal);
    };
    callbacks.onPeerConnectionState = [self](RtcPeerState state) {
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

void PresentController::onMakeCallResult(bool success)
{
    appLogger().info(QStringLiteral("makeCall: ") + (success ? QStringLiteral("success") : QStringLiteral("failure")));
    if (success) {
        if (m_moderatorMode)
            views().toModeratorStart();
        else
            views().toPresentStart();
        m_sharingTime->setActive(true);
        startSharingTimer();
        return;
    }
    stopPresent(stopReason::make(stopReason::makeCallFailed));
    endOrWaitForModerator();
}

void PresentController::endOrWaitForModerator()
{
    if (m_moderatorMode)
        views().toModeratorWait();
    else
        presentEnd();
}

void PresentController::sendPresentSignal(const PresentSignalMessage &signal)
{
    PresentSignalMessage stamped = signal;
    stamped.sessionId = m_sessionId.toStdString();
    send(stamped);
}

void PresentController::stopPresent(std::optional<MessageReason> reason)
{
    m_env.rtcSender->disableTracksAndHangUp();
    sendStopPresent(std::move(reason));
    stopSharingTimer();
}

void PresentController::stopByUser()
{
    stopPresent(std::nullopt);
    endOrWaitForModerator();
}

void PresentController::sendStopPresent(std::optional<MessageReason> reason)
{
    StopPresentMessage stop;
    stop.sessionId = m_sessionId.toStdString();
    stop.reason = reason.value_or(stopReason::make(stopReason::userStop));
    send(stop);
    m_env.rtcSender->sendControlMessage(stop);
}

void PresentController::onStopFromPeer() { stopPresent(stopReason::make(stopReason::stopFromPeer)); }

void PresentController::onStreamInterrupted()
{
    stopPresent(stopReason::make(stopReason::streamInterrupted));
    endOrWaitForModerator();
}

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

void PresentController::resumePresent() { m_env.rtcSender->resume(m_sessionId); }

void PresentController::setJoinIntent(JoinIntentType intent)
{
    m_joinIntent = intent;
    Q_EMIT changed();
}

QString PresentController::joinIntentText() const { return text(enumName(m_joinIntent)); }

void PresentController::setJoinIntentText(const QString &intent)
{
    if (intent == QLatin1String("remoteScreen"))
        setJoinIntent(JoinIntentType::remoteScreen);
    else if (intent == QLatin1String("present"))
        setJoinIntent(JoinIntentType::present);
    else
        appLogger().warning(QStringLiteral("Unknown join intent ") + intent);
}

} // namespace quorvel
