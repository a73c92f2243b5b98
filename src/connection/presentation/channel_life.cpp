// The channel's life: connect and quick connect, the winning channel's
// states, the reconnect deadline, the connect error and closing.
#include "connection/presentation/channel_life.h"

#include "base/event_tracking.h"
#include "base/logging.h"
#include "connection/channel/direct_channel_client.h"
#include "connection/presentation/present_controller_detail.h"
#include "connection/presentation/present_controller_environment.h"

#include <QRegularExpression>
#include <QTimer>

namespace quorvel {

using namespace presentation_detail;

namespace {

// Only searches for a character outside 0-9, so "12a4" fails but an empty string passes. Callers
// that must refuse an empty code need a further check, as connect does through the decoding.
bool digitsOnly(const QString &code)
{
    // Static, so the pattern is built on the first call and reused by later ones.
    static const QRegularExpression nonDigit(QStringLiteral("[^0-9]"));
    return !code.contains(nonDigit);
}

void warnNotNumeric() { appLogger().warning(QStringLiteral("Display Code must be entirely numeric")); }

} // namespace

// These texts leave the program twice, as the label of the connect_fail event and as the argument
// of connectFailed, so changing one changes what analytics and signal handlers receive.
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
    // Reached only for a value outside the enumeration. The switch has no default, which lets a
    // compiler warn when a new enumerator is left out.
    return {};
}

// Narrows the connector's errors to those shown to the user. An offline instance reads as
// instanceNotFound and a failed authentication as invalidOtp, which later decides the extra event
// in setConnectError.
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

// The environment and the tracker are kept as references, not copies, so both must outlive this
// object. The hooks are moved in and owned.
ChannelLife::ChannelLife(const PresentControllerEnvironment &env, EventTracker &tracker, Hooks hooks,
                         QObject *parent)
    : QObject(parent), m_env(env), m_tracker(tracker), m_hooks(std::move(hooks))
{
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    m_reconnectTimer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5% early
    QObject::connect(m_reconnectTimer, &QTimer::timeout, this, &ChannelLife::onReconnectTimeout);
}

ChannelLife::~ChannelLife()
{
    // Attempts end before the open channel is closed. The channel was reparented to this object in
    // onOpened, so QObject's destructor deletes it afterwards.
    abandonConnector();
    dropDirectClient();
    if (m_channel)
        m_channel->close();
}

// ---- attempts ----

bool ChannelLife::connect(const QString &displayCode, const QString &password, ViewStateNotifier *views,
                          std::function<void(bool)> onResult)
{
    // An empty code (reachable from an app link) cannot be decoded: refused
    // like any other code that is not all digits.
    const std::optional<DecodedDisplayCode> decoded =
        digitsOnly(displayCode) ? decodeDisplayCode(displayCode) : std::nullopt;
    // Refused before beginAttempt, so a bad code leaves a running attempt, the open channel and
    // the last error as they were. The return value is the only answer: onResult is not called.
    if (!decoded) {
        warnNotNumeric();
        return false;
    }
    // Has to come before the settings are filled, because it creates the participator id that
    // clientId dereferences.
    beginAttempt(QStringLiteral("connect"), views);
    m_decodedDisplayCode = decoded;

    ChannelConnector::Settings settings;
    settings.createDirectSocket = m_env.createDirectSocket;
    settings.createTunnelSocket = m_env.createTunnelSocket;
    settings.clientId = *m_participatorId;
    settings.displayCode = displayCode;
    settings.decodedDisplayCode = *decoded;
    settings.candidates = m_env.candidates(*decoded, m_env.localAddresses());
    settings.token = password;
    settings.port = m_env.receiverPort;
    // A lookup supplied by the environment takes precedence; otherwise the one built by
    // tunnelLookup is used.
    settings.fetchTunnelUrl = m_env.fetchTunnelUrl ? m_env.fetchTunnelUrl : tunnelLookup();

    // In both callbacks the object's own state is updated first and onResult runs last. The caller
    // therefore finds the channel installed after a success, and the presentation ended with the
    // error set after a failure.
    auto *connector = new ChannelConnector(
        std::move(settings),
        [this, displayCode, onResult](ChannelClient *client, bool direct) {
            onOpened(client, displayCode, direct);
            if (onResult)
                onResult(true);
        },
        [this, onResult](ChannelConnectorError error) {
            onOpenFailed(error);
            if (onResult)
                onResult(false);
        },
        this);
    // Stored before start(), so that an outcome reported from inside start() would already find
    // the connector here to abandon.
    m_connector = connector;
    connector->start();
    return true;
}

