/*
 * Checks the conversion between a numeric display code and the IPv4 addresses it may stand for.
 * The decoder splits the number into three low octets and an optional instance index, and
 * candidateAddresses puts possible first octets in front of them. The decoding and address tests
 * build most inputs with codeOf, so its bit layout must match the decoder's. The last test reads
 * the interfaces of the machine it runs on.
 */
#include "connection/channel/display_code.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Packs the octets into the low 24 bits and the instance above them: codeOf(5, 1, 2, 10) is 5 *
// 2^24 + 65536 + 512 + 10 = 83952138. An octet above 255 would spill into its neighbour.
QString codeOf(uint64_t instance, int o2, int o3, int o4)
{
    return QString::number((instance << 24) | (uint64_t(o2) << 16) | (uint64_t(o3) << 8) | uint64_t(o4));
}

struct DecodeCase {
    QString code;
    std::vector<int> octets;
    std::optional<int64_t> instance;
};

} // namespace

TEST(ChannelDisplayCode, DecodesOctetsAndInstance)
{
    // A zero quotient gives no instance, not 0. In the all-nines code, 10^n is a multiple of 2^24
    // for n >= 24, so 10^n - 1 ends in 24 set bits.
    const std::vector<DecodeCase> cases = {
        {codeOf(5, 1, 2, 10), {1, 2, 10}, 5},
        {codeOf(0, 192, 168, 10), {192, 168, 10}, std::nullopt},
        {QStringLiteral("0"), {0, 0, 0}, std::nullopt},
        {QStringLiteral("000") + codeOf(5, 1, 2, 10), {1, 2, 10}, 5},
        {QStringLiteral("+16777216"), {0, 0, 0}, 1},
        // 2^87 + 7: the quotient is 2^63, beyond the 64-bit range: clamped.
        {QStringLiteral("154742504910672534362390535"), {0, 0, 7}, INT64_MAX},
        // Far beyond the clamp: the octets stay exact.
        {QStringLiteral("9999999999999999999999999999"), {255, 255, 255}, INT64_MAX},
        // Just inside the range: quotient 2^63 - 1.
        {QStringLiteral("154742504910672534345613319"), {0, 0, 7}, INT64_MAX},
        {QStringLiteral("154742504910672534345613318"), {0, 0, 6}, INT64_MAX},
        {QStringLiteral("-1"), {0xff, 0xff, 0xff}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const auto decoded = decodeDisplayCode(c.code);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->octet(1), c.octets[0]);
        EXPECT_EQ(decoded->octet(2), c.octets[1]);
        EXPECT_EQ(decoded->octet(3), c.octets[2]);
        EXPECT_EQ(decoded->instanceIndex, c.instance);
    }
}

TEST(ChannelDisplayCode, RejectsNonDigits)
{
    // A sign alone is refused, though "+16777216" and "-1" decode above. The last entry holds
    // Arabic-Indic digits, so a Unicode-wide digit test would wrongly accept it.
    for (const char *bad : {"", "+", "-", "12a", " 12", "1.5", "١٢"})
        EXPECT_FALSE(decodeDisplayCode(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(ChannelDisplayCode, CandidateAddresses)
{
    struct Case {
        const char *name;
        QString code;
        QStringList locals;
        QStringList expected;
    };
    // With no interfaces, 10 is always tried, 172 only for a second octet of 16 to 31, and 192
    // only for 168. Repeated prefixes give one address.
    const std::vector<Case> cases = {
        // Local prefixes come first, in order; public fixed prefixes are not tried.
        {"locals-then-private-fixed", codeOf(0, 1, 2, 10), {"192.168.1.20", "10.0.0.5"},
         {"192.1.2.10", "10.1.2.10"}},
        {"no-interfaces-private-octets", codeOf(0, 168, 2, 10), {},
         {"10.168.2.10", "192.168.2.10"}},
        {"no-interfaces-172-private", codeOf(0, 20, 0, 1), {}, {"172.20.0.1", "10.20.0.1"}},
        {"172-range-bounds", codeOf(0, 31, 255, 254), {}, {"172.31.255.254", "10.31.255.254"}},
        {"172-just-outside", codeOf(0, 32, 0, 1), {}, {"10.32.0.1"}},
        {"zero-code", QStringLiteral("0"), {}, {"10.0.0.0"}},
        {"repeated-local-prefixes", codeOf(7, 16, 0, 9), {"172.16.4.4", "172.17.9.9", "8.8.1.1"},
         {"172.16.0.9", "8.16.0.9", "10.16.0.9"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeDisplayCode(c.code);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(candidateAddresses(*decoded, c.locals), c.expected);
    }
}

TEST(ChannelDisplayCode, LocalAddressesAreUsableIpv4)
{
    // A machine without usable interfaces yields an empty list, which passes.
    for (const QString &address : listLocalAddresses()) {
        EXPECT_FALSE(address.startsWith(QLatin1String("127."))) << address.toStdString();
        EXPECT_FALSE(address.startsWith(QLatin1String("169.254."))) << address.toStdString();
        EXPECT_EQ(address.count(QLatin1Char('.')), 3) << address.toStdString();
    }
}
