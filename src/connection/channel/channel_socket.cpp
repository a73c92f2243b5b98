/*
 * Keeps one control channel running over a chain of WebSocket connections. An open raises the
 * generation number and runs attempts in turn: the retry timer starts the next one after a
 * failure, and success moves the socket from m_pending to m_webSocket, where frames flow to
 * onMessage and from send(). A lost connection or a final failure is reported and then leads
 * through reconnect() to a new open, unless the socket is closed. Handlers capture the generation
 * or socket they belong to and compare it with the current one, so late events from an earlier
 * connection change nothing.
 */
#include "connection/channel/channel_socket.h"

#include "base/json_depth.h"
#include "base/masking.h"

#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslError>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

constexpr qint64 maxIncomingFrameBytes = 1024 * 1024;

const QString closedMessage = QStringLiteral(
    "Connection was aborted because the WebSocketClientConnection is already closed.");

// Certificate errors that a receiver's self-signed certificate raises. A
// socket that accepts bad certificates ignores these for the certificate its
// peer presented, and nothing else.
bool isSelfSignedKind(QSslError::SslError error)
{
    switch (error) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::HostNameMismatch:
    case QSslError::CertificateNotYetValid:
    case QSslError::CertificateExpired:
        return true;
    default:
        return false;
    }
}

struct Classified {
    ConnectErrorType type;
    bool retryable;
};

// The text is tested before the code because ConnectionRefusedError alone would give the type
// socket. Only the three TLS codes make a failure final; a code not listed here counts as a
// websocket error and is retried.
Classified classify(QAbstractSocket::SocketError error, const QString &text)
{
    // Qt reports an upgrade answered with anything but 101 as a refused
    // connection whose text names the HTTP status.
    if (text.contains(QLatin1String("http status code"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("processHandshake")))
        return {ConnectErrorType::http, true};
    switch (error) {
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        // A failed certificate check is final: retrying cannot change it.
        return {ConnectErrorType::socket, false};
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::SocketResourceError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
        return {ConnectErrorType::socket, true};
    default:
        return {ConnectErrorType::websocket, true};
    }
}

} // namespace

QString connectErrorTypeName(ConnectErrorType type)
{
    switch (type) {
    case ConnectErrorType::http:
        return QStringLiteral("http");
    case ConnectErrorType::websocket:
        return QStringLiteral("websocket");
    case ConnectErrorType::socket:
        return QStringLiteral("socket");
    }
    return {};
}

// The factor u spreads the wait by up to a quarter either way. After attempt 1 the base is 400 ms,
// so u = 0 gives 300 ms and u = 0.5 gives 400 ms. After attempt 3 with u = 0.5 the 1600 ms are cut
// to a maxDelay of 1000 ms.
Millis retryDelay(int attempt, double u, Millis maxDelay)
{
    // Limiting the exponent keeps the power small even at attempt 36000. The cap is applied while
    // the value is still a double, so the cast to qint64 gets a number no larger than maxDelay.
    const double exponent = std::min(attempt, 31);
    const double ms = 200.0 * std::pow(2.0, exponent) * (1.0 + 0.25 * (2.0 * u - 1.0));
    const double capped = std::min(ms, static_cast<double>(maxDelay.count()));
    return Millis(static_cast<qint64>(capped));
}

ChannelSocketOptions channelSocketOptions(ChannelSocketKind kind, bool reconnect)
{
    ChannelSocketOptions options;
    options.pingInterval = Millis(2000);
    // The limit counts attempts within one open, not opens. With waits of at most 1 s, 36000
    // attempts can spend up to ten hours waiting before onError is called, while 3 attempts give
    // up after two waits.
    options.retryLimits = RetryLimits{reconnect ? 36000 : 3, Millis(1000)};
    QString prefix;
    switch (kind) {
    case ChannelSocketKind::direct:
        prefix = QStringLiteral("direct connection: ");
        options.connectTimeout = Millis(200);
        options.allowBadCertificates = true;
        break;
    case ChannelSocketKind::tunnel:
        prefix = QStringLiteral("tunnel connection: ");
        options.connectTimeout = Millis(500);
        options.allowBadCertificates = false;
        break;
    case ChannelSocketKind::quickConnect:
        prefix = QStringLiteral("_directClient logger ");
        options.connectTimeout = Millis(1000);
        options.allowBadCertificates = true;
        break;
    }
    options.logger = [prefix](const QString &url, const QString &text) {
        static const Logger logger(QStringLiteral("quorvel.channel"));
        logger.fine(prefix + url + QLatin1Char(' ') + text + QLatin1Char('}'));
    };
    return options;
}

