// libFuzzer target for display codes as typed or handed over in a link: a
// decoded code names a 24-bit group and, when it has one, a positive instance
// index, and its candidate addresses are IPv4 addresses.
#include "connection/channel/display_code.h"
#include "fuzz_support.h"

#include <QHostAddress>

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto code = decodeDisplayCode(fuzz::textOf(data, size));
    if (!code)
        return 0;
    fuzz::check(code->groupId <= 0xffffff, "the group fits 24 bits");
    fuzz::check(!code->instanceIndex || *code->instanceIndex >= 1, "an instance index is positive");
    const QStringList addresses = candidateAddresses(*code, {QStringLiteral("10.1.2.3"), QStringLiteral("8.8.8.8")});
    for (const QString &address : addresses)
        fuzz::check(QHostAddress(address).protocol() == QAbstractSocket::IPv4Protocol, "an IPv4 address");
    return 0;
}
