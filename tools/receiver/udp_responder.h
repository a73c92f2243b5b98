#pragma once
// The reference receiver's answer to the sender's discovery probe: a UDP
// socket on port 48469 (any IPv4 address, and the group 239.255.255.250 on
// every multicast interface) that answers each "quorvel" datagram with a
// JSON object of the configured fields, flat or inside
// "service.attributes". Written from the receiver's side with its own JSON.

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QUdpSocket;

namespace quorvel::receiver {

struct UdpResponderConfig {
    quint16 port = 48469;
    // Fields of the reply; a field left none is not sent.
    std::optional<QString> ip;
    std::optional<QString> fn = QStringLiteral("Quorvel Reference Receiver");
    std::optional<QString> id;
    std::optional<QString> dc;
    // The fields inside {"service.attributes": {...}}.
    bool nested = false;
    // Answers nothing (the receiver falls silent).
    bool silent = false;
};

struct ProbeRecord {
    QByteArray payload;
    QHostAddress sender;
    QHostAddress destination; // null when the platform does not say
};

class UdpResponder : public QObject
{
    Q_OBJECT
public:
    explicit UdpResponder(UdpResponderConfig config = {}, QObject *parent = nullptr);
    ~UdpResponder() override;

    // False (with errorString()) when the port cannot be bound.
    bool start();
    UdpResponderConfig &config() { return m_config; }
    QString errorString() const { return m_error; }
    std::vector<ProbeRecord> probes() const { return m_probes; }
    QByteArray replyText() const;

Q_SIGNALS:
    void probed();

private:
    void onReadyRead();

    UdpResponderConfig m_config;
    QUdpSocket *m_socket = nullptr;
    QString m_error;
    std::vector<ProbeRecord> m_probes;
};

} // namespace quorvel::receiver
