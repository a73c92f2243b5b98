/*
 * Merges the receivers reported by a DNS-SD browse and by the UDP probe into one list for QML.
 * startDiscovery ties both sources to handlers here, which check the outside values and pass them
 * to addDevice or removeDevice; those two change the list and then emit devicesChanged.
 * stopDiscovery ends the sources but keeps the list, which dispose empties.
 */
#include "connection/discovery/device_discovery.h"

#include "base/logging.h"
#include "base/qml_singletons.h"

#include <cstdio>
#include <optional>

namespace quorvel {

namespace {

// "1.4.2" is a release; "1.4.2-beta" is not.
bool isReleaseVersion(const QString &version) { return !version.contains(QLatin1Char('-')); }

// A TXT entry by its key; DNS-SD keys are compared without case ("VER" is
// "ver"). None when the record has no such key.
std::optional<QString> txtEntry(const DnsSdService &service, const char *key)
{
    const QLatin1String wanted(key);
    // A scan instead of a map lookup, since QMap compares its keys with case.
    for (auto it = service.txt.cbegin(); it != service.txt.cend(); ++it) {
        if (it.key().compare(wanted, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return std::nullopt;
}

QString txtValue(const DnsSdService &service, const char *key)
{
    return txtEntry(service, key).value_or(QString());
}

} // namespace

// m_parts is declared before m_mdns and so is built first; the factory has to be read from it, as
// parts has been moved from by then.
DeviceDiscovery::DeviceDiscovery(Parts parts, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_mdns(serviceType(), m_parts.createBrowser)
{
}

DeviceDiscovery::~DeviceDiscovery()
{
    // The sources' handlers capture this, so both sources end before the members they write to are
    // destroyed.
    m_mdns.stop();
    m_udp.reset();
}

DeviceDiscovery *DeviceDiscovery::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<DeviceDiscovery>(engine, "DeviceDiscovery");
}

// A repeated call leaves running sources alone, but tries again one that failed to start earlier.
void DeviceDiscovery::startDiscovery()
{
    m_mdns.start([this](const DnsSdEvent &event) { onMdnsEvent(event); });
    if (!m_udp) {
        auto found = [this](const ReceiverDevice &device) { onUdpDeviceFound(device); };
        auto lost = [this](const ReceiverDevice &device) { onUdpDeviceLost(device); };
        m_udp = m_parts.createUdpDiscovery ? m_parts.createUdpDiscovery(found, lost)
                                           : std::make_unique<UdpDiscovery>(found, lost);
    }
    // A custom factory may return null; discovery then goes on without the UDP probe.
    if (m_udp)
        m_udp->start();
    if (!m_running) {
        m_running = true;
        Q_EMIT runningChanged();
    }
}

void DeviceDiscovery::stopDiscovery()
{
    m_mdns.stop();
    if (m_udp) {
        m_udp->stop();
        m_udp.reset();
    }
    if (m_running) {
        m_running = false;
        Q_EMIT runningChanged();
    }
}

void DeviceDiscovery::dispose() { m_devices.clear(); }

void DeviceDiscovery::onMdnsEvent(const DnsSdEvent &event)
{
    const DnsSdService &service = event.service;
    switch (event.kind) {
    case DnsSdEvent::Kind::found: {
        // Presence is asked for first: txtValue turns a missing "ver" into "", which has no "-"
        // and would pass as a release.
        if (!txtEntry(service, "ver") || !isReleaseVersion(txtValue(service, "ver")))
            return;
        const QString txtIp = txtValue(service, "ip");
        const QString address = !txtIp.isEmpty() ? txtIp : service.address;
        const QString displayCode = txtValue(service, "dc");
        std::printf("dc: %s\n", displayCode.toUtf8().constData());
        std::fflush(stdout);
        // The address is connected to later: never a host name.
        if (!isDottedIpv4(address) || !isDigitsOnly(displayCode))
            return;
        ReceiverDevice device;
        device.uuid = service.name;
        device.name = txtEntry(service, "fn").value_or(QStringLiteral("Quorvel"));
        device.type = serviceType();
        device.displayCode = displayCode;
        device.ip = address;
        addDevice(std::move(device));
        break;
    }
    // Nothing to do: the found event already brought the TXT record and the address.
    case DnsSdEvent::Kind::resolved:
        break;
    case DnsSdEvent::Kind::lost: {
        bool ours = false;
        for (const QString &value : service.txt)
            ours = ours || value == QLatin1String("Quorvel");
        if (const auto uuid = txtEntry(service, "uuid"); ours && uuid)
            removeDevice(*uuid);
        break;
    }
    }
}

// UdpDiscovery lets through any display code that is not empty; the digits-only rule is applied
// here, as for DNS-SD.
void DeviceDiscovery::onUdpDeviceFound(const ReceiverDevice &device)
{
    if (isDigitsOnly(device.displayCode) && isDottedIpv4(device.ip))
        addDevice(device);
}

void DeviceDiscovery::onUdpDeviceLost(const ReceiverDevice &device) { removeDevice(device.uuid); }

void DeviceDiscovery::addDevice(ReceiverDevice device)
{
    const qsizetype removed =
        m_devices.removeIf([&device](const ReceiverDevice &listed) { return listed.ip == device.ip; });
    if (removed == 0 && m_devices.size() >= m_parts.maxDevices) {
        appLogger().fine(QStringLiteral("Device list full; a further receiver is not listed"));
        return;
    }
    // Numbered only once it is sure to be listed. Numbers start at 1 and are not reused, so a
    // replacement differs from the entry it replaced.
    device.instance = m_nextInstance++;
    m_devices.append(std::move(device));
    Q_EMIT devicesChanged();
}

void DeviceDiscovery::removeDevice(const std::optional<QString> &uuid)
{
    if (!uuid)
        return;
    for (qsizetype i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i].uuid == *uuid) {
            m_devices.removeAt(i);
            // Emitted after the removal and followed by a return, so a slot that changes the list
            // cannot upset the loop.
            Q_EMIT devicesChanged();
            return;
        }
    }
}

// Builds a copy at each read; QML sees later changes by reading again after devicesChanged.
QVariantList DeviceDiscovery::devicesForQml() const
{
    QVariantList list;
    list.reserve(m_devices.size());
    for (const ReceiverDevice &device : m_devices)
        list << QVariant::fromValue(device);
    return list;
}

} // namespace quorvel
