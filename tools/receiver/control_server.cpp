/*
 * Runs a WebSocket receiver over TLS, with a session for a client id that outlives the loss of its
 * socket. listenSecure() takes connections, screenRequestLine() inspects the request line and
 * hands good ones to an upgrade server, and accept() checks the signed query, then resumes or
 * creates the session. Messages from send() are numbered and kept until a heartbeat acknowledges
 * them; incoming text passes through onText(), which restores the order before handleSequenced()
 * calls the callbacks. The main and tunnel listeners share the same sessions, and stop() ends
 * both.
 */
#include "receiver/control_server.h"

#include "receiver/receiver_certificate.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>

namespace quorvel::receiver {

// State of one client across reconnects; ws is null while the client is away. Both directions
// count from 0, and an acknowledgement names the next number wanted, not the last one received.
struct ControlServer::Session {
    QString clientId;
    QString reconnectionToken;
    QPointer<QWebSocket> ws;
    int64_t outNext = 0;
    std::deque<Json> outUnacked; // numbered outOldest() .. outNext - 1
    // The next number to deliver, which is also the "ack" value sent to the client.
    int64_t inNext = 0;
    // Messages that arrived ahead of inNext, held until the gap before them closes.
    std::map<int64_t, Json> inPending;
    std::vector<Json> delivered;
    int64_t clientAck = 0;
    QTimer *heartbeat = nullptr;

    // The timer's parent is the server and its callback holds a raw pointer to this session, so it
    // must not outlive the session.
    ~Session() { delete heartbeat; }
    // With outNext 7 and three messages unacknowledged, the oldest is 4; with none it equals
    // outNext.
    int64_t outOldest() const { return outNext - static_cast<int64_t>(outUnacked.size()); }
};

namespace {

// Sixteen random bytes become 32 hex digits.
QString randomToken()
{
    QByteArray bytes(16, Qt::Uninitialized);
    for (auto &b : bytes)
        b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

QString decodeFormComponent(QByteArray part)
{
    // Plus signs are replaced before percent-decoding, so "a+b%2Bc" becomes "a b+c"; in the other
    // order the encoded plus would turn into a space too.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// The longest request line read; a longer one is refused.
constexpr qsizetype maxRequestLineBytes = 8192;
// How long a connection may take to send its request line.
constexpr int requestLineTimeoutMs = 10000;

// The request target of "METHOD SP target SP HTTP-version", if the line has
// that shape.
std::optional<QByteArray> requestTarget(const QByteArray &line)
{
    // Two spaces in a row produce an empty extra part, so such a line has more than three parts
    // and is refused.
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || !parts[2].startsWith("HTTP/"))
        return std::nullopt;
    return parts[1];
}

// origin-form: an absolute path, optionally followed by "?" and a query.
bool isOriginForm(const QByteArray &target) { return target.startsWith('/'); }

void refuseBadRequest(QTcpSocket *socket)
{
    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

// Gives nothing for an absent field, a string or a floating-point number such as 1.0, so callers
// need no type checks of their own.
std::optional<int64_t> integerField(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<int64_t>();
}

} // namespace

// HMAC-SHA256 as 64 hex digits, keyed with the path, over the timestamp, "#" and compact JSON. For
// timestamp 1700 and parameters token=b and clientId=a the message is
// 1700#{"clientId":"a","token":"b"}; without parameters it is 1700#{}. The order of the parameters
// in the request therefore does not matter, but their decoded values must match exactly.
QString receiverSignature(const QString &path, const std::map<QString, QString> &params,
                          const QString &timestamp)
{
    // The receiver's own encoding: a sorted JSON object of strings.
    nlohmann::json object = nlohmann::json::object();
    for (const auto &[key, value] : params)
        object[key.toStdString()] = value.toStdString();
    const std::string message = timestamp.toStdString() + "#" + object.dump();
    const QByteArray key = path.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char *>(message.data()), message.size(), digest, &length);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), static_cast<qsizetype>(length)).toHex());
}

ControlServer::ControlServer(ControlServerConfig config, QObject *parent)
    : QObject(parent), m_config(std::move(config))
{
}

ControlServer::~ControlServer() { stop(); }

