// Connect and channel life: the connect-error names, the connection layer's
// environment, the connector, the winning channel's states, the reconnect
// deadline and closing the channel.
#include "connection/presentation/present_controller.h"

#include "base/event_tracking.h"
#include "base/logging.h"
#include "connection/presentation/present_controller_detail.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

namespace quorvel {

using namespace presentation_detail;

// Opens the control channel to a receiver and turns its later states into reconnect state, tracked
// events and the end of the presentation. A connect runs through beginAttempt, which clears what
// an earlier attempt left and makes a new participator identifier, and then hands a
// ChannelConnector its settings. The connector answers with onChannelOpened, which adopts the
// client and listens to it, or with onChannelOpenFailed, which ends the presentation and publishes
// the error. From then on onChannelState drives the reconnect deadline, and both a timeout and a
// closed channel lead to presentEnd. The callbacks compare their client with m_channel, so that
// member decides whose states and messages still count.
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
    // Reached only by a value outside the enumerators above; the switch has no default, so a
    // compiler can warn when a new enumerator lacks a name.
    return {};
}

// Narrows the connector's errors to those the pages show: an offline instance reads as
// instanceNotFound, and authenticationError becomes invalidOtp, while authenticationRequired keeps
// its own name. unknownError, and a value without a case, ends at the return below the switch.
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

// Leaves fetchTunnelUrl empty on purpose of use: connect() then builds the cloud lookup from
// apiBase and lookupOptions. The two socket factories differ only in the kind they pass on.
PresentControllerEnvironment PresentControllerEnvironment::standard()
{
    PresentControllerEnvironment env;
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
    // The upper bound is exclusive, so the result lies between 0 and 9999.
    env.approvalNumber = [] { return static_cast<int>(QRandomGenerator::global()->bounded(10000)); };
    env.newUuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    env.closeAllSubWindows = [] {
        appLogger().fine(QStringLiteral("closeAllSubWindows: stand-in, no window utility wired in"));
    };
    return env;
}

// Passes the environment's notifier, which may be null; beginAttempt then keeps the one in use.
void PresentController::connect(const QString &displayCode, const QString &password)
{
    connect(displayCode, password, m_env.views, [this](bool opened) { Q_EMIT connectFinished(opened); });
}

