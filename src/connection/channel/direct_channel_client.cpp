/*
 * Opens a single channel to a device with a known address and turns the client's state changes
 * into one callback. connect() starts the client and listens to its states; the first connected or
 * closed state ends the listening and picks the callback. finish() sets m_done for good, so an
 * object serves one attempt, and abandon() uses it to end that attempt silently.
 */
#include "connection/channel/direct_channel_client.h"

#include "base/logging.h"

#include <QTimer>

namespace quorvel {

namespace {

// A closed client is deleted a little later, so that its "channel-closed"
// reaches the receiver and none of its callbacks is on the stack.
constexpr int disposeDelayMs = 2000;

} // namespace

DirectChannelClient::DirectChannelClient(QString participatorId, QString displayCode, std::optional<QString> token,
                                         ChannelClient::SocketFactory createSocket, OnConnected onConnected,
                                         OnError onError, int port, QObject *parent)
    : QObject(parent), m_participatorId(std::move(participatorId)), m_displayCode(std::move(displayCode)),
      m_token(std::move(token)), m_createSocket(std::move(createSocket)), m_onConnected(std::move(onConnected)),
      m_onError(std::move(onError)), m_port(port)
{
}

DirectChannelClient::~DirectChannelClient() { abandon(); }

bool DirectChannelClient::connect(const ReceiverDevice &device)
{
    // An object that was abandoned before its first connect() is refused here too.
    if (m_client || m_done)
        return false;
    if (!isDottedIpv4(device.ip)) {
        appLogger().warning(QStringLiteral("Quick connect refused: the device address is not an IPv4 address"));
        return false;
    }
    QUrl uri;
    uri.setScheme(QStringLiteral("wss"));
    uri.setHost(device.ip);
    uri.setPort(m_port);
    auto *client = new ChannelClient(m_participatorId, uri, m_createSocket, this);
    m_client = client;
    client->connect(m_displayCode, m_token);
    m_subscription = client->states().listen(
        [this](const ChannelState &state) {
            if (m_done || (state != ChannelState::connected && state != ChannelState::closed))
                return;
            ChannelClient *client = m_client;
            // Done before either callback, so that abandon() called from one returns at once and
            // leaves the client alone.
            finish();
            if (state == ChannelState::connected) {
                // Without this, deleting this object would delete the client it has just handed
                // over.
                client->setParent(nullptr);
                if (m_onConnected)
                    m_onConnected(client);
            } else {
                const auto &reason = client->closeReason();
                if (m_onError)
                    m_onError(connectorErrorOfCloseCode(reason ? std::optional(reason->code) : std::nullopt));
            }
        },
        {}, this);
    return true;
}

void DirectChannelClient::finish()
{
    m_done = true;
    if (m_subscription && m_client)
        m_client->states().cancel(*m_subscription);
    m_subscription.reset();
}

void DirectChannelClient::abandon()
{
    if (m_done)
        return;
    // Cancelling the subscription first keeps the closed state caused by close() below from
    // reaching onError.
    finish();
    if (m_client && m_client->parent() == this) {
        ChannelClient *client = m_client;
        client->close();
        // As a child, the client would be deleted together with this object, before the 2000 ms
        // have passed.
        client->setParent(nullptr);
        QTimer::singleShot(disposeDelayMs, client, &QObject::deleteLater);
    }
}

} // namespace quorvel
