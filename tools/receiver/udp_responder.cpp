/*
 * Binds a shared UDP socket, records every datagram it reads and answers those that match the
 * probe word. start() has to run before anything is received. The reply is built anew for each
 * probe, so field, nested and silent changes made through config() apply to the next one, while
 * the port is read only in start().
 */
#include "receiver/udp_responder.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <nlohmann/json.hpp>

namespace quorvel::receiver {

UdpResponder::UdpResponder(UdpResponderConfig config, QObject *parent) : QObject(parent), m_config(std::move(config))
{
}

UdpResponder::~UdpResponder() = default;

bool UdpResponder::start()
{
    m_socket = new QUdpSocket(this);
    // The sharing flags let other sockets on this host use the same port.
    if (!m_socket->bind(QHostAddress::AnyIPv4, m_config.port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        m_error = m_socket->errorString();
        return false;
    }
    const QHostAddress group(QStringLiteral("239.255.255.250"));
    // Joined per interface, since a join without one leaves the choice to the system. A failed
    // join does not fail start().
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::CanMulticast) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack))
            m_socket->joinMulticastGroup(group, interface);
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpResponder::onReadyRead);
    return true;
}

QByteArray UdpResponder::replyText() const
{
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    const auto put = [&fields](const char *key, const std::optional<QString> &value) {
        // Only an unset field is skipped; one set to an empty string is sent as "". The default
        // configuration gives {"fn":"Quorvel Reference Receiver"}.
        if (value)
            fields[key] = value->toStdString();
    };
    put("ip", m_config.ip);
    put("fn", m_config.fn);
    put("id", m_config.id);
    put("dc", m_config.dc);
    nlohmann::ordered_json reply = fields;
    if (m_config.nested)
        reply = nlohmann::ordered_json{{"service.attributes", fields}};
    return QByteArray::fromStdString(reply.dump());
}

void UdpResponder::onReadyRead()
{
    // One readyRead can stand for several datagrams, so the queue is drained completely.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        // Recorded before the checks below, so probes() also holds datagrams that get no answer.
        m_probes.push_back({datagram.data(), datagram.senderAddress(), datagram.destinationAddress()});
        // The whole payload must match: "quorvel" followed by a newline is not answered.
        if (datagram.data() == "quorvel" && !m_config.silent)
            m_socket->writeDatagram(replyText(), datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
        Q_EMIT probed();
    }
}

} // namespace quorvel::receiver
