#pragma once
// Display codes: the decimal number a receiver shows. Its low 24 bits are the
// last three octets of the receiver's IPv4 address; the rest, when not zero,
// is the receiver's cloud instance index.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace quorvel {

struct DecodedDisplayCode {
    uint32_t groupId = 0; // 0 to 16777215: octets 2, 3 and 4 of the address
    std::optional<int64_t> instanceIndex;

    int octet(int index) const; // 1, 2 or 3: the second, third, fourth octet
    bool operator==(const DecodedDisplayCode &) const = default;
};

// Reads the code as an integer of any length (an optional sign, then digits).
// Gives nothing for an empty text or one with other characters. An instance
// index beyond the 64-bit range is clamped to its maximum.
std::optional<DecodedDisplayCode> decodeDisplayCode(const QString &code);

// The IPv4 addresses of the PC's interfaces, loopback and link-local left
// out, in the order the platform lists them. Empty when listing fails.
QStringList listLocalAddresses();

// The addresses at which the receiver is tried directly: the first octet of
// every local address, then 172, 10 and 192, each followed by the code's
// three octets; repeats removed. The fixed prefixes give a candidate only
// when it falls in a private range (172.16/12, 10/8, 192.168/16), so the
// password is never offered to a public host that merely matches the code.
QStringList candidateAddresses(const DecodedDisplayCode &code, const QStringList &localAddresses);

} // namespace quorvel
