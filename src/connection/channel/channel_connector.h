#pragma once
// Races every candidate address of a display code (wss://<candidate>:5100)
// and, when the code carries an instance index, a channel through the cloud
// tunnel. The first channel to connect wins and is handed to onConnected; the
// others are closed. When everything has failed, onError says why, once.
//
// A winner that connects after the outcome (or after abandon()) is closed at
// once: the owner never sees two live channels. The connector owns its
// clients until it hands the winner over (the winner's parent is cleared).

#include "connection/channel/channel_client.h"
#include "connection/channel/display_code.h"
#include "connection/cloud/instance_lookup.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

enum class ChannelConnectorError {
    instanceNotFound,
    instanceOffline,
    authenticationError,
    authenticationRequired,
    networkError,
    invalidDisplayCode,
    rateLimitExceeded,
    unknownError,
};
QString channelConnectorErrorName(ChannelConnectorError error);

ChannelConnectorError connectorErrorOfCloseCode(std::optional<ChannelCloseCode> code);
ChannelConnectorError connectorErrorOfTunnel(std::optional<FetchChannelTunnelUrlError> lookupError,
                                             std::optional<ChannelCloseCode> code);

// The outcome of a tunnel-URL lookup: the URL, or the failure (with its
// lookup error when it carries one; none reads as unknownError).
struct TunnelUrlOutcome {
    std::optional<QString> url;
    std::optional<FetchChannelTunnelUrlError> error;
};
using FetchTunnelUrl = std::function<void(qint64 instanceIndex, qint64 groupId,
                                          std::function<void(const TunnelUrlOutcome &)> done)>;

class ChannelConnector : public QObject
{
    Q_OBJECT
public:
    struct Settings {
        ChannelClient::SocketFactory createTunnelSocket;
        ChannelClient::SocketFactory createDirectSocket;
        FetchTunnelUrl fetchTunnelUrl;
        QString clientId;
        QString displayCode;
        DecodedDisplayCode decodedDisplayCode;
        QStringList candidates;
        std::optional<QString> token;
        int port = 5100;
    };
    using OnConnected = std::function<void(ChannelClient *client, bool direct)>;
    using OnError = std::function<void(ChannelConnectorError error)>;

    ChannelConnector(Settings settings, OnConnected onConnected, OnError onError,
                     QObject *parent = nullptr);
    ~ChannelConnector() override;

    void start();
    // Closes every client still racing and ignores everything that follows;
    // no callback runs afterwards.
    void abandon();

    bool isDone() const { return m_done; }
    bool isAbandoned() const { return m_abandoned; }
    const std::map<QString, QPointer<ChannelClient>> &directClients() const { return m_directClients; }
    ChannelClient *tunnelClient() const { return m_tunnelClient; }

private:
    void connectDirect(const QString &address);
    void connectTunnelUrl(const QString &url);
    void onDirectConnected(const QString &address);
    void onTunnelConnected();
    void finish(ChannelClient *client, bool direct);
    void reportFailure();
    ChannelConnectorError directError() const;
    ChannelConnectorError tunnelError() const;
    void dispose(ChannelClient *client);
    void cancelSubscriptions();

    Settings m_settings;
    OnConnected m_onConnected;
    OnError m_onError;
    QPointer<ChannelClient> m_tunnelClient;
    std::map<QString, QPointer<ChannelClient>> m_directClients;
    std::optional<int> m_tunnelSubscription;
    std::map<QString, int> m_directSubscriptions;
    bool m_done = false;
    bool m_failed = false;
    bool m_abandoned = false;
    bool m_hasDirect = false;
    bool m_hasTunnel = false;
    bool m_tunnelSettled = false;
    QSet<QString> m_failedHosts;
    std::optional<FetchChannelTunnelUrlError> m_tunnelFetchError;
};

} // namespace quorvel