ChannelSocket::ChannelSocket(const QString &url, ChannelSocketOptions options, QObject *parent)
    : QObject(parent), m_url(url), m_logUrl(urlWithoutQuery(url)), m_options(std::move(options))
{
    // channelSocketOptions() leaves random unset, so sockets from create() get their jitter here.
    // onAttemptFailed() calls it without a check and relies on this default.
    if (!m_options.random)
        m_options.random = [] { return QRandomGenerator::global()->generateDouble(); };
    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    // Unlike the two timers above, this one is not single-shot: it repeats until release() stops
    // it.
    m_pingTimer = new QTimer(this);
}

ChannelSocket::~ChannelSocket()
{
    m_state = ChannelSocketState::closed;
    release();
}

ChannelSocket *ChannelSocket::create(ChannelSocketKind kind, const QString &url, bool reconnect,
                                     QObject *parent)
{
    return new ChannelSocket(url, channelSocketOptions(kind, reconnect), parent);
}

void ChannelSocket::log(const QString &text) const
{
    if (m_options.logger)
        m_options.logger(m_logUrl, text);
}

QString ChannelSocket::sanitize(const QString &text) const
{
    QString out = text;
    out.replace(m_url, m_logUrl);
    const qsizetype q = m_url.indexOf(QLatin1Char('?'));
    if (q >= 0)
        out.replace(m_url.mid(q), QString());
    return out;
}

void ChannelSocket::connect()
{
    if (m_state == ChannelSocketState::connecting || m_state == ChannelSocketState::connected)
        return;
    // open() refuses a closed socket, so the state has to change first. This is the one way out of
    // closed.
    if (m_state == ChannelSocketState::closed)
        m_state = ChannelSocketState::disconnected;
    open();
}

void ChannelSocket::open()
{
    if (m_state == ChannelSocketState::closed || m_state == ChannelSocketState::connecting)
        return;
    // Raising the number makes the handlers of earlier opens stale. The flag below is cleared with
    // it, so each generation can report one disconnect.
    const int n = ++m_generation;
    m_state = ChannelSocketState::connecting;
    m_disconnectReported = false;
    log(QStringLiteral("connect"));
    log(QStringLiteral("GEN %1 connecting").arg(n));
    if (onConnecting)
        onConnecting();
    // onConnecting may have called close(), or close() and then connect(). In the second case a
    // nested open() already runs its own attempt under a higher generation, and going on here
    // would drop that attempt.
    if (m_state != ChannelSocketState::connecting || m_generation != n)
        return;
    attemptConnect(n, 1);
}

