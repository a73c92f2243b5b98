/*
 * Carries signalling text over a QWebSocket whose signals are wired up before it is opened. Two
 * flags decide whether a socket signal is still news: one is set by the first failure, the other
 * by close(). Text to send goes out only while the socket is connected.
 */
#include "media/remote_screen/websocket_sfu_signal.h"

#include "base/logging.h"

#include <QWebSocket>

namespace quorvel {

WebSocketSfuSignal::WebSocketSfuSignal(QUrl url, QObject *parent) : SfuSignal(parent), m_url(std::move(url)) {}

WebSocketSfuSignal::~WebSocketSfuSignal() { close(); }

void WebSocketSfuSignal::connect()
{
    const QString scheme = m_url.scheme().toLower();
    if (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")) {
        m_failed = true;
        fail(QStringLiteral("the signalling address is not ws or wss"));
        return;
    }
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket->setMaxAllowedIncomingMessageSize(kMaxTextBytes);
    m_socket->setMaxAllowedIncomingFrameSize(kMaxTextBytes);
    QObject::connect(m_socket, &QWebSocket::connected, this, [this] {
        // The address is logged without user info and query, which can carry credentials.
        appLogger().info(QStringLiteral("SFU signal: connected to ") + m_url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        if (onready)
            onready();
    });
    QObject::connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) { onMessage(text); });
    QObject::connect(m_socket, &QWebSocket::disconnected, this, [this] {
        if (m_closing || m_failed)
            return;
        // Set before fail(), because an error is commonly followed by a disconnected signal and
        // one failure must give one report.
        m_failed = true;
        fail(QStringLiteral("the signal's socket closed"));
    });
    QObject::connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                     [this](QAbstractSocket::SocketError) {
                         if (m_closing || m_failed)
                             return;
                         m_failed = true;
                         fail(QStringLiteral("the signal's socket failed: ") + (m_socket ? m_socket->errorString() : QString()));
                     });
    m_socket->open(m_url);
}

void WebSocketSfuSignal::close()
{
    SfuSignal::close();
    if (!m_socket)
        return;
    m_closing = true;
    QWebSocket *socket = m_socket;
    // Cleared first, so a second close(), such as the destructor's, stops at the null check above.
    m_socket = nullptr;
    // Cuts the handlers off before closing, so a deliberate close is not reported as a failure.
    socket->disconnect(this);
    socket->close();
    // Deletion waits for the event loop, as close() may be running inside one of this socket's own
    // signals.
    socket->deleteLater();
}

void WebSocketSfuSignal::transmit(const QString &text)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendTextMessage(text);
}

} // namespace quorvel