// Returns a listening server owned by this object, or null with m_error set. The upgrade server is
// a child of the TLS server, so deleting the returned pointer removes both.
QSslServer *ControlServer::listenSecure(const QString &name, const QHostAddress &address, quint16 port,
                                        const ReceiverIdentity &identity)
{
    // TLS is ours; the upgrade server takes over each connection whose request
    // line passed the screen.
    auto *server = new QSslServer(this);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(identity.certificate);
    ssl.setPrivateKey(identity.key);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(ssl);
    server->setMaxPendingConnections(64);
    // This server does not listen itself; it gets its sockets through handleConnection().
    auto *upgrades = new QWebSocketServer(name, QWebSocketServer::SecureMode, server);
    upgrades->setMaxPendingConnections(64);
    QObject::connect(upgrades, &QWebSocketServer::newConnection, this, [this, upgrades] { onNewConnection(upgrades); });
    // The flag is read at each handshake, so it can be changed while the server is running.
    QObject::connect(upgrades, &QWebSocketServer::originAuthenticationRequired, this,
                     [this](QWebSocketCorsAuthenticator *auth) { auth->setAllowed(!m_rejectUpgrades); });
    QObject::connect(server, &QSslServer::pendingConnectionAvailable, this, [this, server, upgrades] {
        while (QTcpSocket *socket = server->nextPendingConnection())
            screenRequestLine(socket, upgrades);
    });
    if (!server->listen(address, port)) {
        m_error = server->errorString();
        delete server;
        return nullptr;
    }
    return server;
}

// Decides once for a connection whether to pass it on, refuse it or drop it on timeout. The
// callbacks share one state object, which lives as long as any of them holds it.
void ControlServer::screenRequestLine(QTcpSocket *socket, QWebSocketServer *upgrades)
{
    struct Screen {
        QMetaObject::Connection readable;
        QMetaObject::Connection gone;
        bool decided = false;
    };
    auto state = std::make_shared<Screen>();
    // The line is peeked, not read: the upgrade server reads the whole request.
    auto screen = [this, socket, upgrades, state] {
        if (state->decided)
            return;
        const QByteArray head = socket->peek(maxRequestLineBytes);
        const qsizetype end = head.indexOf("\r\n");
        // Without a line end, fewer than 8192 bytes means wait for more; a full 8192 bytes means
        // the line is too long, and it falls through to the refusal below.
        if (end < 0 && head.size() < maxRequestLineBytes)
            return; // not all there yet
        state->decided = true;
        // Later data belongs to the upgrade server or to a refused request, so this callback must
        // stop listening.
        QObject::disconnect(state->readable);
        const std::optional<QByteArray> target = end < 0 ? std::nullopt : requestTarget(head.left(end));
        // A malformed or overlong line is logged as an empty target, so a decided connection
        // leaves one entry whether or not it was accepted.
        m_requestTargets << QString::fromLatin1(target.value_or(QByteArray()));
        if (!target || !isOriginForm(*target)) {
            refuseBadRequest(socket);
            return;
        }
        QObject::disconnect(state->gone); // the upgrade server owns it now
        upgrades->handleConnection(socket);
    };
    state->readable = QObject::connect(socket, &QTcpSocket::readyRead, this, screen);
    state->gone = QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The socket is the timer's context, so the timer lapses if the socket is deleted first.
    QTimer::singleShot(requestLineTimeoutMs, socket, [socket, state] {
        if (!state->decided)
            socket->abort();
    });
    // The request line may have arrived before readyRead was connected, and no further signal
    // would announce it.
    screen();
}

// Uses the configured identity if there is one, otherwise makes a self-signed one for the address.
// On failure m_error holds the reason.
bool ControlServer::start()
{
    const ReceiverIdentity identity =
        m_config.identity ? *m_config.identity : makeSelfSignedIdentity(m_config.address);
    if (identity.certificate.isNull() || identity.key.isNull()) {
        m_error = QStringLiteral("could not make a certificate");
        return false;
    }
    m_server = listenSecure(QStringLiteral("quorvel-receiver"), m_config.address, m_config.port, identity);
    return m_server != nullptr;
}

bool ControlServer::listenTunnel(const QHostAddress &address, quint16 port, const ReceiverIdentity &identity)
{
    // The former tunnel listener goes first, which frees its port in case the new one asks for the
    // same.
    delete m_tunnelServer;
    m_tunnelServer = listenSecure(QStringLiteral("quorvel-tunnel"), address, port, identity);
    return m_tunnelServer != nullptr;
}

quint16 ControlServer::tunnelPort() const { return m_tunnelServer ? m_tunnelServer->serverPort() : 0; }

