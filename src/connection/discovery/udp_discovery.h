#pragma once
// Finds receivers that answer a UDP probe, for networks where DNS-SD does not
// pass. Every 2 seconds the 7 bytes "quorvel" go to port 48469 of each IPv4
// broadcast address of the PC (its address with the last byte 255), of
// 255.255.255.255 and of the group 239.255.255.250. Each JSON reply (flat, or
// with the fields inside "service.attributes") becomes a ReceiverDevice:
// onFound when its identifier is new, onLost when it stayed silent for ten
// periods of more than 5 seconds.
//
// Replies are outside input: one larger than 16 KiB, nested too deeply, not a
// JSON object, from one of the PC's own addresses, or whose address is not a
// dotted IPv4 literal is dropped without a log line. At most 256 identifiers
// are tracked; replies from further ones are dropped until one is lost.

#include "connection/discovery/receiver_device.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUdpSocket>

#include <functional>
#include <map>
#include <optional>

class QTimer;


namespace quorvel {

// The fields a reply carries, as text; absent ones are none.
struct UdpReply {
    std::optional<QString> ip;
    std::optional<QString> name;
    std::optional<QString> id;
    std::optional<QString> displayCode;
};
inline constexpr qsizetype kMaxUdpReplyBytes = 16 * 1024;
// None for anything that is not a JSON object of UTF-8 text within the limits.
std::optional<UdpReply> parseUdpReply(const QByteArray &payload);

class UdpDiscovery : public QObject
{
    Q_OBJECT
public:
    using OnDevice = std::function<void(const ReceiverDevice &device)>;
    struct Options {
        quint16 probePort = 48469;
        int tickMs = 2000;
        int maxDevices = 256;
        // Milliseconds of a monotonic clock.
        std::function<qint64()> now;
        // Every address of every interface; none when listing failed.
        std::function<std::optional<QList<QHostAddress>>()> interfaceAddresses;
        // Where probes go; the bound socket when none (tests record them).
        std::function<void(const QByteArray &probe, const QHostAddress &target, quint16 port)> sendProbe;
    };

    UdpDiscovery(OnDevice onFound, OnDevice onLost, Options options, QObject *parent = nullptr);
    UdpDiscovery(OnDevice onFound, OnDevice onLost, QObject *parent = nullptr);
    ~UdpDiscovery() override;

    // Binds, probes at once and then every tick. Does nothing while running.
    void start();
    // Forgets every device without onLost.
    void stop();
    bool isRunning() const { return m_socket != nullptr; }

    // One tick's steps, and one received datagram (public for the tick's tests).
    void refreshTargets();
    void sendProbes();
    void sweep();
    void handleReply(const QByteArray &payload, const QHostAddress &source);

    QList<QHostAddress> targets() const { return m_targets; }
    QSet<QString> ownAddresses() const { return m_ownAddresses; }
    QList<ReceiverDevice> devices() const;
    quint16 localPort() const;

private:
    void tick();
    void readDatagrams();

    OnDevice m_onFound;
    OnDevice m_onLost;
    Options m_options;
    QPointer<QUdpSocket> m_socket;
    QTimer *m_timer = nullptr;
    std::map<QString, ReceiverDevice> m_devices;
    std::map<QString, qint64> m_lastSeen;
    std::map<QString, int> m_missCount;
    QList<QHostAddress> m_targets;
    std::optional<qint64> m_lastTargetRefresh;
    QSet<QString> m_ownAddresses;
};

} // namespace quorvel
