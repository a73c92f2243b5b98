// Masking of secrets in text that reaches a log line: control frames (as the
// channel socket and the control data channel log them), SDP and URLs.
#include "base/masking.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(Masking, ChannelFrameTable)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        // The secret keys, with escapes and spaces.
        {R"({"reconnectionToken":"a\"b","credential" : "c","keyHex":"d","saltHex":"e","sdp":"f"})",
         R"({"reconnectionToken":"***","credential" : "***","keyHex":"***","saltHex":"***","sdp":"f"})"},
        // SDP inside a frame: the password to its escaped line end, nothing else.
        {R"({"data":{"sdp":"v=0\r\na=ice-ufrag:Uf1\r\na=ice-pwd:Pw+Chars/9\r\na=ice-options:trickle\r\n"}})",
         R"({"data":{"sdp":"v=0\r\na=ice-ufrag:Uf1\r\na=ice-pwd:***\r\na=ice-options:trickle\r\n"}})"},
        // An escaped slash is part of the password; a quote ends the string.
        {R"({"sdp":"a=ice-pwd:ab\/cd\nm=video"})", R"({"sdp":"a=ice-pwd:***\nm=video"})"},
        {R"({"sdp":"a=ice-pwd:last","type":"answer"})", R"({"sdp":"a=ice-pwd:***","type":"answer"})"},
        // Plain SDP, as a log line may carry it.
        {"a=ice-pwd:PlainPw0\r\na=setup:actpass\r\n", "a=ice-pwd:***\r\na=setup:actpass\r\n"},
        // URLs with a user and password, with and without the slashes.
        {R"({"urls":["turn://relay-user:Pa55@10.0.0.1:3478","turn:u2:P2@h?transport=tcp","stun:10.0.0.1"]})",
         R"({"urls":["turn://***@10.0.0.1:3478","turn:***@h?transport=tcp","stun:10.0.0.1"]})"},
        // Text that is not JSON.
        {"Invalid message turns:alice:s3cret@relay.example (not JSON)",
         "Invalid message turns:***@relay.example (not JSON)"},
        // A password or token as a key or as a query parameter of a URL.
        {R"({"password":"1234","token":"t"} wss://10.0.0.1:10200/?clientId=c&token=1234&signature=ab#x)",
         R"({"password":"***","token":"***"} wss://10.0.0.1:10200/?clientId=c&token=***&signature=***#x)"},
        // No secret: unchanged.
        {R"({"hostName":"ann@room","name":"Contact: me@example","ice-pwd":1})",
         R"({"hostName":"ann@room","name":"Contact: me@example","ice-pwd":1})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(maskChannelSecrets(QString::fromUtf8(c.in)).toStdString(), c.out);
    }
}

// Frames of up to a megabyte are masked before they are logged: texts that
// would make a backtracking pattern take quadratic time are masked in one pass.
TEST(Masking, LargeHostileTexts)
{
    QString colons;
    for (int i = 0; i < 250'000; ++i)
        colons += QStringLiteral("a:");
    EXPECT_EQ(maskChannelSecrets(colons + QStringLiteral("x@h")), QStringLiteral("a:***@h"));
    QString dots;
    for (int i = 0; i < 250'000; ++i)
        dots += QStringLiteral("a.");
    const QString dotted = dots + QStringLiteral("@h a=ice-pwd:") + dots + QStringLiteral("\r\n");
    EXPECT_EQ(maskChannelSecrets(dotted), dots + QStringLiteral("@h a=ice-pwd:***\r\n"));
    const QString token = QStringLiteral(R"({"reconnectionToken":")") + dots + QStringLiteral(R"(\"x"})");
    EXPECT_EQ(maskChannelSecrets(token), QStringLiteral(R"({"reconnectionToken":"***"})"));
}

TEST(Masking, UrlWithoutQuery)
{
    EXPECT_EQ(urlWithoutQuery(QStringLiteral("wss://h:1/p?token=x#f")), QStringLiteral("wss://h:1/p"));
    EXPECT_EQ(urlWithoutQuery(QStringLiteral("wss://h:1#f?x")), QStringLiteral("wss://h:1"));
    EXPECT_EQ(urlWithoutQuery(QStringLiteral("wss://h:1")), QStringLiteral("wss://h:1"));
}

TEST(Masking, JsonStringsUseTheSameRules)
{
    const auto masked = maskJsonSecrets(nlohmann::ordered_json{
        {"sdp", "a=ice-ufrag:U\r\na=ice-pwd:Pw1\r\n"},
        {"url", "turn:user:pass@h"},
        {"Password", "p"},
        {"note", "plain"}});
    EXPECT_EQ(masked.dump(),
              R"({"sdp":"a=ice-ufrag:U\r\na=ice-pwd:***\r\n","url":"turn:***@h","Password":"***","note":"plain"})");
}