void ChannelSocket::attemptConnect(int n, int attempt)
{
    if (m_state == ChannelSocketState::closed) {
        // The open ends quietly.
        log(QStringLiteral("ConnectionClosedException: ") + closedMessage);
        return;
    }
    QUrl url(m_url, QUrl::StrictMode);
    if (url.scheme() != QLatin1String("wss")) {
        onAttemptFailed(n, attempt, nullptr, ConnectErrorType::socket, false,
                        QStringLiteral("Refusing a control channel that is not wss: ") + m_logUrl);
        return;
    }
    // The WebSocket client writes the path and query as the request target:
    // without a path, "?query" would go out, which no HTTP server accepts.
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));

    dropPendingAttempt();
    auto *ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_pending = ws;
    // Both limits get the same 1 MiB, so a message split into many small frames is bounded as well
    // as one large frame.
    ws->setMaxAllowedIncomingMessageSize(maxIncomingFrameBytes);
    ws->setMaxAllowedIncomingFrameSize(maxIncomingFrameBytes);

    QObject::connect(ws, &QWebSocket::sslErrors, ws, [this, ws](const QList<QSslError> &errors) {
        // Only the self-signed kinds, only for the certificate this peer
        // presented, only on this socket; anything else fails the handshake.
        if (!m_options.allowBadCertificates)
            return;
        // One error of another kind rejects the whole list. With a self-signed and a revoked
        // certificate error together, the second returns before ignoreSslErrors(), so the first is
        // not ignored either.
        for (const QSslError &error : errors) {
            if (!isSelfSignedKind(error.error()))
                return;
        }
        ws->ignoreSslErrors(errors);
    });
    QObject::connect(ws, &QWebSocket::connected, this, [this, n, ws] { onAttemptConnected(n, ws); });
    QObject::connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, n, attempt, ws](QAbstractSocket::SocketError error) {
        const QString text = sanitize(ws->errorString());
        const Classified kind = classify(error, text);
        onAttemptFailed(n, attempt, ws, kind.type, kind.retryable, text);
    });

    m_handshaking = false;
    // The timer is shared by all attempts, and its old handler has captured an earlier socket.
    // Without this, every attempt would add one more handler to the same timeout.
    m_connectTimer->disconnect();
    QObject::connect(m_connectTimer, &QTimer::timeout, this, [this, n, attempt, ws] {
        if (m_pending != ws)
            return;
        const QString what = m_handshaking ? QStringLiteral("TLS handshake and upgrade timed out after %1 ms: %2")
                                           : QStringLiteral("Connection timed out after %1 ms: %2");
        onAttemptFailed(n, attempt, ws, ConnectErrorType::socket, true,
                        what.arg(m_connectTimer->interval()).arg(m_logUrl));
    });
    // The limit starts before open(), because open() can fail while it is still running, and the
    // failure path must then find a timer it can stop.
    m_connectTimer->start(m_options.connectTimeout);
    ws->open(QNetworkRequest(url));
    // A failure inside open() has already cleared m_pending, or replaced it if the failure led
    // straight to a new open. The pointer can still be compared, since the old socket is deleted
    // only later.
    if (m_pending != ws)
        return; // refused at once

    // QWebSocket makes its TCP (TLS) socket as a child in open(); that
    // socket's connected signal ends the TCP connect and starts the
    // handshake's limit.
    auto *transport = ws->findChild<QAbstractSocket *>(QString(), Qt::FindDirectChildrenOnly);
    // Starting the timer again replaces the shorter limit set above. A direct socket then has 200
    // + 5000 = 5200 ms for the whole open.
    if (!transport) {
        // Without a view of the TCP connect, both limits bound the whole open.
        m_connectTimer->start(m_options.connectTimeout + m_options.handshakeTimeout);
        return;
    }
    // Restarting gives the handshake its full time, however long the TCP connect took. The flag
    // only selects the wording of the timeout message.
    QObject::connect(transport, &QAbstractSocket::connected, this, [this, ws] {
        if (m_pending != ws)
            return;
        m_handshaking = true;
        m_connectTimer->start(m_options.handshakeTimeout);
    });
}

void ChannelSocket::dropPendingAttempt()
{
    m_connectTimer->stop();
    if (QWebSocket *ws = m_pending) {
        // The pointer is cleared and the handlers are removed before abort(), so signals raised by
        // the abort cannot be taken for a new failure. Deletion is deferred because this can run
        // inside one of the socket's own signals.
        m_pending = nullptr;
        ws->disconnect(this);
        // The sslErrors handler has the socket itself as its context, so the line above does not
        // remove it.
        ws->disconnect(ws);
        ws->abort();
        ws->deleteLater();
    }
}

