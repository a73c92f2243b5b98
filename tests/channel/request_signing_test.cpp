/*
 * Pins down how a request is signed and where the signature is put. The signed text is the
 * timestamp, a "#" and a JSON object of the parameters sorted by name; its HMAC-SHA256, keyed with
 * the path, is the signature. Fixed vectors check both stages, and the later tests check rounding
 * of the time and the two places a signature can go, reusing a vector or computeSignature() for
 * the expected value.
 */
#include "connection/channel/request_signing.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace std::chrono;

// Expected signatures were computed apart from this code, with
//   printf '%s' "$message" | openssl dgst -sha256 -hmac "$path"
// (and python's hmac module for the empty key, which openssl refuses).
TEST(ChannelSigning, Vectors)
{
    struct Case {
        const char *name;
        QString path;
        QueryParams params;
        qint64 timestamp;
        const char *message;
        const char *signature;
    };
    // The parameters are listed out of order to show the sorting, and an empty value stays in the
    // text as "". Values are signed raw: the second case keeps its umlauts, spaces, + and & as
    // plain UTF-8 instead of percent-encoding them.
    const std::vector<Case> cases = {
        {"unsorted-params-empty-key",
         QString(),
         {{"token", ""}, {"displayCode", "1"}, {"clientId", "c"}},
         1,
         R"(1#{"clientId":"c","displayCode":"1","token":""})",
         "5150f2e2617c2c6a19723a583a23aee0e22ad000c93a7b03e4856579e839c72a"},
        {"non-ascii-value",
         QStringLiteral("/tunnel/ws"),
         {{"clientId", "pc-7"}, {"displayCode", "84017418"}, {"token", QStringLiteral(u"Grüße 名前 a+b&c=d")},
          {"role", "client"}},
         1700000000123,
         "1700000000123#{\"clientId\":\"pc-7\",\"displayCode\":\"84017418\",\"role\":\"client\","
         "\"token\":\"Grüße 名前 a+b&c=d\"}",
         "a53ef7fa41ba96e4a228fedf3266ee86c470b108cac109032147c03b339cb60f"},
        {"negative-time",
         QStringLiteral("/v1/instance"),
         {{"instanceIndex", "5"}, {"groupId", "66058"}},
         -1,
         R"(-1#{"groupId":"66058","instanceIndex":"5"})",
         "22fbe7dc8d0e63ce8a7ae60aa086f31afebbeba21cc8b6ffee504fb28f277570"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The text is compared before the signature, so a failure tells a wrongly built message
        // from a wrong key or hash.
        EXPECT_EQ(signatureMessage({}, c.params, c.timestamp), QByteArray(c.message));
        EXPECT_EQ(computeSignature({}, c.path, c.params, c.timestamp), QString::fromLatin1(c.signature));
    }
}

TEST(ChannelSigning, TimestampRoundsTowardMinusInfinity)
{
    // -999 microseconds is -0.999 ms, which goes down to -1; cutting off the fraction would give
    // 0. Likewise -1.001 ms becomes -2, while 1.999 ms becomes 1.
    EXPECT_EQ(signatureTimestamp(WallClock::time_point(-microseconds(999))), -1);
    EXPECT_EQ(signatureTimestamp(WallClock::time_point(-microseconds(1000))), -1);
    EXPECT_EQ(signatureTimestamp(WallClock::time_point(-microseconds(1001))), -2);
    EXPECT_EQ(signatureTimestamp(WallClock::time_point(microseconds(1999))), 1);
}

TEST(ChannelSigning, QueryStringPutsSignatureLast)
{
    // The query keeps this order, with extra after token, although the signed text is sorted. The
    // token holds a space, a plus and an ampersand, which the query must write as +, %2B and %26.
    const QueryParams params{{"clientId", "c"}, {"displayCode", "1"}, {"token", "p w+&"}, {"extra", "x"}};
    const auto time = WallClock::time_point(milliseconds(1700000000123));
    const SignedRequest request =
        signRequest(QStringLiteral("wss://10.1.2.3:5100"), QString(), params, SignatureLocation::queryString, time);
    EXPECT_FALSE(request.headers.has_value());
    EXPECT_EQ(request.uriText,
              QStringLiteral("wss://10.1.2.3:5100/?clientId=c&displayCode=1&token=p+w%2B%26&extra=x"
                             "&x-timestamp=1700000000123&x-signature=") +
                  computeSignature({}, QString(), params, 1700000000123));
    // Parsed again from the QUrl, to show that the address really used ends with the signature
    // too, not just its text form.
    const QUrlQuery query(request.uri);
    EXPECT_EQ(query.queryItems().last().first, QStringLiteral("x-signature"));
    EXPECT_EQ(request.uri.host(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(request.uri.port(), 5100);
    // The empty path keys the signature; the request target is still "/".
    EXPECT_EQ(request.uri.path(), QStringLiteral("/"));
}

TEST(ChannelSigning, HeaderLeavesQueryAlone)
{
    const QueryParams params{{"instanceIndex", "5"}, {"groupId", "66058"}};
    // Path, parameters and the time, which rounds to -1, match the negative-time vector, so the
    // same signature must come out.
    const SignedRequest request = signRequest(QStringLiteral("https://api.example"), QStringLiteral("/v1/instance"),
                                              params, SignatureLocation::header,
                                              WallClock::time_point(-microseconds(999)));
    EXPECT_EQ(request.uriText, QStringLiteral("https://api.example/v1/instance?instanceIndex=5&groupId=66058"));
    // Must be fatal, because the next lines dereference the optional.
    ASSERT_TRUE(request.headers.has_value());
    EXPECT_EQ(request.headers->value("x-timestamp"), QStringLiteral("-1"));
    EXPECT_EQ(request.headers->value("x-signature"),
              QStringLiteral("22fbe7dc8d0e63ce8a7ae60aa086f31afebbeba21cc8b6ffee504fb28f277570"));
}
