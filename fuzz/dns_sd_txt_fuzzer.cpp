// libFuzzer target for DNS-SD TXT records as a receiver announces them: the
// input is split into strings at newlines. The result stays within its
// limits, and only a service with a release version, a numeric display code
// and a dotted IPv4 address is listed.
#include "connection/discovery/device_discovery.h"
#include "connection/discovery/dns_sd_browser.h"
#include "fuzz_support.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> strings = fuzz::bytesOf(data, size).split('\n');
    const QMap<QString, QString> txt = parseTxtStrings(strings);
    fuzz::check(txt.size() <= kMaxTxtEntries, "at most the entry limit");
    for (auto it = txt.begin(); it != txt.end(); ++it)
        fuzz::check(!it.key().isEmpty(), "no empty key");

    DeviceDiscovery discovery{DeviceDiscovery::Parts{}};
    discovery.onMdnsEvent(DnsSdEvent{DnsSdEvent::Kind::found,
                                     DnsSdService{QStringLiteral("svc"), DeviceDiscovery::serviceType(), txt, {}}});
    for (const ReceiverDevice &device : discovery.devices()) {
        fuzz::check(isDottedIpv4(device.ip), "a listed address is a dotted IPv4 literal");
        fuzz::check(isDigitsOnly(device.displayCode), "a listed display code is digits only");
    }
    discovery.onMdnsEvent(DnsSdEvent{DnsSdEvent::Kind::lost,
                                     DnsSdService{QStringLiteral("svc"), DeviceDiscovery::serviceType(), txt, {}}});
    return 0;
}