// The returned function captures copies of the API base and the options rather than this object,
// so it stays usable if it outlives it. The outcome carries either the URL or the error, with the
// other field empty.
FetchTunnelUrl ChannelLife::tunnelLookup() const
{
    return [apiBase = m_env.apiBase, options = m_env.lookupOptions](
               qint64 instanceIndex, qint64 groupId, std::function<void(const TunnelUrlOutcome &)> done) {
        lookupTunnelInfo(apiBase, instanceIndex, groupId, [done](const TunnelLookupResult &result) {
            if (const auto *info = std::get_if<TunnelInfo>(&result))
                done(TunnelUrlOutcome{info->tunnelUrl, std::nullopt});
            else
                done(TunnelUrlOutcome{std::nullopt, tunnelFetchErrorOf(std::get<HttpRequestException>(result))});
        }, options);
    };
}

bool ChannelLife::quickConnect(const std::optional<QString> &password, ViewStateNotifier *views,
                               const ReceiverDevice &device)
{
    // An empty code passes this test, unlike in connect. The decoded code is then stored as
    // whatever decodeDisplayCode gives and is not needed to reach the device.
    if (!digitsOnly(device.displayCode)) {
        warnNotNumeric();
        return false;
    }
    beginAttempt(QStringLiteral("quick_connect"), views);
    m_decodedDisplayCode = decodeDisplayCode(device.displayCode);

    // The direct client takes the password as an optional, so "no password" stays distinct from an
    // empty one. The socket factory of the environment is used when set, otherwise a quickConnect
    // socket is created.
    auto *direct = new DirectChannelClient(
        *m_participatorId, device.displayCode, password,
        [this](const QString &url, bool reconnect) {
            return m_env.createQuickConnectSocket ? m_env.createQuickConnectSocket(url, reconnect)
                                                  : ChannelSocket::create(ChannelSocketKind::quickConnect, url,
                                                                          reconnect);
        },
        [this](ChannelClient *client) {
            // An empty display code: a quick-connected code is not saved.
            onOpened(client, QString(), true);
            // Dropped only after onOpened has reparented the channel to this object, so deleting
            // the direct client cannot delete the channel as its child.
            dropDirectClient();
        },
        [this](ChannelConnectorError error) {
            // The reverse of the success order: the direct client goes first, so
            // isQuickConnecting() is already false when handlers of connectFailed run.
            dropDirectClient();
            onOpenFailed(error);
        },
        m_env.receiverPort, this);
    // Stored before connect(), since a callback made during that call goes through
    // dropDirectClient, which works on this pointer.
    m_directClient = direct;
    if (!direct->connect(device))
        dropDirectClient();
    // Tells readers to look at isQuickConnecting() again, now that the client is in place or
    // already dropped.
    Q_EMIT changed();
    return true;
}

// Ends only a pending quick connect. It sets no error, does not end the presentation and leaves an
// open channel alone.
void ChannelLife::abandonQuickConnect()
{
    if (!isQuickConnecting())
        return;
    appLogger().info(QStringLiteral("Quick connect abandoned"));
    dropDirectClient();
}

bool ChannelLife::isQuickConnecting() const { return m_directClient && m_directClient->isPending(); }

// Ends attempts, not the open channel: that one stays until onOpened replaces it or close() is
// called. A null views pointer keeps the page state used so far.
void ChannelLife::beginAttempt(const QString &diagnosticEvent, ViewStateNotifier *views)
{
    m_tracker.trackDiagnosticEvent(diagnosticEvent);
    // An attempt still in flight is abandoned: never two channels.
    abandonConnector();
    dropDirectClient();
    // A new attempt has no error yet.
    if (m_connectError)
        clearConnectError();
    // Each attempt gets a fresh id. The field and the tracker property are set together here and
    // emptied together in close().
    m_participatorId = m_env.newUuid();
    m_tracker.setCommonProperty(QStringLiteral("participator_id"), *m_participatorId);
    if (views && m_hooks.useViews)
        m_hooks.useViews(views);
}

