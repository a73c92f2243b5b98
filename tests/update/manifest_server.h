/*
 * Listens on a loopback port and gives each connection the response set at that moment, then
 * closes it. A request counts once its header has arrived in full, even if the server is set to
 * stay silent. Tests choose the response first, then point the client at url().
 */
#pragma once
// A loopback HTTP server that answers every request with one canned
// response, or never answers.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

namespace quorvel::test {

class ManifestServer : public QObject
{
public:
    ManifestServer()
    {
        // Until a test sets something else, requests get an empty 404.
        answer(404, QByteArray());
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all are taken.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in pieces; they are gathered on the socket until the
                    // blank line that ends the header.
                    const QByteArray received = socket->property("received").toByteArray() + socket->readAll();
                    socket->setProperty("received", received);
                    if (!received.contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    // Data that arrives later must not count or be answered again.
                    socket->setProperty("answered", true);
                    ++requests;
                    if (!m_response)
                        return; // never answers
                    socket->write(*m_response);
                    // Closes only after the written bytes have been sent.
                    socket->disconnectFromHost();
                });
            }
        });
    }

    QString url(const char *path = "/supported-versions.json") const
    {
        // The system picks the port, so it is read from the listening server.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }

    // Answers with this status and body.
    void answer(int status, const QByteArray &body, const QByteArray &contentType = "application/json")
    {
        m_response = QByteArray("HTTP/1.1 ") + QByteArray::number(status) + " X\r\nContent-Type: " + contentType
                     + "\r\nContent-Length: " + QByteArray::number(body.size())
                     + "\r\nConnection: close\r\n\r\n" + body;
    }
    // Sends this exact response.
    void answerRaw(const QByteArray &response) { m_response = response; }
    void neverAnswer() { m_response.reset(); }

    int requests = 0;

private:
    QTcpServer m_server;
    std::optional<QByteArray> m_response;
};

} // namespace quorvel::test
