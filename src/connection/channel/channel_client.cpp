#include "connection/channel/channel_client.h"

#include "base/logging.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

namespace quorvel {

QString channelStateName(ChannelState state)
{
    switch (state) {
    case ChannelState::initialized:
        return QStringLiteral("initialized");
    case ChannelState::connecting:
        return QStringLiteral("connecting");
    case ChannelState::connected:
        return QStringLiteral("connected");
    case ChannelState::closed:
        return QStringLiteral("closed");
    }
    return {};
}

ChannelClient::ChannelClient(QString clientId, QUrl baseUri, SocketFactory socketFactory,
                             QObject *parent)
    : ControlChannel(parent), m_clientId(std::move(clientId)), m_baseUri(std::move(baseUri)),
      m_socketFactory(std::move(socketFactory))
{
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    m_clock = [elapsed] { return elapsed->elapsed(); };
    m_wallTime = [] { return WallClock::now(); };
    m_lastReceived = m_clock();

    m_sequencer.deliver = [this](const ChannelMessagePtr &message) { m_messages.add(message); };
    m_sequencer.resend = [this](const ChannelMessagePtr &message) {
        if (m_socket)
            m_socket->send(message->toJson());
    };
    m_sequencer.overflow = [this](const char *which) {
        appLogger().warning(QStringLiteral("Control channel: %1 buffer full, closing").arg(QLatin1String(which)));
        // Deferred: the overflow is noticed inside the sequencer.
        QTimer::singleShot(0, this, [this] {
            if (!m_states.isClosed())
                closeWithReason(CloseReason{ChannelCloseCode::networkError,
                                            std::string("message buffer overflow")});
        });
    };

    m_watchdog = new QTimer(this);
    QObject::connect(m_watchdog, &QTimer::timeout, this, &ChannelClient::onWatchdogTick);
}

ChannelClient::~ChannelClient()
{
    if (m_socket) {
        m_socket->close();
        m_socket->deleteLater();
    }
}

void ChannelClient::setMonotonicClock(MonotonicClock clock)
{
    m_clock = std::move(clock);
    m_lastReceived = m_clock();
}

void ChannelClient::connect(const QString &displayCode, const std::optional<QString> &token)
{
    connectWithParams(displayCode, token, {});
}

void ChannelClient::connectWithParams(const QString &displayCode,
                                      const std::optional<QString> &token,
                                      const QueryParams &extra)
{
    if (m_state == ChannelState::closed)
        return;
    QueryParams query{{QStringLiteral("clientId"), m_clientId},
                      {QStringLiteral("displayCode"), displayCode},
                      {QStringLiteral("token"), token.value_or(QString())}};
    for (const auto &entry : extra.entries())
        query.set(entry.first, entry.second);
    const QUrlQuery baseQuery(m_baseUri);
    for (const auto &item : baseQuery.queryItems(QUrl::FullyDecoded))
        query.set(item.first, item.second);
    m_query = query;
    openSocket(false);
}

void ChannelClient::connectTunnel(qint64 instanceIndex, qint64 groupId,
                                  const std::optional<QString> &token, const QString &displayCode)
{
    connectWithParams(displayCode, token,
                      QueryParams{{QStringLiteral("role"), QStringLiteral("client")},
                                  {QStringLiteral("instanceIndex"), QString::number(instanceIndex)},
                                  {QStringLiteral("groupId"), QString::number(groupId)}});
}

void ChannelClient::openSocket(bool reconnect)
{
    const int defaultPort = m_baseUri.scheme() == QLatin1String("ws") ? 80 : 443;
    const QString origin = m_baseUri.scheme() + QStringLiteral("://") +
                           m_baseUri.host(QUrl::FullyEncoded) + QLatin1Char(':') +
                           QString::number(m_baseUri.port(defaultPort));
    // A direct address has an empty path: the signature is keyed with it while
    // the URL carries "/" as its request target.
    const SignedRequest signedUrl = signRequest(origin, m_baseUri.path(QUrl::FullyEncoded), m_query,
                                                SignatureLocation::queryString, m_wallTime());

    if (m_socket) {
        m_socket->close();
        m_socket->deleteLater();
    }
    ChannelSocket *socket = m_socketFactory(signedUrl.uriText, reconnect);
    m_socket = socket;
    socket->onConnected = [this] { onSocketConnected(); };
    socket->onConnecting = [this] { setState(ChannelState::connecting); };
    socket->onError = [this](const ChannelSocketError &error) { onSocketError(error); };
    socket->onDisconnected = [this] { onSocketDisconnected(); };
    socket->onMessage = [this](const ChannelJson &object) { onSocketMessage(object); };
    socket->connect();
}

void ChannelClient::writeDirect(const ChannelMessage &message)
{
    if (m_socket)
        m_socket->send(message.toJson());
}

void ChannelClient::onSocketConnected()
{
    if (!m_socket)
        return;
    writeDirect(ClientConnectedMessage(m_sequencer.incoming.nextSeq));
    startHeartbeatWatchdog();
}

void ChannelClient::startHeartbeatWatchdog()
{
    m_watchdog->stop();
    m_lastReceived = m_clock();
    m_watchdog->start(m_watchdogPeriod);
}

void ChannelClient::stopHeartbeatWatchdog() { m_watchdog->stop(); }

void ChannelClient::onWatchdogTick()
{
    const qint64 elapsed = m_clock() - m_lastReceived;
    if (elapsed > m_heartbeatDeadline.count()) {
        m_watchdog->stop();
        closeWithReason(CloseReason{ChannelCloseCode::heartbeatTimeout, std::nullopt});
    }
}

void ChannelClient::onSocketMessage(const ChannelJson &object)
{
    if (m_state == ChannelState::closed)
        return;
    m_lastReceived = m_clock();
    std::shared_ptr<const ChannelMessage> message = parseChannelMessage(object); // may throw
    if (!message)
        return;
    if (answeredAsNewClient(*message)) {
        appLogger().warning(QStringLiteral("The receiver answered the reconnect as a new client: "
                                           "the session cannot be resumed"));
        m_sessionNotResumed = true;
        closeWithReason(CloseReason{ChannelCloseCode::networkError, std::string("session not resumed")});
        return;
    }
    if (const auto ack = message->ack(); ack && message->carriesAck())
        m_peerAck = std::max(m_peerAck, *ack);
    handleControlMessage(*message);
    if (m_state == ChannelState::closed)
        return;
    m_sequencer.receive(message);
}

bool ChannelClient::answeredAsNewClient(const ChannelMessage &message) const
{
    // A receiver that kept the session never acknowledges less than it did.
    // (A repeated "display-status" tells nothing: the receiver resends what
    // it sent before the client's first acknowledgement reached it.)
    return m_connectedBefore && message.type() == ChannelMessageType::channelConnected && message.ack() &&
           *message.ack() < m_peerAck;
}

void ChannelClient::handleControlMessage(const ChannelMessage &message)
{
    if (const auto *connected = message.as<ChannelConnectedMessage>()) {
        if (connected->reconnectionToken)
            m_query.set(QStringLiteral("token"), QString::fromStdString(*connected->reconnectionToken));
        m_connectedBefore = true;
        setState(ChannelState::connected);
        // "channel-connected" without heartbeat values: the defaults.
        ChannelTiming timing;
        if (connected->heartbeatInterval)
            timing.heartbeatInterval = Millis(*connected->heartbeatInterval);
        if (connected->heartbeatTimeout)
            timing.heartbeatTimeout = Millis(*connected->heartbeatTimeout);
        m_heartbeatDeadline = timing.deadline();
    } else if (message.as<HeartbeatMessage>()) {
        writeDirect(HeartbeatMessage(m_sequencer.incoming.nextSeq));
    } else if (const auto *closedMessage = message.as<ChannelClosedMessage>()) {
        if (m_state != ChannelState::closed)
            closeWithReason(CloseReason::fromMessageReason(closedMessage->reason));
    }
}

std::optional<int64_t> ChannelClient::send(const ChannelMessage &message)
{
    if (m_state == ChannelState::closed)
        return std::nullopt;
    const ChannelMessagePtr stamped = m_sequencer.stamp(message);
    if (m_socket)
        m_socket->send(stamped->toJson());
    return stamped->seq;
}

void ChannelClient::setState(ChannelState state)
{
    if (m_state == ChannelState::closed || m_state == state)
        return;
    m_state = state;
    m_states.add(state);
    Q_EMIT stateChanged(state);
}

void ChannelClient::closeSocket()
{
    if (m_socket) {
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    stopHeartbeatWatchdog();
}

void ChannelClient::closeWithReason(const CloseReason &reason)
{
    closeSocket();
    m_closeReason = reason;
    setState(ChannelState::closed);
    stopHeartbeatWatchdog();
    const bool alreadyEnded = m_states.isClosed();
    m_states.close();
    m_messages.close();
    if (!alreadyEnded)
        Q_EMIT closed();
}

void ChannelClient::onSocketDisconnected()
{
    closeSocket();
    if (m_state != ChannelState::closed)
        openSocket(true);
}

void ChannelClient::onSocketError(const ChannelSocketError &error)
{
    if (m_state == ChannelState::closed)
        return;
    const ChannelCloseCode code = error.type == ConnectErrorType::http
                                      ? ChannelCloseCode::instanceNotFound
                                      : ChannelCloseCode::networkError;
    closeWithReason(CloseReason{code, error.message.toStdString()});
}

void ChannelClient::close(std::optional<CloseReason> reason)
{
    if (m_state == ChannelState::closed)
        return;
    const CloseReason why = reason.value_or(CloseReason{});
    const ChannelState before = m_state;
    m_closeReason = why;
    m_state = ChannelState::closed;
    if (before == ChannelState::connected && m_socket &&
        m_socket->state() == ChannelSocketState::connected) {
        // The receiver ends the connection; the watchdog keeps running and
        // ends it after the deadline if the receiver does not.
        writeDirect(ChannelClosedMessage(why.toMessageReason()));
    } else {
        closeSocket();
    }
}

} // namespace quorvel
