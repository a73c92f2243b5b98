#pragma once
// The WebSocket transport under one ChannelClient: connects to one signed
// wss URL with retries and exponential back-off, pings, hands decoded JSON
// objects to the client, writes the client's objects as compact text frames
// and reports the end of a connection and the final failure of its connect
// attempts. Every step is logged through the options' logger, the URL always
// without its query and secret values in frames masked.
//
// A closed socket stays closed (no callback runs after close(), apart from a
// log line); the owner deletes it with deleteLater(), never inside one of its
// callbacks.
//
// Each connect attempt has two limits: connectTimeout for the TCP connect
// and handshakeTimeout for the TLS handshake plus the WebSocket upgrade that
// follow it. The request target is always origin-form: a URL with an empty
// path is requested as "/".

#include "base/logging.h"
#include "common/channel_message.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QTimer;
class QWebSocket;

namespace quorvel {

using Millis = std::chrono::milliseconds;

// The bound of the TLS handshake and the upgrade, the same for every kind of
// socket: two round trips and the peer's key work, with room for a loaded
// receiver or a slow tunnel, and still short enough that a stalled attempt
// leaves time for another within the 10 s reconnect deadline.
inline constexpr Millis kHandshakeTimeout{5000};

struct RetryLimits {
    int maxAttempts = 3;
    Millis maxDelay{1000};
};

enum class ConnectErrorType { http, websocket, socket };
QString connectErrorTypeName(ConnectErrorType type);

struct ChannelSocketError {
    ConnectErrorType type = ConnectErrorType::socket;
    QString message;
};

enum class ChannelSocketState { disconnected, connecting, connected, disconnecting, closed };

struct ChannelSocketOptions {
    // Gets the URL without its query and the text of one trace.
    std::function<void(const QString &url, const QString &text)> logger;
    Millis pingInterval{2000};
    // The TCP connect.
    Millis connectTimeout{200};
    // The TLS handshake and the WebSocket upgrade, from the TCP connect on.
    Millis handshakeTimeout{kHandshakeTimeout};
    RetryLimits retryLimits;
    // Accept the receiver's self-signed certificate (for this socket only).
    bool allowBadCertificates = false;
    // Uniform in [0, 1); the back-off jitter. Tests pin it.
    std::function<double()> random;
};

// The wait before attempt k + 1 after attempt k failed:
// 200 ms x 2^min(k, 31) x (1 + 0.25 x (2u - 1)), capped at maxDelay.
Millis retryDelay(int attempt, double u, Millis maxDelay);


// The three factories' options.
enum class ChannelSocketKind { direct, tunnel, quickConnect };
ChannelSocketOptions channelSocketOptions(ChannelSocketKind kind, bool reconnect);

class ChannelSocket : public QObject
{
    Q_OBJECT
public:
    ChannelSocket(const QString &url, ChannelSocketOptions options, QObject *parent = nullptr);
    ~ChannelSocket() override;

    // Makes a socket with the options of one factory (logging through a
    // Logger named "quorvel.channel" at FINE).
    static ChannelSocket *create(ChannelSocketKind kind, const QString &url, bool reconnect,
                                 QObject *parent = nullptr);

    std::function<void()> onConnected;
    std::function<void(const ChannelSocketError &)> onError;
    std::function<void()> onConnecting;
    std::function<void()> onDisconnected;
    // May throw (a frame that breaks the reading rules): the socket logs
    // "Invalid message " and drops the frame.
    std::function<void(const ChannelJson &)> onMessage;

    // Does nothing while connecting or connected; a closed socket is opened
    // again.
    void connect();
    void send(const ChannelJson &message);
    void close();

    ChannelSocketState state() const { return m_state; }
    int generation() const { return m_generation; }
    const QString &url() const { return m_url; }
    const ChannelSocketOptions &options() const { return m_options; }

private:
    void open();
    void attemptConnect(int generation, int attempt);
    void onAttemptConnected(int generation, QWebSocket *ws);
    void onAttemptFailed(int generation, int attempt, QWebSocket *ws, ConnectErrorType type,
                         bool retryable, const QString &message);
    void fail(ConnectErrorType type, const QString &message);
    void reconnect();
    void release();
    void onStreamError(int generation, const QString &error);
    void onStreamEnd(int generation);
    void handleDisconnect(int generation);
    void onData(const QString &frame);
    void dropPendingAttempt();
    void log(const QString &text) const;
    QString sanitize(const QString &text) const;

    QString m_url;
    QString m_logUrl;
    ChannelSocketOptions m_options;
    int m_generation = 0;
    ChannelSocketState m_state = ChannelSocketState::disconnected;
    bool m_disconnectReported = false;
    QPointer<QWebSocket> m_webSocket;
    QPointer<QWebSocket> m_pending; // the connection of the running attempt
    QTimer *m_connectTimer = nullptr; // the running attempt's TCP, then handshake limit
    bool m_handshaking = false;       // the running attempt's TCP connect is done
    QTimer *m_retryTimer = nullptr;
    QTimer *m_pingTimer = nullptr;
};

} // namespace quorvel