// Can be called again, as the destructor does, because the server pointers are cleared.
void ControlServer::stop()
{
    delete m_tunnelServer;
    m_tunnelServer = nullptr;
    for (auto &[id, session] : m_sessions) {
        // Sockets are aborted while the sessions still exist, because the disconnected handler
        // looks its session up by client id.
        if (session->ws)
            session->ws->abort();
    }
    m_sessions.clear();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

quint16 ControlServer::port() const { return m_server ? m_server->serverPort() : 0; }

QString ControlServer::displayCodeFor(const QHostAddress &address, quint64 instanceIndex)
{
    const quint32 ip = address.toIPv4Address();
    const quint64 code = (instanceIndex << 24) | (ip & 0xffffffu);
    return QString::number(code);
}

// The pointer is borrowed and becomes invalid when the client's session is replaced or stop()
// clears the map; callbacks that run later should look it up again.
ControlServer::Session *ControlServer::session(const QString &clientId) const
{
    const auto it = m_sessions.find(clientId);
    return it == m_sessions.end() ? nullptr : it->second.get();
}

void ControlServer::onNewConnection(QWebSocketServer *server)
{
    while (QWebSocket *ws = server->nextPendingConnection()) {
        // Qt leaves ownership of the socket to the caller, so it gets a parent here.
        ws->setParent(this);
        accept(ws);
    }
}

// Returns an empty string if the query is acceptable, otherwise the reason. The signature fields
// stay out of params because they are not part of the signed message. A repeated key keeps its
// last value, and a key without "=" gets an empty one. The query is split before it is decoded, so
// an encoded "&" or "=" inside a value does not break it apart.
QString ControlServer::checkQuery(const QString &query, const QString &path,
                                  std::map<QString, QString> &params) const
{
    QString timestamp;
    QString signature;
    for (const QByteArray &pair : query.toLatin1().split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" separates, so "token=a=b" gives the value "a=b".
        const qsizetype eq = pair.indexOf('=');
        const QString key = decodeFormComponent(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : decodeFormComponent(pair.mid(eq + 1));
        if (key == QLatin1String("x-timestamp"))
            timestamp = value;
        else if (key == QLatin1String("x-signature"))
            signature = value;
        else
            params[key] = value;
    }
    if (timestamp.isEmpty() || signature.isEmpty())
        return QStringLiteral("missing signature");
    bool ok = false;
    const qint64 t = timestamp.toLongLong(&ok);
    // A difference equal to the tolerance still passes.
    if (!ok || std::llabs(QDateTime::currentMSecsSinceEpoch() - t) > m_config.timestampToleranceMs)
        return QStringLiteral("stale timestamp");
    if (receiverSignature(path, params, timestamp) != signature)
        return QStringLiteral("bad signature");
    return {};
}

// Used before a session is attached, so the frame is recorded under an empty client id.
void ControlServer::reject(QWebSocket *ws, int code, const QString &text)
{
    Json data = Json::object();
    data["reason"] = Json{{"code", code}, {"text", text.toStdString()}};
    Json frame = Json::object();
    frame["action"] = "channel-closed";
    frame["data"] = data;
    write(ws, QString(), QString::fromStdString(frame.dump()));
    QTimer::singleShot(50, ws, [ws] { ws->close(); });
    // A rejected socket never gets the handlers that accept() connects, so its deletion is
    // arranged here.
    QObject::connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
}

// The order of the checks decides which code a client sees. With display code "123" and password
// "pw" configured, code "999" without a token gets 7, code "123" without a token gets 9, and code
// "123" with token "x" gets 3. An empty display code or password in the configuration turns its
// check off.
std::optional<std::pair<int, QString>> ControlServer::refuseFirstConnect(
    const std::map<QString, QString> &params) const
{
    const auto param = [&params](const char *key) {
        const auto it = params.find(QLatin1String(key));
        return it == params.end() ? QString() : it->second;
    };
    // Close codes: 3 authenticationError, 7 invalidDisplayCode,
    // 8 rateLimitExceeded, 9 authenticationRequired.
    if (m_config.rateLimited)
        return std::pair{8, QStringLiteral("rate limit exceeded")};
    if (!m_config.displayCode.isEmpty() && param("displayCode") != m_config.displayCode)
        return std::pair{7, QStringLiteral("unknown display code")};
    const QString token = param("token");
    if (!m_config.password.isEmpty() && token.isEmpty())
        return std::pair{9, QStringLiteral("password required")};
    if (!m_config.password.isEmpty() && token != m_config.password)
        return std::pair{3, QStringLiteral("wrong password")};
    return std::nullopt;
}

// Checks the signature first, then tells a resume from a first connect, attaches the socket to the
// session and greets the client. A refusal returns before any session is touched, so a bad
// connection cannot disturb an existing client with the same id.
void ControlServer::accept(QWebSocket *ws)
{
    ++m_connectionCount;
    const QUrl url = ws->requestUrl();
    // Kept encoded, because checkQuery() must split the query before decoding it.
    const QString rawQuery = url.query(QUrl::FullyEncoded);
    m_requestQueries << rawQuery;
    QString path = url.path(QUrl::FullyEncoded);
    if (path == QLatin1String("/"))
        path.clear(); // a direct connect signs with the empty path

    std::map<QString, QString> params;
    const QString problem = checkQuery(rawQuery, path, params);
    if (!problem.isEmpty()) {
        reject(ws, 3, problem);
        return;
    }
    const QString clientId = params[QStringLiteral("clientId")];
    const QString token = params[QStringLiteral("token")];
    if (clientId.isEmpty()) {
        reject(ws, 3, QStringLiteral("missing clientId"));
        return;
    }

    Session *existing = session(clientId);
    // The "token" parameter carries the password on a first connect and the reconnection token on
    // a resume. A resume skips refuseFirstConnect(), so it works even while the configuration says
    // rate limited.
    const bool resumed = existing && !existing->reconnectionToken.isEmpty() &&
                         token == existing->reconnectionToken;
    if (!resumed) {
        if (const auto refusal = refuseFirstConnect(params)) {
            reject(ws, refusal->first, refusal->second);
            return;
        }
    }

    Session *s = existing;
    if (!resumed) {
        auto fresh = std::make_unique<Session>();
        fresh->clientId = clientId;
        fresh->reconnectionToken = randomToken();
        // Aborted while the old session is still in the map, so that the disconnected handler can
        // find it.
        if (existing && existing->ws)
            existing->ws->abort();
        s = fresh.get();
        // Destroys the old session along with its timer, unacknowledged messages and numbering;
        // existing must not be used after this.
        m_sessions[clientId] = std::move(fresh);
        s->heartbeat = new QTimer(this);
        QObject::connect(s->heartbeat, &QTimer::timeout, this, [this, s] {
            if (s->ws && !m_silent)
                writeJson(s, Json{{"action", "heartbeat"}, {"data", Json{{"ack", s->inNext}}}});
        });
    } else if (s->ws && s->ws != ws) {
        // Handlers are removed before the abort, so a resume that takes over a live socket is not
        // reported as a disconnect.
        s->ws->disconnect(this);
        s->ws->abort();
    }
    s->ws = ws;

    QObject::connect(ws, &QWebSocket::textMessageReceived, this,
                     [this, clientId, ws](const QString &text) {
                         // Looked up by id on each message, since the session may have been
                         // replaced; text from a superseded socket is ignored.
                         Session *current = session(clientId);
                         if (current && current->ws == ws)
                             onText(current, ws, text);
                     });
    QObject::connect(ws, &QWebSocket::disconnected, this, [this, clientId, ws] {
        Session *current = session(clientId);
        // A socket that is no longer the current one must not clear its successor or emit the
        // signal.
        if (current && current->ws == ws) {
            current->ws = nullptr;
            Q_EMIT clientDisconnected(clientId);
        }
        ws->deleteLater();
    });

    Json data = Json::object();
    if (m_config.heartbeatIntervalMs)
        data["heartbeatInterval"] = *m_config.heartbeatIntervalMs;
    if (m_config.heartbeatTimeoutMs)
        data["heartbeatTimeout"] = *m_config.heartbeatTimeoutMs;
    data["reconnectionToken"] = s->reconnectionToken.toStdString();
    // Tells a resuming client where to continue: after messages 0 to 4 were delivered, this is 5.
    data["ack"] = s->inNext;
    // Sent without a number and ahead of everything else on this socket. Unacknowledged messages
    // are not repeated here; that waits for "client-connected", which carries the client's own
    // acknowledgement.
    writeJson(s, Json{{"action", "channel-connected"}, {"data", data}});
    if (m_config.heartbeatPeriodMs > 0)
        s->heartbeat->start(m_config.heartbeatPeriodMs);

    if (!resumed) {
        Json status = Json::object();
        status["name"] = m_config.name.toStdString();
        status["version"] = m_config.version.toStdString();
        status["platform"] = m_config.platform.toStdString();
        status["configuration"] = Json::object();
        status["status"] = Json{{"moderator", m_config.moderator}, {"authorize", m_config.authorize}};
        // On a fresh session this is message 0; a resumed client is not sent it again.
        send(clientId, QStringLiteral("display-status"), status);
    }
    Q_EMIT clientConnected(clientId, resumed);
}

void ControlServer::record(FrameRecord::Direction direction, const QString &clientId, const QString &text)
{
    m_frames.push_back(FrameRecord{direction, clientId, text});
    Q_EMIT frameRecorded();
}

// While silent, frames are dropped and not recorded; with a delay they are recorded when they
// actually go out. The silent flag is read on entry, so frames already waiting still leave.
// Numbered messages dropped here remain in outUnacked.
void ControlServer::write(QWebSocket *ws, const QString &clientId, const QString &text)
{
    if (!ws || m_silent)
        return;
    if (m_outgoingDelayMs > 0) {
        QPointer<QWebSocket> guard(ws);
        QTimer::singleShot(m_outgoingDelayMs, this, [this, guard, clientId, text] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState) {
                record(FrameRecord::out, clientId, text);
                guard->sendTextMessage(text);
            }
        });
        return;
    }
    record(FrameRecord::out, clientId, text);
    ws->sendTextMessage(text);
}