void PresentController::connect(const QString &displayCode, const QString &password,
                                ViewStateNotifier *viewStateNotifier, std::function<void(bool)> onResult)
{
    // An empty code (reachable from an app link) cannot be decoded: refused
    // like any other code that is not all digits.
    static const QRegularExpression nonDigit(QStringLiteral("[^0-9]"));
    // The digit test comes first, so decodeDisplayCode sees only digits or an empty text: "12a4"
    // is refused without a decode.
    const std::optional<DecodedDisplayCode> decoded =
        displayCode.contains(nonDigit) ? std::nullopt : decodeDisplayCode(displayCode);
    // A refusal returns before beginAttempt, so a mistyped code leaves an attempt in flight and
    // the current participator identifier untouched.
    if (!decoded) {
        appLogger().warning(QStringLiteral("Display Code must be entirely numeric"));
        return;
    }
    beginAttempt(QStringLiteral("connect"), viewStateNotifier);
    m_decodedDisplayCode = decoded;
    const QStringList candidates = m_env.candidates(*decoded, m_env.localAddresses());

    ChannelConnector::Settings settings;
    settings.createDirectSocket = m_env.createDirectSocket;
    settings.createTunnelSocket = m_env.createTunnelSocket;
    // Safe to dereference only because beginAttempt has just set the identifier; keep that call
    // ahead of the settings.
    settings.clientId = *m_participatorId;
    settings.displayCode = displayCode;
    settings.decodedDisplayCode = *decoded;
    settings.candidates = candidates;
    settings.token = password;
    settings.port = m_env.receiverPort;
    settings.fetchTunnelUrl = m_env.fetchTunnelUrl;
    if (!settings.fetchTunnelUrl) {
        // The lookup captures copies of the address and the options instead of this, so an answer
        // that comes late does not depend on the controller's members.
        const QString apiBase = m_env.apiBase;
        const InstanceLookupOptions options = m_env.lookupOptions;
        settings.fetchTunnelUrl = [apiBase, options](qint64 instanceIndex, qint64 groupId,
                                                     std::function<void(const TunnelUrlOutcome &)> done) {
            lookupTunnelInfo(apiBase, instanceIndex, groupId, [done](const TunnelLookupResult &result) {
                // An outcome carries either the URL or the error, with the other one empty.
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
    // Stored before start(), so that an outcome or an abandon arriving during start() already
    // finds the connector.
    m_connector = connector;
    connector->start();
}

void PresentController::beginAttempt(const QString &diagnosticEvent, ViewStateNotifier *viewStateNotifier)
{
    trackDiagnosticEvent(diagnosticEvent);
    // An attempt still in flight is abandoned: never two channels.
    abandonConnector();
    dropDirectClient();
    m_participatorId = m_env.newUuid();
    m_tracker->setCommonProperty(QStringLiteral("participator_id"), *m_participatorId);
    // Null means no change: the notifier of the previous attempt stays in use.
    if (viewStateNotifier)
        m_viewStateNotifier = viewStateNotifier;
}

void PresentController::abandonConnector()
{
    if (!m_connector)
        return;
    m_connector->abandon();
    // Deleted later, not at once, because the call may come from inside one of the connector's own
    // callbacks.
    m_connector->deleteLater();
    m_connector = nullptr;
}

// The order matters: the presentation ends first, so that nothing the end resets can wipe the
// error set after it, and onResult comes last, when the caller can already read that error.
void PresentController::onChannelOpenFailed(ChannelConnectorError error, const std::function<void(bool)> &onResult)
{
    appLogger().warning(QStringLiteral("Failed to open channel ChannelConnectorError.") +
                        channelConnectorErrorName(error));
    presentEnd(false);
    setConnectError(channelConnectErrorOf(error));
    if (onResult)
        onResult(false);
}

// Every failure is tracked as connect_fail, and some add a menu event. For example, the
// connector's authenticationError arrives here as invalidOtp and gives connect_fail and
// invalid_password, while networkError gives connect_fail alone.
void PresentController::setConnectError(ChannelConnectError error)
{
    trackEvent(QStringLiteral("connect_fail"), EventCategory::session, {}, channelConnectErrorName(error));
    if (error == ChannelConnectError::invalidOtp)
        trackEvent(QStringLiteral("invalid_password"), EventCategory::menu);
    if (error == ChannelConnectError::instanceNotFound || error == ChannelConnectError::invalidDisplayCode)
        trackEvent(QStringLiteral("invalid_display_code"), EventCategory::menu);
    // Stored before the two signals, so a slot that reads the error back gets the new one.
    m_connectError = error;
    Q_EMIT changed();
    Q_EMIT connectFailed(channelConnectErrorName(error));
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
    // Set ahead of the event below, so that connect_successfully is tracked with this channel's
    // connectivity.
    m_tracker->setCommonProperty(QStringLiteral("connectivity"),
                                 isDirect ? QStringLiteral("intranet") : QStringLiteral("internet"));
    trackEvent(QStringLiteral("connect_successfully"), EventCategory::session, {},
               isDirect ? QStringLiteral("direct") : QStringLiteral("tunnel"));
    if (m_channel && m_channel != client) {
        appLogger().warning(QStringLiteral("A new channel replaces the open one"));
        dispose(m_channel);
    }
    m_channel = client;
    client->setParent(this);
    // The guard turns null once the client is deleted. Testing it before the comparison matters,
    // since a deleted client and a cleared m_channel would otherwise compare equal as two nulls.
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
        // Once the RTC sender was connected, a lost channel arms no deadline here; the state stays
        // reconnecting until the channel connects or closes.
        if (!m_env.rtcSender->wasConnected())
            startChannelReconnectTimer();
        break;
    case ChannelState::connected:
        // Only a reconnect is reported as success; a connected state that follows no connecting
        // one leaves the reconnect state as it was.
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

// With the default deadline of 10000 ms, a second connecting state 6 s after the first moves the
// timeout to 16 s after the first.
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
    // Announced before presentEnd, so that observers see the failure before the end changes any
    // state.
    setReconnectState(ChannelReconnectState::fail);
    presentEnd();
}

void PresentController::onChannelClosed(const std::optional<CloseReason> &reason)
{
    // A missing reason or a reason without text gives empty details, which cannot match the test
    // below.
    const QString details = reason && reason->text ? QString::fromStdString(*reason->text) : QString();
    trackDiagnosticEvent(QStringLiteral("channel_closed"),
                         {{QStringLiteral("target"), closeCodeText(reason)}, {QStringLiteral("details"), details}});
    // A failed RTC connection is recognised by this text within the close reason, case included,
    // and is reported before presentEnd runs.
    if (details.contains(QStringLiteral("RTC connection failed")))
        reportCastFailure();
    presentEnd();
}

// Also works without an open channel: it then ends an attempt in flight and resets the state all
// the same.
void PresentController::closeChannel()
{
    appLogger().info(QStringLiteral("Closing the channel"));
    abandonConnector();
    dropDirectClient();
    stopChannelReconnectTimer();
    if (m_channel) {
        ChannelClient *channel = m_channel;
        // Cleared before dispose closes the client, so the listeners' guard drops the closed state
        // that follows; otherwise a deliberate close would run onChannelClosed and presentEnd.
        m_channel = nullptr;
        dispose(channel);
    }
    // Written directly, not through setReconnectState, so that the single changed() below comes
    // after all the fields are reset.
    m_reconnectState = ChannelReconnectState::idle;
    m_participatorId.reset();
    m_tracker->setCommonProperty(QStringLiteral("participator_id"), QString());
    Q_EMIT changed();
}

// ---- messages ----

} // namespace quorvel
