/*
 * Turns a typed display code into the addresses at which the receiver may be found. The number
 * holds the last three octets of an IPv4 address in its low 24 bits and an optional instance index
 * above them. The first octet is not in the code, so candidateAddresses() tries those of the local
 * addresses and then the private ranges.
 */
#include "connection/channel/display_code.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <limits>

namespace quorvel {

// Index 0 is the highest byte, which is 0 for a 24-bit group. For 131844 (0x020304), indexes 1 to
// 3 give 2, 3 and 4.
int DecodedDisplayCode::octet(int index) const
{
    return static_cast<int>((groupId >> (8 * (3 - index))) & 0xff);
}

// "16909060" is 1 x 2^24 + 131844, so the instance index is 1 and the group is 131844. An empty
// text, a lone sign or any character but a digit gives no result.
std::optional<DecodedDisplayCode> decodeDisplayCode(const QString &code)
{
    qsizetype pos = 0;
    bool negative = false;
    if (pos < code.size() && (code[pos] == QLatin1Char('+') || code[pos] == QLatin1Char('-'))) {
        negative = code[pos] == QLatin1Char('-');
        ++pos;
    }
    if (pos >= code.size())
        return std::nullopt;

    constexpr uint32_t groupModulus = 1u << 24;
    // N is followed with saturation: once it reaches the cap the quotient is
    // the 64-bit maximum whatever follows.
    using u128 = unsigned __int128;
    // This is 2^87. Below it the quotient fits in 63 bits, and one more digit stays far within 128
    // bits.
    const u128 cap = (static_cast<u128>(std::numeric_limits<int64_t>::max()) + 1) << 24;
    u128 value = 0;
    bool saturated = false;
    uint32_t remainder = 0;
    for (; pos < code.size(); ++pos) {
        const QChar c = code[pos];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const unsigned digit = static_cast<unsigned>(c.unicode() - '0');
        // Reducing at every digit keeps the group exact for a code of any length, even after the
        // quotient has saturated.
        remainder = static_cast<uint32_t>((static_cast<uint64_t>(remainder) * 10 + digit) % groupModulus);
        if (!saturated) {
            value = value * 10 + digit;
            if (value >= cap)
                saturated = true;
        }
    }

    DecodedDisplayCode decoded;
    if (negative) {
        // The remainder of a negative number is taken as non-negative; the
        // quotient is never positive, so there is no instance index.
        decoded.groupId = remainder == 0 ? 0 : groupModulus - remainder;
        return decoded;
    }
    decoded.groupId = remainder;
    const int64_t quotient = saturated ? std::numeric_limits<int64_t>::max()
                                       : static_cast<int64_t>(value >> 24);
    // A plain group such as "131844" has the quotient 0 and leaves the index unset.
    if (quotient >= 1)
        decoded.instanceIndex = quotient;
    return decoded;
}

QStringList listLocalAddresses()
{
    QStringList addresses;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() ||
                ip.isLinkLocal())
                continue;
            addresses << ip.toString();
        }
    }
    return addresses;
}

namespace {

bool inPrivateRange(int first, int second)
{
    return first == 10 || (first == 172 && second >= 16 && second <= 31) ||
           (first == 192 && second == 168);
}

} // namespace

QStringList candidateAddresses(const DecodedDisplayCode &code, const QStringList &localAddresses)
{
    const QString tail = QStringLiteral(".%1.%2.%3").arg(code.octet(1)).arg(code.octet(2)).arg(code.octet(3));
    QStringList candidates;
    auto add = [&](const QString &prefix) {
        const QString candidate = prefix + tail;
        if (!candidates.contains(candidate))
            candidates << candidate;
    };
    for (const QString &local : localAddresses)
        add(local.section(QLatin1Char('.'), 0, 0));
    for (const int fixed : {172, 10, 192}) {
        if (inPrivateRange(fixed, code.octet(1)))
            add(QString::number(fixed));
    }
    return candidates;
}

} // namespace quorvel