void ControlServer::writeJson(Session *session, const Json &json)
{
    write(session->ws, session->clientId, QString::fromStdString(json.dump()));
}

// True means that the client has a session, not that the message arrived. The frame is numbered
// and stored before any write, so one sent while the client is away can go out after it resumes.
bool ControlServer::send(const QString &clientId, const QString &action, const Json &data)
{
    Session *s = session(clientId);
    if (!s)
        return false;
    Json frame = Json::object();
    frame["action"] = action.toStdString();
    frame["seq"] = s->outNext++;
    frame["data"] = data;
    s->outUnacked.push_back(frame);
    if (s->ws)
        writeJson(s, frame);
    return true;
}

// The text gets no number and is not stored, so it is never repeated; it need not be valid JSON.
bool ControlServer::sendRaw(const QString &clientId, const QString &text)
{
    Session *s = session(clientId);
    if (!s || !s->ws)
        return false;
    write(s->ws, clientId, text);
    return true;
}

// Numbers the messages in the given order but writes them backwards: with outNext 4, three
// messages leave as 6, 5, 4. They are stored ascending, as outOldest() and resendFrom() require.
bool ControlServer::sendReordered(const QString &clientId,
                                  const std::vector<std::pair<QString, Json>> &messages)
{
    Session *s = session(clientId);
    if (!s)
        return false;
    std::vector<Json> frames;
    for (const auto &[action, data] : messages) {
        Json frame = Json::object();
        frame["action"] = action.toStdString();
        frame["seq"] = s->outNext++;
        frame["data"] = data;
        s->outUnacked.push_back(frame);
        frames.push_back(frame);
    }
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        writeJson(s, *it);
    return true;
}

