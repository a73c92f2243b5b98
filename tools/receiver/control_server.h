#pragma once
// The reference receiver's control side: a wss server (self-signed
// certificate made at start) that checks each connection's signed query and
// its password or reconnection token, greets with "channel-connected" and
// "display-status", sends heartbeats, sequences and acknowledges both ways,
// resumes a client that reconnects with its reconnection token, and records
// every frame. Written from the receiver's side with its own JSON handling.
//
// Like a standard HTTP server, it answers 400 to an upgrade whose request
// target is not origin-form ("/" path, optional "?query") before any
// WebSocket code runs.
//
// Scenario hooks: onMessage sees every in-order sequenced message a client
// sends; a media component registers for "present-signal" frames and gets a
// send function for its answers; send() and the fault switches let tests and
// the command-line program script any flow.

#include "receiver/receiver_certificate.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSslServer;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace quorvel::receiver {

using Json = nlohmann::ordered_json;

struct FrameRecord {
    enum Direction { in, out } direction = in;
    QString clientId;
    QString text;
};

struct ControlServerConfig {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 5100; // 0: any free port
    // The password a first connect must carry as "token"; empty: none needed.
    QString password;
    // Values sent in "channel-connected"; nullopt leaves the key out.
    std::optional<int> heartbeatIntervalMs = 3000;
    std::optional<int> heartbeatTimeoutMs = 6000;
    // How often heartbeats are sent; 0: never.
    int heartbeatPeriodMs = 3000;
    // The accepted distance between "x-timestamp" and the receiver's clock.
    int timestampToleranceMs = 5 * 60 * 1000;
    QString name = QStringLiteral("Quorvel Reference Receiver");
    QString version = QStringLiteral("0.1.0");
    QString platform = QStringLiteral("linux");
    bool moderator = false;
    bool authorize = false;
    // The server certificate; a self-signed one is made when absent.
    std::optional<ReceiverIdentity> identity;
    // When set, a first connect must carry this display code (else it is
    // closed with invalidDisplayCode, 7).
    QString displayCode;
    // Every first connect is closed with rateLimitExceeded (8).
    bool rateLimited = false;
};

class ControlServer : public QObject
{
    Q_OBJECT
public:
    explicit ControlServer(ControlServerConfig config = {}, QObject *parent = nullptr);
    ~ControlServer() override;

    // Makes the certificate and listens. False (with errorString()) on failure.
    bool start();
    // A second listener for the cloud tunnel (its own certificate), feeding
    // the same sessions. False (with errorString()) on failure.
    bool listenTunnel(const QHostAddress &address, quint16 port, const ReceiverIdentity &identity);
    quint16 tunnelPort() const;
    void stop();
    quint16 port() const;
    QHostAddress address() const { return m_config.address; }
    QString errorString() const { return m_error; }
    ControlServerConfig &config() { return m_config; }

    // The display code of an IPv4 address (its low three octets, plus the
    // instance index in the bits above).
    static QString displayCodeFor(const QHostAddress &address, quint64 instanceIndex = 0);

    // ---- scenario ----
    // A sequenced message to a client: stamped with the next number and kept
    // until the client acknowledges it; written now when the client is
    // connected, else on its resume. False when the client is unknown.
    bool send(const QString &clientId, const QString &action, const Json &data);
    // A frame written as is (malformed frames, unsequenced messages).
    bool sendRaw(const QString &clientId, const QString &text);
    // Stamps the messages in order and writes them in reverse order.
    bool sendReordered(const QString &clientId, const std::vector<std::pair<QString, Json>> &messages);
    // "channel-closed" with the code (and text), then the connection is closed.
    bool closeWith(const QString &clientId, int code, const std::optional<QString> &text = {});

    using MessageHandler = std::function<void(const QString &clientId, const Json &message)>;
    // Every in-order sequenced message from a client.
    MessageHandler onMessage;
    // The media hook: "present-signal" messages (after onMessage), with a
    // function that sends a sequenced message back to that client.
    using SendFunction = std::function<bool(const QString &action, const Json &data)>;
    std::function<void(const QString &clientId, const Json &message, SendFunction send)> onPresentSignal;

    // ---- fault switches ----
    // Drops every connection (or one client's) without a close handshake.
    void dropConnections(const QString &clientId = {});
    // Silent: no heartbeats, no answers, no acknowledgements.
    void setSilent(bool silent) { m_silent = silent; }
    // Holds every written frame this long.
    void setOutgoingDelay(int ms) { m_outgoingDelayMs = ms; }
    // Upgrades are answered with 403 instead of 101.
    void setRejectUpgrades(bool reject) { m_rejectUpgrades = reject; }
    // Ignores the client's heartbeat answers (keeps every message unacknowledged).
    void setIgnoreAcks(bool ignore) { m_ignoreAcks = ignore; }

    // ---- inspection ----
    std::vector<FrameRecord> frames() const { return m_frames; }
    // The texts received from a client, in order.
    QStringList receivedFrames(const QString &clientId = {}) const;
    // Sequenced messages delivered in order from a client.
    std::vector<Json> delivered(const QString &clientId) const;
    QStringList clientIds() const;
    bool isConnected(const QString &clientId) const;
    int connectionCount() const { return m_connectionCount; }
    // Query strings of every accepted upgrade, as received.
    QStringList requestQueries() const { return m_requestQueries; }
    // The request target of every upgrade request, refused ones included.
    QStringList requestTargets() const { return m_requestTargets; }
    QString reconnectionToken(const QString &clientId) const;
    // The client's latest acknowledgement of our messages.
    int64_t acknowledgedByClient(const QString &clientId) const;

Q_SIGNALS:
    void clientConnected(const QString &clientId, bool resumed);
    void clientDisconnected(const QString &clientId);
    void frameRecorded();

private:
    struct Session;
    QSslServer *listenSecure(const QString &name, const QHostAddress &address, quint16 port,
                             const ReceiverIdentity &identity);
    void screenRequestLine(QTcpSocket *socket, QWebSocketServer *upgrades);
    void onNewConnection(QWebSocketServer *server);
    void accept(QWebSocket *ws);
    void reject(QWebSocket *ws, int code, const QString &text);
    std::optional<std::pair<int, QString>> refuseFirstConnect(const std::map<QString, QString> &params) const;
    void onText(Session *session, QWebSocket *ws, const QString &text);
    void handleSequenced(Session *session, const Json &message);
    void write(QWebSocket *ws, const QString &clientId, const QString &text);
    void writeJson(Session *session, const Json &json);
    void resendFrom(Session *session, int64_t ack);
    void record(FrameRecord::Direction direction, const QString &clientId, const QString &text);
    QString checkQuery(const QString &query, const QString &path, std::map<QString, QString> &params) const;
    Session *session(const QString &clientId) const;

    ControlServerConfig m_config;
    QSslServer *m_server = nullptr;
    QSslServer *m_tunnelServer = nullptr;
    QString m_error;
    std::map<QString, std::unique_ptr<Session>> m_sessions;
    std::vector<FrameRecord> m_frames;
    QStringList m_requestQueries;
    QStringList m_requestTargets;
    int m_connectionCount = 0;
    bool m_silent = false;
    bool m_rejectUpgrades = false;
    bool m_ignoreAcks = false;
    int m_outgoingDelayMs = 0;
};

// HMAC-SHA256 hex of "T#<sorted JSON>" keyed with the path (receiver side).
QString receiverSignature(const QString &path, const std::map<QString, QString> &params,
                          const QString &timestamp);

} // namespace quorvel::receiver
