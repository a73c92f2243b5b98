// libFuzzer target for the replies to the discovery probe: a datagram from
// anyone on the local network. A reply that becomes a device carries a
// dotted IPv4 address and a display code, and nothing else is listed.
#include "connection/discovery/udp_discovery.h"
#include "fuzz_support.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload = fuzz::bytesOf(data, size);
    (void)parseUdpReply(payload);
    UdpDiscovery::Options options;
    options.now = [] { return qint64(0); };
    options.interfaceAddresses = [] { return std::optional<QList<QHostAddress>>(QList<QHostAddress>{}); };
    int found = 0;
    UdpDiscovery udp(
        [&found](const ReceiverDevice &device) {
            ++found;
            fuzz::check(isDottedIpv4(device.ip), "a listed address is a dotted IPv4 literal");
            fuzz::check(!device.displayCode.isEmpty(), "a listed device has a display code");
        },
        {}, options);
    udp.handleReply(payload, QHostAddress(QStringLiteral("10.0.0.7")));
    fuzz::check(found <= 1, "one datagram, one device at most");
    return 0;
}