// May run inside the connector's own failure callback, by way of onOpenFailed, endPresentation and
// close(). That is why the connector is deleted later and not at once.
void ChannelLife::abandonConnector()
{
    if (!m_connector)
        return;
    m_connector->abandon();
    m_connector->deleteLater();
    m_connector = nullptr;
}

void ChannelLife::dropDirectClient()
{
    if (!m_directClient)
        return;
    // The member is cleared before abandon(), so a nested call returns at the top and
    // isQuickConnecting() reads false by the time changed is emitted.
    DirectChannelClient *direct = m_directClient;
    m_directClient = nullptr;
    direct->abandon();
    // Its callbacks may be on the stack.
    direct->deleteLater();
    Q_EMIT changed();
}

// ---- outcomes ----

void ChannelLife::onOpenFailed(ChannelConnectorError error)
{
    appLogger().warning(QStringLiteral("Failed to open channel ChannelConnectorError.") +
                        channelConnectorErrorName(error));
    // The presentation is ended first, because that closes the channel and resets its state. The
    // error is set afterwards, so handlers of connectFailed see a finished teardown with the error
    // in place.
    m_hooks.endPresentation(false);
    setConnectError(channelConnectErrorOf(error));
}

// An offline instance, for example, arrives here as instanceNotFound and gives two events,
// connect_fail labelled "instanceNotFound" and invalid_display_code. A networkError gives
// connect_fail alone.
void ChannelLife::setConnectError(ChannelConnectError error)
{
    m_tracker.trackWithAnalytics(QStringLiteral("connect_fail"), EventCategory::session, {},
               channelConnectErrorName(error));
    if (error == ChannelConnectError::invalidOtp)
        m_tracker.trackWithAnalytics(QStringLiteral("invalid_password"), EventCategory::menu);
    if (error == ChannelConnectError::instanceNotFound || error == ChannelConnectError::invalidDisplayCode)
        m_tracker.trackWithAnalytics(QStringLiteral("invalid_display_code"), EventCategory::menu);
    // Stored before both signals, so their handlers read the new error through connectError().
    m_connectError = error;
    Q_EMIT changed();
    Q_EMIT connectFailed(channelConnectErrorName(error));
}

// Emits changed even when no error was set; beginAttempt tests for one first to avoid the needless
// signal.
void ChannelLife::clearConnectError()
{
    m_connectError.reset();
    Q_EMIT changed();
}

// Common end of both kinds of attempt. It takes ownership of the client, makes it the current
// channel and starts passing its states and messages on.
void ChannelLife::onOpened(ChannelClient *client, const QString &displayCode, bool isDirect)
{
    m_tracker.setCommonProperty(QStringLiteral("connectivity"),
                                isDirect ? QStringLiteral("intranet") : QStringLiteral("internet"));
    m_tracker.trackWithAnalytics(QStringLiteral("connect_successfully"), EventCategory::session, {},
               isDirect ? QStringLiteral("direct") : QStringLiteral("tunnel"));
    if (m_channel && m_channel != client) {
        appLogger().warning(QStringLiteral("A new channel replaces the open one"));
        dispose(m_channel);
    }
    m_channel = client;
    client->setParent(this);
    // Becomes null when the client is deleted. Together with the comparison to m_channel it makes
    // the listeners ignore late events of a channel that was replaced or closed.
    QPointer<ChannelClient> guard(client);
    client->states().listen(
        [this, guard](const ChannelState &state) {
            if (guard && guard == m_channel)
                onState(state);
        },
        {}, this);
    // The display code is captured per channel, so a message is handed on with the code of the
    // channel it came over, whatever attempt has begun since.
    client->messages().listen(
        [this, guard, displayCode](const ChannelMessagePtr &message) {
            if (guard && guard == m_channel && message)
                m_hooks.message(*message, displayCode);
        },
        {}, this);
    Q_EMIT changed();
}

// ---- the open channel ----

std::optional<int64_t> ChannelLife::send(const ChannelMessage &message)
{
    // Without an open channel the message is dropped, not queued, and the caller gets no sequence
    // number.
    return m_channel ? m_channel->send(message) : std::nullopt;
}

void ChannelLife::setReconnectState(ChannelReconnectState state)
{
    m_reconnectState = state;
    Q_EMIT changed();
}