// The session is kept, so the client can still resume with its token. Without a text the field is
// sent as null rather than left out.
bool ControlServer::closeWith(const QString &clientId, int code, const std::optional<QString> &text)
{
    Session *s = session(clientId);
    if (!s || !s->ws)
        return false;
    Json reason = Json::object();
    reason["code"] = code;
    reason["text"] = text ? Json(text->toStdString()) : Json();
    writeJson(s, Json{{"action", "channel-closed"}, {"data", Json{{"reason", reason}}}});
    QPointer<QWebSocket> ws = s->ws;
    // Waits out the outgoing delay plus 20 ms, so the closing frame leaves before the socket
    // closes.
    QTimer::singleShot(m_outgoingDelayMs + 20, this, [ws] {
        if (ws)
            ws->close();
    });
    return true;
}

void ControlServer::dropConnections(const QString &clientId)
{
    for (auto &[id, s] : m_sessions) {
        if ((clientId.isEmpty() || id == clientId) && s->ws)
            s->ws->abort();
    }
}

// With messages 4, 5 and 6 stored, ack 5 repeats 5 and 6 from indexes 1 and 2, ack 2 starts at 4
// because older ones are gone, and ack 7 repeats nothing. Repeated messages stay stored until a
// heartbeat acknowledges them.
void ControlServer::resendFrom(Session *s, int64_t ack)
{
    for (int64_t seq = std::max(ack, s->outOldest()); seq < s->outNext; ++seq)
        writeJson(s, s->outUnacked[static_cast<size_t>(seq - s->outOldest())]);
}

