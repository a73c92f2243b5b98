#pragma once
// Opens the control channel to a receiver that discovery listed: its address
// is known, so there is no candidate race and no tunnel. One ChannelClient to
// wss://<device ip>:<port> (the device's own port field is not used) reports
// one outcome: onConnected with the client (handed over: its parent is
// cleared), or onError with the connector error of its close code. Later
// state changes of a handed-over client are its new owner's business.
//
// abandon() (or deleting this object) before the outcome closes the client
// and reports nothing, so a new attempt never leaves a second live channel.

#include "connection/channel/channel_client.h"
#include "connection/channel/channel_connector.h"
#include "connection/discovery/receiver_device.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace quorvel {

class DirectChannelClient : public QObject
{
    Q_OBJECT
public:
    using OnConnected = std::function<void(ChannelClient *client)>;
    using OnError = std::function<void(ChannelConnectorError error)>;

    DirectChannelClient(QString participatorId, QString displayCode, std::optional<QString> token,
                        ChannelClient::SocketFactory createSocket, OnConnected onConnected, OnError onError,
                        int port = ReceiverDevice::kPort, QObject *parent = nullptr);
    ~DirectChannelClient() override;

    // False (and nothing started) when the device's address is not a dotted
    // IPv4 literal.
    bool connect(const ReceiverDevice &device);
    void abandon();

    bool isPending() const { return m_client && !m_done; }
    ChannelClient *client() const { return m_client; }

private:
    void finish();

    QString m_participatorId;
    QString m_displayCode;
    std::optional<QString> m_token;
    ChannelClient::SocketFactory m_createSocket;
    OnConnected m_onConnected;
    OnError m_onError;
    int m_port;
    QPointer<ChannelClient> m_client;
    std::optional<int> m_subscription;
    bool m_done = false;
};

} // namespace quorvel
