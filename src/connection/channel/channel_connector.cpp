#include "connection/channel/channel_connector.h"

#include "base/logging.h"

#include <QTimer>

namespace quorvel {

namespace {

// A closed loser is deleted a little later, so that its "channel-closed"
// reaches the receiver and no callback of its own is on the stack.
constexpr int disposeDelayMs = 2000;

} // namespace

QString channelConnectorErrorName(ChannelConnectorError error)
{
    switch (error) {
    case ChannelConnectorError::instanceNotFound:
        return QStringLiteral("instanceNotFound");
    case ChannelConnectorError::instanceOffline:
        return QStringLiteral("instanceOffline");
    case ChannelConnectorError::authenticationError:
        return QStringLiteral("authenticationError");
    case ChannelConnectorError::authenticationRequired:
        return QStringLiteral("authenticationRequired");
    case ChannelConnectorError::networkError:
        return QStringLiteral("networkError");
    case ChannelConnectorError::invalidDisplayCode:
        return QStringLiteral("invalidDisplayCode");
    case ChannelConnectorError::rateLimitExceeded:
        return QStringLiteral("rateLimitExceeded");
    case ChannelConnectorError::unknownError:
        return QStringLiteral("unknownError");
    }
    return {};
}

ChannelConnectorError connectorErrorOfCloseCode(std::optional<ChannelCloseCode> code)
{
    if (!code)
        return ChannelConnectorError::unknownError;
    switch (*code) {
    case ChannelCloseCode::instanceNotFound:
        return ChannelConnectorError::instanceNotFound;
    case ChannelCloseCode::authenticationError:
        return ChannelConnectorError::authenticationError;
    case ChannelCloseCode::invalidDisplayCode:
        return ChannelConnectorError::invalidDisplayCode;
    case ChannelCloseCode::networkError:
        return ChannelConnectorError::networkError;
    case ChannelCloseCode::authenticationRequired:
        return ChannelConnectorError::authenticationRequired;
    case ChannelCloseCode::rateLimitExceeded:
        return ChannelConnectorError::rateLimitExceeded;
    case ChannelCloseCode::close:
    case ChannelCloseCode::remoteClose:
    case ChannelCloseCode::heartbeatTimeout:
    case ChannelCloseCode::remoteUnknown:
        break;
    }
    return ChannelConnectorError::unknownError;
}

ChannelConnectorError connectorErrorOfTunnel(std::optional<FetchChannelTunnelUrlError> lookupError,
                                             std::optional<ChannelCloseCode> code)
{
    if (lookupError) {
        switch (*lookupError) {
        case FetchChannelTunnelUrlError::instanceNotFound:
            return ChannelConnectorError::instanceNotFound;
        case FetchChannelTunnelUrlError::instanceOffline:
            return ChannelConnectorError::instanceOffline;
        case FetchChannelTunnelUrlError::networkError:
            return ChannelConnectorError::networkError;
        case FetchChannelTunnelUrlError::unknownError:
            return ChannelConnectorError::unknownError;
        }
    }
    return connectorErrorOfCloseCode(code);
}

ChannelConnector::ChannelConnector(Settings settings, OnConnected onConnected, OnError onError,
                                   QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_onConnected(std::move(onConnected)),
      m_onError(std::move(onError))
{
}

ChannelConnector::~ChannelConnector()
{
    cancelSubscriptions();
    // Clients still racing are children and go with the connector; close
    // them first so that the receivers hear of it.
    for (auto &[address, client] : m_directClients) {
        if (client && client->parent() == this)
            client->close();
    }
    if (m_tunnelClient && m_tunnelClient->parent() == this)
        m_tunnelClient->close();
}

void ChannelConnector::start()
{
    if (!m_settings.candidates.isEmpty()) {
        m_hasDirect = true;
        for (const QString &address : m_settings.candidates)
            connectDirect(address);
    }
    if (const auto instanceIndex = m_settings.decodedDisplayCode.instanceIndex) {
        m_hasTunnel = true;
        QPointer<ChannelConnector> self(this);
        auto done = [self](const TunnelUrlOutcome &outcome) {
            if (!self || self->m_abandoned)
                return;
            if (outcome.url) {
                if (self->m_done || self->m_failed)
                    return; // too late: a winner exists, nothing to open
                self->connectTunnelUrl(*outcome.url);
                return;
            }
            self->m_tunnelSettled = true;
            self->m_tunnelFetchError = outcome.error.value_or(FetchChannelTunnelUrlError::unknownError);
            self->reportFailure();
        };
        if (m_settings.fetchTunnelUrl)
            m_settings.fetchTunnelUrl(*instanceIndex, m_settings.decodedDisplayCode.groupId, done);
        else
            done(TunnelUrlOutcome{std::nullopt, FetchChannelTunnelUrlError::unknownError});
    }
}

void ChannelConnector::abandon()
{
    if (m_abandoned)
        return;
    m_abandoned = true;
    cancelSubscriptions();
    if (m_done)
        return; // the winner belongs to the owner now
    for (auto &[address, client] : m_directClients)
        dispose(client);
    dispose(m_tunnelClient);
}

void ChannelConnector::connectDirect(const QString &address)
{
    QUrl uri;
    uri.setScheme(QStringLiteral("wss"));
    uri.setHost(address);
    uri.setPort(m_settings.port);
    auto *client = new ChannelClient(m_settings.clientId, uri, m_settings.createDirectSocket, this);
    m_directClients[address] = client;
    client->connect(m_settings.displayCode, m_settings.token);
    m_directSubscriptions[address] = client->states().listen(
        [this, address](const ChannelState &state) {
            if (state == ChannelState::connected) {
                onDirectConnected(address);
            } else if (state == ChannelState::closed) {
                m_failedHosts.insert(address);
                reportFailure();
            }
        },
        {}, this);
}

void ChannelConnector::connectTunnelUrl(const QString &url)
{
    auto *client = new ChannelClient(m_settings.clientId, QUrl(url), m_settings.createTunnelSocket, this);
    m_tunnelClient = client;
    client->connectTunnel(m_settings.decodedDisplayCode.instanceIndex.value_or(0),
                          m_settings.decodedDisplayCode.groupId, m_settings.token, m_settings.displayCode);
    m_tunnelSubscription = client->states().listen(
        [this](const ChannelState &state) {
            if (state == ChannelState::connected) {
                onTunnelConnected();
            } else if (state == ChannelState::closed) {
                m_tunnelSettled = true;
                reportFailure();
            }
        },
        {}, this);
}

void ChannelConnector::onDirectConnected(const QString &address)
{
    ChannelClient *client = m_directClients[address];
    if (m_done || m_failed || m_abandoned) {
        dispose(client);
        return;
    }
    dispose(m_tunnelClient);
    for (auto &[other, otherClient] : m_directClients) {
        if (other == address)
            continue;
        if (const auto it = m_directSubscriptions.find(other); it != m_directSubscriptions.end()) {
            if (otherClient)
                otherClient->states().cancel(it->second);
            m_directSubscriptions.erase(it);
        }
        dispose(otherClient);
    }
    finish(client, true);
}

void ChannelConnector::onTunnelConnected()
{
    if (m_done || m_failed || m_abandoned) {
        dispose(m_tunnelClient);
        return;
    }
    for (auto &[address, client] : m_directClients)
        dispose(client);
    finish(m_tunnelClient, false);
}

void ChannelConnector::finish(ChannelClient *client, bool direct)
{
    cancelSubscriptions();
    m_done = true;
    if (!client)
        return;
    client->setParent(nullptr);
    if (m_onConnected)
        m_onConnected(client, direct);
}

void ChannelConnector::cancelSubscriptions()
{
    if (m_tunnelSubscription && m_tunnelClient)
        m_tunnelClient->states().cancel(*m_tunnelSubscription);
    m_tunnelSubscription.reset();
    for (const auto &[address, id] : m_directSubscriptions) {
        const auto it = m_directClients.find(address);
        if (it != m_directClients.end() && it->second)
            it->second->states().cancel(id);
    }
    m_directSubscriptions.clear();
}

void ChannelConnector::dispose(ChannelClient *client)
{
    if (!client || client->parent() != this)
        return; // none, or already handed over
    client->close();
    QTimer::singleShot(disposeDelayMs, client, &QObject::deleteLater);
}

ChannelConnectorError ChannelConnector::directError() const
{
    for (const QString &address : m_settings.candidates) {
        const auto it = m_directClients.find(address);
        if (it == m_directClients.end() || !it->second)
            continue;
        if (const auto &reason = it->second->closeReason(); reason && m_failedHosts.contains(address))
            return connectorErrorOfCloseCode(reason->code);
    }
    return ChannelConnectorError::unknownError;
}

ChannelConnectorError ChannelConnector::tunnelError() const
{
    std::optional<ChannelCloseCode> code;
    if (m_tunnelClient && m_tunnelClient->closeReason())
        code = m_tunnelClient->closeReason()->code;
    return connectorErrorOfTunnel(m_tunnelFetchError, code);
}

void ChannelConnector::reportFailure()
{
    if (m_done || m_failed || m_abandoned)
        return;
    bool allDirectFailed = true;
    for (const QString &address : m_settings.candidates)
        allDirectFailed = allDirectFailed && m_failedHosts.contains(address);

    ChannelConnectorError error = ChannelConnectorError::unknownError;
    if (m_hasDirect && m_hasTunnel) {
        if (!allDirectFailed || !m_tunnelSettled)
            return;
        error = directError();
        if (error == ChannelConnectorError::networkError)
            error = tunnelError();
    } else if (m_hasTunnel) {
        error = tunnelError();
    } else {
        if (!allDirectFailed)
            return;
        error = directError();
    }
    m_failed = true;
    cancelSubscriptions();
    if (m_onError)
        m_onError(error);
}

} // namespace quorvel