void ChannelSocket::onAttemptConnected(int n, QWebSocket *ws)
{
    if (m_pending != ws)
        return;
    m_connectTimer->stop();
    m_pending = nullptr;
    // Removes the attempt's handlers, so that a later error is treated as a lost connection and
    // not as a failed attempt. The stream handlers are connected below.
    ws->disconnect(this);
    if (m_state == ChannelSocketState::closed || m_generation != n) {
        ws->abort();
        ws->deleteLater();
        return;
    }
    m_webSocket = ws;
    m_state = ChannelSocketState::connected;
    log(QStringLiteral("GEN %1 connected").arg(n));

    QObject::connect(ws, &QWebSocket::textMessageReceived, this, &ChannelSocket::onData);
    QObject::connect(ws, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &) {
        if (m_state == ChannelSocketState::connected)
            log(QStringLiteral("Invalid message <binary frame>"));
    });
    // An error is usually followed by the disconnected signal. Removing the handlers first lets
    // one broken connection take one path into handleDisconnect().
    QObject::connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, n, ws](QAbstractSocket::SocketError) {
        // The subscription ends on its first error.
        ws->disconnect(this);
        onStreamError(n, sanitize(ws->errorString()));
    });
    QObject::connect(ws, &QWebSocket::disconnected, this, [this, n, ws] {
        // The socket closes itself with this code when a frame or message
        // exceeds the limit.
        if (ws->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            log(QStringLiteral("GEN %1 frame too large (the limit is %2 bytes): %3")
                    .arg(n)
                    .arg(maxIncomingFrameBytes)
                    .arg(ws->closeReason()));
        onStreamEnd(n);
    });
    // The ping timer also outlives a connection, so the handler from the previous one has to go
    // before a new one is added.
    m_pingTimer->disconnect();
    QObject::connect(m_pingTimer, &QTimer::timeout, this, [this] {
        if (m_webSocket)
            m_webSocket->ping();
    });
    m_pingTimer->start(m_options.pingInterval);

    if (onConnected)
        onConnected();
}

void ChannelSocket::onAttemptFailed(int n, int attempt, QWebSocket *ws, ConnectErrorType type,
                                    bool retryable, const QString &message)
{
    // A null ws means that the attempt failed before a socket was made, so there is nothing to
    // match or drop. Otherwise only the pending socket may report, and a timeout and an error from
    // the same attempt count once.
    if (ws && m_pending != ws)
        return;
    if (ws)
        dropPendingAttempt();
    if (m_generation != n)
        return;
    // shouldRetry
    log(connectErrorTypeName(type) + QStringLiteral(" error: ") + message);
    if (m_state == ChannelSocketState::closed)
        return;
    // Attempts count from 1. With a limit of 3, failures 1 and 2 are followed by a wait and
    // failure 3 goes to fail(). The state stays connecting during the wait, so connect() does
    // nothing then.
    if (retryable && attempt < m_options.retryLimits.maxAttempts) {
        const Millis wait = retryDelay(attempt, m_options.random(), m_options.retryLimits.maxDelay);
        m_retryTimer->disconnect();
        QObject::connect(m_retryTimer, &QTimer::timeout, this, [this, n, attempt] {
            if (m_generation != n)
                return;
            attemptConnect(n, attempt + 1);
        });
        m_retryTimer->start(wait);
        return;
    }
    fail(type, message);
}

void ChannelSocket::fail(ConnectErrorType type, const QString &message)
{
    if (m_state == ChannelSocketState::closed)
        return;
    // The guard notices if the callback deleted this object. If the callback closed the socket
    // instead, reconnect() sees the closed state and returns; otherwise a new open begins again at
    // attempt 1.
    QPointer<ChannelSocket> self(this);
    if (onError)
        onError(ChannelSocketError{type, message});
    if (self)
        reconnect();
}

void ChannelSocket::reconnect()
{
    if (m_state == ChannelSocketState::closed)
        return;
    // fail() arrives here with the state still connecting, which open() would take as a reason to
    // return. The state therefore moves through disconnecting to disconnected first.
    m_state = ChannelSocketState::disconnecting;
    release();
    if (m_state != ChannelSocketState::closed) {
        m_state = ChannelSocketState::disconnected;
        open();
    }
}

