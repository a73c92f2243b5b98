/*
 * Finds receivers by sending a small UDP probe on a timer and reading the JSON replies. Each tick
 * renews the target addresses when they are due, sends the probes and then ages the known devices.
 * Replies arrive between ticks through readDatagrams and handleReply, which reports an id once
 * when it is new and refreshes it silently afterwards. A device that stays quiet for long enough
 * is reported lost by sweep. The device, last-seen and miss maps share the id as their key and are
 * changed together.
 */
#include "connection/discovery/udp_discovery.h"

#include "base/json_depth.h"
#include "base/logging.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

#include <nlohmann/json.hpp>

namespace quorvel {

namespace {

constexpr int kMissesAllowed = 10;
constexpr qint64 kSilentPeriodMs = 5000;
constexpr qint64 kTargetRefreshMs = 30000;
const QByteArray kProbe = QByteArrayLiteral("quorvel");

// Null counts as absent. Other values that are not strings become their JSON text, so an id of 7
// reads as "7".
std::optional<QString> textOf(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Monotonic, so a change of the wall clock neither ages devices nor keeps them alive.
qint64 monotonicNow()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

std::optional<QList<QHostAddress>> allInterfaceAddresses()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    QList<QHostAddress> addresses;
    for (const QNetworkInterface &interface : interfaces) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            addresses << entry.ip();
    }
    return addresses;
}

} // namespace

std::optional<UdpReply> parseUdpReply(const QByteArray &payload)
{
    if (payload.size() > kMaxUdpReplyBytes)
        return std::nullopt;
    const std::string_view text(payload.constData(), static_cast<size_t>(payload.size()));
    // Checked before parsing, as nested values cost recursion later: dump in textOf calls itself
    // for each level.
    if (!jsonDepthWithin(text))
        return std::nullopt;
    // The parser refuses malformed UTF-8 in strings, and any byte above 0x7f elsewhere.
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    // One flat key with a dot in its name, not a path. When it holds an object, the fields are
    // read from there instead of the top level.
    if (const auto inner = document.find("service.attributes"); inner != document.end() && inner->is_object()) {
        // Moved to a local first, because inner points into the document that the next line
        // replaces.
        nlohmann::json attributes = std::move(*inner);
        document = std::move(attributes);
    }
    return UdpReply{textOf(document, "ip"), textOf(document, "fn"), textOf(document, "id"),
                    textOf(document, "dc")};
}

UdpDiscovery::UdpDiscovery(OnDevice onFound, OnDevice onLost, QObject *parent)
    : UdpDiscovery(std::move(onFound), std::move(onLost), Options{}, parent)
{
}

UdpDiscovery::UdpDiscovery(OnDevice onFound, OnDevice onLost, Options options, QObject *parent)
    : QObject(parent), m_onFound(std::move(onFound)), m_onLost(std::move(onLost)), m_options(std::move(options))
{
    // Filled in here so that the other methods can call both without a check; sendProbe may stay
    // empty and is tested where it is used.
    if (!m_options.now)
        m_options.now = monotonicNow;
    if (!m_options.interfaceAddresses)
        m_options.interfaceAddresses = allInterfaceAddresses;
}

UdpDiscovery::~UdpDiscovery() { stop(); }

void UdpDiscovery::start()
{
    if (m_socket)
        return;
    auto *socket = new QUdpSocket(this);
    // Broadcast is enabled on every UDP socket Qt makes.
    if (!socket->bind(QHostAddress::AnyIPv4, 0)) {
        appLogger().warning(QStringLiteral("Quorvel UDP discovery start failed"), socket->errorString());
        delete socket;
        stop();
        return;
    }
    m_socket = socket;
    QObject::connect(socket, &QUdpSocket::readyRead, this, &UdpDiscovery::readDatagrams);
    // The first probes go out now rather than one interval later. m_socket must be set before
    // this, or sendProbes returns at once.
    tick();
    if (!m_timer) {
        m_timer = new QTimer(this);
        QObject::connect(m_timer, &QTimer::timeout, this, &UdpDiscovery::tick);
    }
    m_timer->start(m_options.tickMs);
}

void UdpDiscovery::stop()
{
    if (m_timer)
        m_timer->stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        // Deleted later, since a device callback may call stop while this socket is still
        // delivering readyRead.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // The devices are forgotten without a call to m_onLost.
    m_devices.clear();
    m_lastSeen.clear();
    m_missCount.clear();
    m_targets.clear();
    // Makes the next start build its targets at once instead of waiting out the refresh period.
    m_lastTargetRefresh.reset();
    m_ownAddresses.clear();
}

quint16 UdpDiscovery::localPort() const { return m_socket ? m_socket->localPort() : 0; }

QList<ReceiverDevice> UdpDiscovery::devices() const
{
    QList<ReceiverDevice> list;
    for (const auto &[id, device] : m_devices)
        list << device;
    return list;
}

