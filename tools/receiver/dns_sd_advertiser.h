#pragma once
// The reference receiver's DNS-SD advertisement: one "_kx-quorvel._tcp"
// service on the local Avahi daemon (through the system D-Bus, or the bus
// DBUS_SYSTEM_BUS_ADDRESS names) with the TXT keys a receiver announces.
// Avahi runs on a thread of its own; start() waits until the service is
// established or has failed.

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace quorvel::receiver {

struct DnsSdAdvertisement {
    QString name = QStringLiteral("quorvel-reference-receiver");
    QString type = QStringLiteral("_kx-quorvel._tcp");
    quint16 port = 5100;
    // "key=value" strings in order, e.g. ver, ip, dc, fn, uuid and the marker.
    std::vector<std::pair<QString, QString>> txt;
};

class DnsSdAdvertiser
{
public:
    DnsSdAdvertiser();
    ~DnsSdAdvertiser();

    // True once the daemon confirmed the service (within timeoutMs).
    bool start(const DnsSdAdvertisement &advertisement, int timeoutMs = 10000);
    void stop();
    QString errorString() const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace quorvel::receiver
