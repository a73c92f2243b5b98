/*
 * Answers HTTPS requests with canned replies, one reply to a connection. start() listens,
 * onReadable() collects bytes until the header block is complete, logs the request line and starts
 * a timer, and answer() checks the signature with the control server's receiverSignature() and
 * writes the reply. The delay is read when the request arrives, but the mode and tunnel URL are
 * read again when the timer fires, so a change made during the wait affects a pending reply.
 */
#include "receiver/cloud_double.h"

#include "receiver/control_server.h"

#include <QDateTime>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace quorvel::receiver {

namespace {

// Content-Length counts the bytes of the body: {"error":"bad signature"} gives 25, and an empty
// body still sends an explicit 0.
QByteArray response(int status, const QByteArray &reason, const QByteArray &body)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += "Content-Type: application/json\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
}

} // namespace

CloudDouble::CloudDouble(ReceiverIdentity identity, QObject *parent)
    : QObject(parent), m_identity(std::move(identity))
{
}

CloudDouble::~CloudDouble() = default;

// Port 0 lets the system choose a free port, which port() and baseUrl() report once listen() has
// succeeded.
bool CloudDouble::start(const QHostAddress &address, quint16 port)
{
    m_server = new QSslServer(this);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(m_identity.certificate);
    ssl.setPrivateKey(m_identity.key);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(ssl);
    QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (auto *socket = qobject_cast<QSslSocket *>(m_server->nextPendingConnection())) {
            socket->setParent(this);
            QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadable(socket); });
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    m_address = address;
    return m_server->listen(address, port);
}

quint16 CloudDouble::port() const { return m_server ? m_server->serverPort() : 0; }

QString CloudDouble::baseUrl() const
{
    return QStringLiteral("https://%1:%2").arg(m_address.toString()).arg(port());
}

void CloudDouble::onReadable(QSslSocket *socket)
{
    // A request can arrive in pieces; the bytes so far live in a property of the socket and go
    // away with it.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0 || socket->property("answered").toBool())
        return;
    // Set before the delay starts, so bytes that arrive during the wait cannot trigger a second
    // reply.
    socket->setProperty("answered", true);
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // value() yields an empty array for a missing part, so a request line without a target is
    // logged and handled with an empty one.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QString target = QString::fromLatin1(requestLine.value(1));
    m_requests << QString::fromLatin1(requestLine.value(0)) + QLatin1Char(' ') + target;
    QMap<QString, QString> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.insert(QString::fromLatin1(line.left(colon)).toLower(),
                           QString::fromLatin1(line.mid(colon + 1)).trimmed());
    }
    // Emitted before the mode and delay are read, so a directly connected slot can still change
    // both for this request.
    Q_EMIT requestReceived();
    if (m_mode == Mode::never)
        return;
    // The client may hang up during the delay, which deletes the socket; the guard then turns
    // null.
    QPointer<QSslSocket> guard(socket);
    QTimer::singleShot(m_delayMs, this, [this, guard, target, headers] {
        if (guard)
            answer(guard, target, headers);
    });
}

void CloudDouble::answer(QSslSocket *socket, const QString &target, const QMap<QString, QString> &headers)
{
    const QUrl url(QStringLiteral("https://cloud") + target);
    std::map<QString, QString> params;
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        params[item.first] = item.second;
    const QString timestamp = headers.value(QStringLiteral("x-timestamp"));
    bool fresh = false;
    const qint64 t = timestamp.toLongLong(&fresh);
    // A timestamp that is not a number stays not fresh; one exactly 300000 ms away is already
    // stale.
    fresh = fresh && std::llabs(QDateTime::currentMSecsSinceEpoch() - t) < 5 * 60 * 1000;
    const bool signedWell = fresh && url.path() == QLatin1String("/v1/instance") &&
                            receiverSignature(url.path(), params, timestamp) ==
                                headers.value(QStringLiteral("x-signature"));
    QByteArray reply;
    if (!signedWell) {
        // A stale timestamp and a wrong path are counted here too, and get 401 whatever reply the
        // mode selects.
        ++m_badSignatures;
        reply = response(401, "Unauthorized", R"({"error":"bad signature"})");
    } else {
        switch (m_mode) {
        case Mode::tunnelUrl: {
            nlohmann::json body{{"tunnelUrl", m_tunnelUrl.toStdString()}, {"region", "test"}};
            reply = response(200, "OK", QByteArray::fromStdString(body.dump()));
            break;
        }
        case Mode::emptyBody:
            reply = response(200, "OK", QByteArray());
            break;
        case Mode::oversized: {
            nlohmann::json body{{"tunnelUrl", m_tunnelUrl.toStdString()}, {"pad", std::string(100 * 1024, 'x')}};
            reply = response(200, "OK", QByteArray::fromStdString(body.dump()));
            break;
        }
        case Mode::malformed:
            reply = response(200, "OK", R"({"tunnelUrl":5})");
            break;
        case Mode::notFound:
            reply = response(404, "Not Found", R"({"error":"no such instance"})");
            break;
        case Mode::offline:
            reply = response(400, "Bad Request", R"({"error":"instance offline"})");
            break;
        case Mode::serverError:
            reply = response(500, "Internal Server Error", QByteArray());
            break;
        // Reached when the mode was switched during the delay; the connection stays open without a
        // reply.
        case Mode::never:
            return;
        }
    }
    socket->write(reply);
    // Closes after the pending reply bytes have been written.
    socket->disconnectFromHost();
}

} // namespace quorvel::receiver