// Stops all activity but leaves m_state and m_generation to the caller. It can be called again,
// since stopped timers and null sockets are simply passed over.
void ChannelSocket::release()
{
    m_retryTimer->stop();
    m_pingTimer->stop();
    dropPendingAttempt();
    if (QWebSocket *ws = m_webSocket) {
        m_webSocket = nullptr;
        // With the handlers removed, closing on purpose does not reach onStreamEnd() and is not
        // reported as a lost connection.
        ws->disconnect(this);
        ws->close();
        ws->deleteLater();
    }
}

void ChannelSocket::close()
{
    if (m_state == ChannelSocketState::closed)
        return;
    // Set before release(), so that any handler that still runs sees a closed socket and stops.
    // The generation is not raised here; the next open() does that.
    m_state = ChannelSocketState::closed;
    release();
}

void ChannelSocket::onStreamError(int n, const QString &error)
{
    log(QStringLiteral("Gen %1 websocket onError %2").arg(n).arg(error));
    if (n == m_generation)
        handleDisconnect(n);
}

void ChannelSocket::onStreamEnd(int n)
{
    log(QStringLiteral("GEN %1 websocket onDone").arg(n));
    if (n == m_generation)
        handleDisconnect(n);
}

void ChannelSocket::handleDisconnect(int n)
{
    // The flag stays set until the next open(), so a second end signal of the same generation is
    // dropped.
    if (n != m_generation || m_state == ChannelSocketState::closed || m_disconnectReported)
        return;
    m_disconnectReported = true;
    log(QStringLiteral("disconnected"));
    QPointer<ChannelSocket> self(this);
    if (onDisconnected)
        onDisconnected();
    if (self)
        reconnect();
}

void ChannelSocket::onData(const QString &frame)
{
    if (m_state != ChannelSocketState::connected)
        return;
    log(QStringLiteral("Received ") + maskChannelSecrets(frame));
    QString problem;
    try {
        const std::string text = frame.toStdString();
        // The nesting is measured on the raw text, before the parser builds a tree from it.
        if (!jsonDepthWithin(text))
            throw ChannelMessageError(jsonTooDeepText());
        const ChannelJson object = ChannelJson::parse(text);
        if (!object.is_object())
            throw ChannelMessageError("not a JSON object");
        // The handler runs inside the try block, so what it throws is logged below as well. A JSON
        // exception from it, such as a wrong type, is also reported as "not JSON". The connection
        // stays open, and only this frame is dropped.
        if (onMessage)
            onMessage(object);
        return;
    } catch (const ChannelJson::exception &) {
        // The parser's text quotes the input: it is not repeated.
        problem = QStringLiteral("not JSON");
    } catch (const std::exception &e) {
        problem = QString::fromUtf8(e.what());
    }
    log(maskChannelSecrets(QStringLiteral("Invalid message ") + frame + QStringLiteral(" (") + problem +
                           QLatin1Char(')')));
}

void ChannelSocket::send(const ChannelJson &message)
{
    // A message is not queued for a later connection: it is dropped with a log line, and the
    // caller gets no result.
    if (m_state != ChannelSocketState::connected || !m_webSocket) {
        log(QStringLiteral("Cannot send message: connection not ready"));
        return;
    }
    try {
        const QString text = QString::fromStdString(writeChannelFrame(message));
        const qint64 written = m_webSocket->sendTextMessage(text);
        // Zero bytes written for a non-empty text counts as a failure, as does a negative result.
        if (written < 0 || (written == 0 && !text.isEmpty()))
            log(QStringLiteral("Send failed: ") + sanitize(m_webSocket->errorString()));
        else
            log(QStringLiteral("Sent ") + maskChannelSecrets(text));
    } catch (const std::exception &e) {
        log(QStringLiteral("Send failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace quorvel
