#pragma once
// The cloud double: answers the sender's instance lookup, GET /v1/instance on
// HTTPS with a certificate from the test authority. It checks the signed
// headers ("x-timestamp", "x-signature" over instanceIndex and groupId, keyed
// with the path) and answers as its mode says. A request with a bad signature
// gets 401. Written from the service's side with its own parsing.

#include "receiver/receiver_certificate.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QSslServer;
class QSslSocket;

namespace quorvel::receiver {

class CloudDouble : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        tunnelUrl,    // 200 {"tunnelUrl": <tunnel URL>}
        emptyBody,    // 200 with no body
        malformed,    // 200 {"tunnelUrl": 5}
        oversized,    // 200 {"tunnelUrl": <tunnel URL>} padded to 100 KiB
        notFound,     // 404
        offline,      // 400
        serverError,  // 500
        never,        // reads the request and never answers
    };

    CloudDouble(ReceiverIdentity identity, QObject *parent = nullptr);
    ~CloudDouble() override;

    bool start(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    quint16 port() const;
    // "https://<address>:<port>"
    QString baseUrl() const;

    void setMode(Mode mode) { m_mode = mode; }
    void setTunnelUrl(const QString &url) { m_tunnelUrl = url; }
    // Waits this long before answering.
    void setDelay(int ms) { m_delayMs = ms; }

    // Every request line received, e.g. "GET /v1/instance?instanceIndex=1&groupId=2".
    QStringList requests() const { return m_requests; }
    int badSignatures() const { return m_badSignatures; }

Q_SIGNALS:
    void requestReceived();

private:
    void onReadable(QSslSocket *socket);
    void answer(QSslSocket *socket, const QString &target, const QMap<QString, QString> &headers);

    ReceiverIdentity m_identity;
    QSslServer *m_server = nullptr;
    QHostAddress m_address;
    Mode m_mode = Mode::tunnelUrl;
    QString m_tunnelUrl;
    int m_delayMs = 0;
    QStringList m_requests;
    int m_badSignatures = 0;
};

} // namespace quorvel::receiver