void ChannelLife::onState(ChannelState state)
{
    appLogger().info(QStringLiteral("Channel state: ") + channelStateName(state) + QLatin1Char(' ') +
                     (m_channel && m_channel->closeReason() ? closeCodeText(m_channel->closeReason())
                                                            : QStringLiteral("null")));
    m_tracker.trackDiagnosticEvent(QStringLiteral("channel_state"),
                                   {{QStringLiteral("target"), channelStateName(state)}});
    switch (state) {
    // The listener is attached after the channel has opened, so connecting is treated as the
    // channel coming back, not as a first connect.
    case ChannelState::connecting:
        setReconnectState(ChannelReconnectState::reconnecting);
        // When the peer had been connected, no deadline is armed here and the state stays
        // reconnecting until the channel reports connected or closed.
        if (!m_hooks.peerWasConnected()) {
            appLogger().info(QStringLiteral("Start channel reconnect timer"));
            // Re-arming replaces the armed deadline.
            m_reconnectTimer->start(m_env.reconnectDeadline);
        }
        break;
    case ChannelState::connected:
        // Only a return from reconnecting counts as success; a plain first connected leaves the
        // state idle.
        if (m_reconnectState == ChannelReconnectState::reconnecting)
            setReconnectState(ChannelReconnectState::success);
        stopReconnectTimer();
        break;
    case ChannelState::closed:
        onClosed(m_channel ? m_channel->closeReason() : std::nullopt);
        break;
    case ChannelState::initialized:
        break;
    }
}

// Also reached from the presentation flow through its hook. The early return keeps the log line
// for cases where a deadline was really armed.
void ChannelLife::stopReconnectTimer()
{
    if (!m_reconnectTimer->isActive())
        return;
    appLogger().info(QStringLiteral("Stop channel reconnect timer"));
    m_reconnectTimer->stop();
}

bool ChannelLife::isReconnectTimerArmed() const { return m_reconnectTimer->isActive(); }

void ChannelLife::onReconnectTimeout()
{
    appLogger().info(QStringLiteral("The channel failed to reconnect within the timeout period"));
    m_tracker.trackDiagnosticEvent(QStringLiteral("channel_reconnect_timeout"));
    // The fail state is short-lived: the controller's endPresentation hook leads to close(), which
    // sets it back to idle. Handlers of changed and reconnectFailed are the ones that can read it,
    // so both signals must precede that hook.
    setReconnectState(ChannelReconnectState::fail);
    Q_EMIT reconnectFailed();
    m_hooks.endPresentation(true);
}

void ChannelLife::onClosed(const std::optional<CloseReason> &reason)
{
    // A missing reason or a reason without text gives an empty string, which also makes the cast
    // failure test below false.
    const QString details = reason && reason->text ? QString::fromStdString(*reason->text) : QString();
    m_tracker.trackDiagnosticEvent(QStringLiteral("channel_closed"), {{QStringLiteral("target"), closeCodeText(reason)},
                                                                      {QStringLiteral("details"), details}});
    // Reported before endPresentation, while the presentation it concerns has not been torn down
    // yet.
    if (details.contains(QStringLiteral("RTC connection failed")))
        m_hooks.castFailed();
    // Closed before a reconnect came through (a receiver that answered it as
    // a new client, or refused it): the reconnect failed, and the
    // presentation ends now rather than when its stream is found dead.
    if (m_reconnectState == ChannelReconnectState::reconnecting) {
        appLogger().info(QStringLiteral("The channel closed while reconnecting"));
        setReconnectState(ChannelReconnectState::fail);
        Q_EMIT reconnectFailed();
    }
    m_hooks.endPresentation(true);
}

// Never calls endPresentation, so presentEnd can call it without a loop. It may be called with
// nothing open, and it keeps the connect error and the decoded display code.
void ChannelLife::close()
{
    appLogger().info(QStringLiteral("Closing the channel"));
    abandonConnector();
    dropDirectClient();
    stopReconnectTimer();
    if (m_channel) {
        ChannelClient *channel = m_channel;
        // Cleared before disposal, so a closed state sent while disposing fails the listeners'
        // comparison and does not run onClosed, and with it presentEnd, a second time.
        m_channel = nullptr;
        dispose(channel);
    }
    // Written directly, not through setReconnectState, so the change is covered by the single
    // changed at the end.
    m_reconnectState = ChannelReconnectState::idle;
    m_participatorId.reset();
    m_tracker.setCommonProperty(QStringLiteral("participator_id"), QString());
    Q_EMIT changed();
}

} // namespace quorvel
