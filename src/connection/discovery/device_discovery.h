#pragma once
// The app-wide list of receivers found on the local network, filled by a
// DNS-SD browse for "_kx-quorvel._tcp" and by the UDP probe. The device-list
// page starts discovery after its first frame and stops it when it closes.
//
// A service is listed when its TXT "ver" is a release (no "-"), its "dc" is
// digits only and its address (TXT "ip", else the resolver's IPv4 address)
// is a dotted IPv4 literal; it is removed by the TXT "uuid" of its loss.
// Adding a device drops every entry with the same address first, so a
// receiver found by both sources is listed once, as last reported. The list
// holds at most maxDevices entries: a new one beyond that is not listed.

#include "connection/discovery/dns_sd_browser.h"
#include "connection/discovery/receiver_device.h"
#include "connection/discovery/udp_discovery.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class DeviceDiscovery : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString serviceType READ serviceType CONSTANT)
    Q_PROPERTY(QVariantList devices READ devicesForQml NOTIFY devicesChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)

public:
    using UdpDiscoveryFactory =
        std::function<std::unique_ptr<UdpDiscovery>(UdpDiscovery::OnDevice found, UdpDiscovery::OnDevice lost)>;
    struct Parts {
        // None: no DNS-SD browse.
        DnsSdBrowserFactory createBrowser;
        // None: a UdpDiscovery with its standard options.
        UdpDiscoveryFactory createUdpDiscovery;
        int maxDevices = 256;
    };

    // No default constructor: QML would make its own instead of calling create().
    explicit DeviceDiscovery(Parts parts, QObject *parent = nullptr);
    ~DeviceDiscovery() override;

    static DeviceDiscovery *create(QQmlEngine *engine, QJSEngine *);
    static QString serviceType() { return ReceiverDevice::serviceType(); }

    Q_INVOKABLE void startDiscovery();
    Q_INVOKABLE void stopDiscovery();
    // Empties the list without notifying.
    Q_INVOKABLE void dispose();
    bool isRunning() const { return m_running; }

    void addDevice(ReceiverDevice device);
    void removeDevice(const std::optional<QString> &uuid);
    void onMdnsEvent(const DnsSdEvent &event);
    void onUdpDeviceFound(const ReceiverDevice &device);
    void onUdpDeviceLost(const ReceiverDevice &device);

    const QList<ReceiverDevice> &devices() const { return m_devices; }
    QVariantList devicesForQml() const;
    UdpDiscovery *udpDiscovery() const { return m_udp.get(); }

Q_SIGNALS:
    void devicesChanged();
    void runningChanged();

private:
    Parts m_parts;
    MdnsBrowser m_mdns;
    std::unique_ptr<UdpDiscovery> m_udp;
    QList<ReceiverDevice> m_devices;
    qint64 m_nextInstance = 1;
    bool m_running = false;
};

} // namespace quorvel
