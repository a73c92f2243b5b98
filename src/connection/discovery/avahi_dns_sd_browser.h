#pragma once
// The DNS-SD browse on the local Avahi daemon (through its client library and
// the system D-Bus; DBUS_SYSTEM_BUS_ADDRESS names another bus). Avahi's
// browse events carry no TXT record and its removal neither TXT nor address,
// so each new service is resolved once (IPv4) and reported as found with its
// TXT and address; its TXT is kept under the service name and reported with
// its loss, when the last interface that saw it lost it.

#include "connection/discovery/dns_sd_browser.h"

#include <memory>

namespace quorvel {

class AvahiDnsSdBrowser : public DnsSdBrowser
{
public:
    AvahiDnsSdBrowser();
    ~AvahiDnsSdBrowser() override;

    bool start(const QString &serviceType, Handler handler) override;
    void stop() override;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace quorvel