void ControlServer::onText(Session *s, QWebSocket *ws, const QString &text)
{
    // Recorded before parsing, so receivedFrames() also shows text that is ignored below.
    record(FrameRecord::in, s->clientId, text);
    // The last argument makes bad JSON yield a discarded value instead of an exception.
    const Json message = Json::parse(text.toStdString(), nullptr, false);
    if (message.is_discarded() || !message.is_object())
        return;
    const auto actionIt = message.find("action");
    if (actionIt == message.end() || !actionIt->is_string())
        return;
    const std::string action = actionIt->get<std::string>();
    const auto dataIt = message.find("data");
    const Json data = dataIt != message.end() && dataIt->is_object() ? *dataIt : Json::object();

    if (action == "client-connected") {
        if (const auto ack = integerField(data, "ack"))
            resendFrom(s, *ack);
        return;
    }
    if (action == "heartbeat") {
        if (const auto ack = integerField(data, "ack"); ack && !m_ignoreAcks) {
            s->clientAck = *ack;
            // Each pop raises outOldest() by one: with 4, 5 and 6 stored, ack 6 removes 4 and 5.
            // An ack beyond outNext just empties the queue.
            while (!s->outUnacked.empty() && s->outOldest() < *ack)
                s->outUnacked.pop_front();
        }
        return;
    }
    if (action == "channel-closed") {
        // The sender leaves the connection for us to end.
        ws->close();
        return;
    }
    const auto seq = integerField(message, "seq");
    // Numbers below inNext were already delivered, so a client may repeat messages without having
    // them handled twice.
    if (!seq || *seq < s->inNext)
        return;
    s->inPending[*seq] = message;
    // If inNext is 3, messages 5 and 4 wait; when 3 arrives, all three are delivered in order and
    // inNext becomes 6.
    for (auto it = s->inPending.find(s->inNext); it != s->inPending.end(); it = s->inPending.find(s->inNext)) {
        // Copied because the erase destroys the entry. The counter moves on before the handler
        // runs, so a frame sent from a callback already sees this message as received.
        const Json next = it->second;
        s->inPending.erase(it);
        ++s->inNext;
        handleSequenced(s, next);
    }
}

void ControlServer::handleSequenced(Session *s, const Json &message)
{
    s->delivered.push_back(message);
    const QString clientId = s->clientId;
    if (onMessage)
        onMessage(clientId, message);
    if (onPresentSignal && message.value("action", std::string()) == "present-signal") {
        // The reply function holds the client id rather than the session, so it may be called
        // later; send() returns false if the session is gone. It must not be called after this
        // server is destroyed.
        onPresentSignal(clientId, message, [this, clientId](const QString &action, const Json &data) {
            return send(clientId, action, data);
        });
    }
}

// Raw text in order of arrival, including repeats and frames without a number; an empty client id
// selects all clients.
QStringList ControlServer::receivedFrames(const QString &clientId) const
{
    QStringList out;
    for (const auto &frame : m_frames) {
        if (frame.direction == FrameRecord::in && (clientId.isEmpty() || frame.clientId == clientId))
            out << frame.text;
    }
    return out;
}

// In contrast to receivedFrames(), this holds numbered messages in sequence, each once, for the
// client's current session.
std::vector<Json> ControlServer::delivered(const QString &clientId) const
{
    const Session *s = session(clientId);
    return s ? s->delivered : std::vector<Json>{};
}

// Includes clients that are disconnected at the moment, since their sessions remain.
QStringList ControlServer::clientIds() const
{
    QStringList ids;
    for (const auto &[id, s] : m_sessions)
        ids << id;
    return ids;
}

bool ControlServer::isConnected(const QString &clientId) const
{
    const Session *s = session(clientId);
    return s && s->ws && s->ws->state() == QAbstractSocket::ConnectedState;
}

QString ControlServer::reconnectionToken(const QString &clientId) const
{
    const Session *s = session(clientId);
    return s ? s->reconnectionToken : QString();
}

// Returns 0 both for an unknown client and for one that has not yet acknowledged anything.
int64_t ControlServer::acknowledgedByClient(const QString &clientId) const
{
    const Session *s = session(clientId);
    return s ? s->clientAck : 0;
}

} // namespace quorvel::receiver
