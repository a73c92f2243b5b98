#pragma once
// A strict HTTP/1.1 server on 127.0.0.1 for the telemetry services' tests. It
// records every request it reads and answers each with what the test's
// responder returns (200 and an empty body by default), or not at all. A
// request it cannot read exactly (a bad request line or header, no or a wrong
// Content-Length, chunked bodies, more than 1 MiB) is recorded as a protocol
// error and its connection is closed: tests assert there are none.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <vector>

namespace quorvel::test {

class FakeHttpServer : public QObject
{
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        bool answer = true; // false: the connection stays open, silent
    };
    using Responder = std::function<Reply(const Request &)>;

    static constexpr qsizetype kMaxRequestBytes = 1 << 20;

    FakeHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    // The port stops listening (new connections are refused) and starts
    // again, the same port.
    void goOffline()
    {
        m_port = m_server.serverPort();
        m_server.close();
    }
    bool goOnline() { return m_server.listen(QHostAddress::LocalHost, m_port); }

    void setResponder(Responder responder) { m_responder = std::move(responder); }
    quint16 port() const { return m_server.isListening() ? m_server.serverPort() : m_port; }
    QUrl url(const QString &path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
    }
    const std::vector<Request> &requests() const { return m_requests; }
    const QStringList &protocolErrors() const { return m_errors; }
    // Everything received, for scans.
    QByteArray allReceived() const { return m_raw; }
    // Closes every open connection (a request waiting for its answer ends
    // without one).
    void dropConnections()
    {
        for (QTcpSocket *socket : findChildren<QTcpSocket *>())
            socket->abort();
    }

private:
    void fail(QTcpSocket *socket, const QString &why)
    {
        m_errors << why;
        socket->abort();
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        const QByteArray data = socket->readAll();
        buffer += data;
        m_raw += data;
        for (;;) {
            if (buffer.size() > kMaxRequestBytes)
                return fail(socket, QStringLiteral("request too large"));
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            // Every line ends in CR LF: the head with its final line end,
            // split at LF, leaves a CR on each line and nothing after the last.
            QList<QByteArray> lines = (buffer.left(headEnd) + "\r\n").split('\n');
            lines.removeLast();
            for (QByteArray &line : lines) {
                if (!line.endsWith('\r') || line.count('\r') != 1)
                    return fail(socket, QStringLiteral("bad line end: ") + QString::fromLatin1(line));
                line.chop(1);
            }
            Request request;
            const QList<QByteArray> requestLine = lines.first().split(' ');
            if (requestLine.size() != 3 || requestLine[2] != "HTTP/1.1")
                return fail(socket, QStringLiteral("bad request line: ") + QString::fromLatin1(lines.first()));
            request.method = requestLine[0];
            request.target = requestLine[1];
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray &line = lines[i];
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    return fail(socket, QStringLiteral("bad header: ") + QString::fromLatin1(line));
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            if (request.headers.contains("transfer-encoding"))
                return fail(socket, QStringLiteral("chunked body"));
            qsizetype length = 0;
            if (request.headers.contains("content-length")) {
                bool ok = false;
                length = request.headers.value("content-length").toLongLong(&ok);
                if (!ok || length < 0)
                    return fail(socket, QStringLiteral("bad content-length"));
            } else if (request.method == "POST" || request.method == "PUT") {
                return fail(socket, QStringLiteral("body without content-length"));
            }
            if (buffer.size() < headEnd + 4 + length)
                return;
            request.body = buffer.mid(headEnd + 4, length);
            buffer.remove(0, headEnd + 4 + length);
            m_requests.push_back(request);
            const Reply reply = m_responder ? m_responder(request) : Reply{};
            if (!reply.answer)
                continue;
            socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(reply.status) + " Status\r\n" +
                          "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                          "\r\n\r\n" + reply.body);
        }
    }

    QTcpServer m_server;
    quint16 m_port = 0;
    Responder m_responder;
    std::vector<Request> m_requests;
    QStringList m_errors;
    QByteArray m_raw;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace quorvel::test