void UdpDiscovery::tick()
{
    // Targets come before the probes that use them. The sweep comes last because its lost callback
    // may delete this object.
    refreshTargets();
    sendProbes();
    sweep();
}

void UdpDiscovery::refreshTargets()
{
    const qint64 now = m_options.now();
    if (m_lastTargetRefresh && now - *m_lastTargetRefresh < kTargetRefreshMs)
        return;
    QList<QHostAddress> targets;
    QSet<QString> own;
    const auto addTarget = [&targets](const QHostAddress &address) {
        if (!targets.contains(address))
            targets << address;
    };
    if (const auto addresses = m_options.interfaceAddresses()) {
        for (const QHostAddress &address : *addresses) {
            own.insert(address.toString());
            bool isV4 = false;
            const quint32 v4 = address.toIPv4Address(&isV4);
            if (isV4 && address.protocol() == QAbstractSocket::IPv4Protocol)
                addTarget(QHostAddress((v4 & 0xffffff00u) | 0xffu));
        }
    } else {
        appLogger().warning(QStringLiteral("Failed to list network interfaces"));
    }
    // These two are added even when the interfaces could not be listed, so the targets are not
    // empty.
    addTarget(QHostAddress(QStringLiteral("255.255.255.255")));
    addTarget(QHostAddress(QStringLiteral("239.255.255.250")));
    m_targets = targets;
    m_lastTargetRefresh = now;
    m_ownAddresses = own;
}

void UdpDiscovery::sendProbes()
{
    if (!m_socket)
        return;
    for (const QHostAddress &target : std::as_const(m_targets)) {
        if (m_options.sendProbe)
            m_options.sendProbe(kProbe, target, m_options.probePort);
        else
            m_socket->writeDatagram(kProbe, target, m_options.probePort);
    }
}

void UdpDiscovery::readDatagrams()
{
    // m_socket is tested again each round, as a callback from handleReply may have stopped
    // discovery.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        // Asks for one byte above the limit, so an oversized reply is seen as such and refused,
        // not parsed as a cut text.
        const QNetworkDatagram datagram = m_socket->receiveDatagram(kMaxUdpReplyBytes + 1);
        if (datagram.isValid())
            handleReply(datagram.data(), datagram.senderAddress());
    }
}

void UdpDiscovery::handleReply(const QByteArray &payload, const QHostAddress &source)
{
    const std::optional<UdpReply> reply = parseUdpReply(payload);
    if (!reply)
        return;
    bool isV4 = false;
    const QHostAddress sourceV4(source.toIPv4Address(&isV4));
    // An address stated in the reply wins over the sender's. With neither, the text is empty and
    // the reply is dropped.
    const QString ip = reply->ip.value_or(isV4 ? sourceV4.toString() : QString());
    if (ip.isEmpty() || m_ownAddresses.contains(ip) || !isDottedIpv4(ip))
        return;
    const QString displayCode = reply->displayCode.value_or(QString());
    if (displayCode.isEmpty())
        return;
    const QString id = reply->id.value_or(QStringLiteral("udp-quorvel-") + ip);
    const bool known = m_devices.count(id) != 0;
    // A full list still refreshes the devices it knows; only new ids are turned away.
    if (!known && static_cast<int>(m_devices.size()) >= m_options.maxDevices)
        return;

    ReceiverDevice device;
    device.uuid = id;
    device.name = reply->name && !reply->name->isEmpty() ? *reply->name : ip;
    device.displayCode = displayCode;
    device.ip = ip;
    m_lastSeen[id] = m_options.now();
    // A reply restores the full allowance, so only misses in a row count.
    m_missCount[id] = kMissesAllowed;
    m_devices[id] = device;
    if (!known && m_onFound)
        m_onFound(device);
}

// A silence of over 5000 ms costs one miss and restarts the period. From 10, nine misses leave 1
// and the tenth removes the device, after more than 50 s without a reply.
void UdpDiscovery::sweep()
{
    const qint64 now = m_options.now();
    QStringList gone;
    for (auto &[id, seen] : m_lastSeen) {
        if (now - seen <= kSilentPeriodMs)
            continue;
        const auto count = m_missCount.find(id);
        const int left = count == m_missCount.end() ? kMissesAllowed : count->second;
        if (left <= 1) {
            // Only noted here, because erasing from m_lastSeen would break the running loop.
            gone << id;
        } else {
            m_missCount[id] = left - 1;
            seen = now;
        }
    }
    // The lost callback may delete this object, which the QPointer shows. If it calls stop
    // instead, the maps are empty and the remaining ids are skipped.
    QPointer<UdpDiscovery> self(this);
    for (const QString &id : gone) {
        m_lastSeen.erase(id);
        m_missCount.erase(id);
        const auto it = m_devices.find(id);
        if (it == m_devices.end())
            continue;
        // Copied before the erase, which ends the life of the entry the iterator points to.
        const ReceiverDevice device = it->second;
        m_devices.erase(it);
        if (m_onLost)
            m_onLost(device);
        if (!self)
            return;
    }
}

} // namespace quorvel
