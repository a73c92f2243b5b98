// The SFU's JSON-RPC texts as the channel signal writes and reads them:
// requests and their replies matched by id, offers and trickles from the SFU,
// error objects, texts that are not JSON, and requests that go unanswered.
#include "connection/presentation/channel_sfu_signal.h"

#include "log_capture.h"
#include "test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::LogCapture;
using quorvel::test::waitFor;
using Json = nlohmann::ordered_json;

namespace {

// Joins a ChannelSfuSignal to plain recorders: texts it sends land in `sent`, and each handler
// stores what it was given, so a test calls the signal and then reads the fields. The lambdas
// capture `this`, so a Rig has to stay where it was constructed; a copy's handlers would still
// write to the first object.
struct Rig {
    Rig()
    {
        // The counter is raised before use, so the first request of each Rig is "id-1". That lets
        // the tests write matching replies by hand.
        signal.setIdSource([this] { return QStringLiteral("id-%1").arg(++ids); });
        signal.onnegotiate = [this](const SfuDescription &d) { offers.push_back(d); };
        signal.ontrickle = [this](const SfuCandidate &c, int target) { trickles.emplace_back(c, target); };
        signal.onerror = [this](const QString &why) { errors << why; };
        signal.onready = [this] { ++ready; };
    }
    Json lastSent() const { return Json::parse(sent.last().toStdString()); }

    // Declared before `signal`, whose send callback appends here: members are destroyed in reverse
    // order, so the list outlives the signal.
    QStringList sent;
    ChannelSfuSignal signal{[this](const QString &text) { sent << text; }};
    int ids = 0;
    int ready = 0;
    std::vector<SfuDescription> offers;
    std::vector<std::pair<SfuCandidate, int>> trickles;
    QStringList errors;
};

const SfuDescription kOffer{QStringLiteral("v=0\r\n"), QStringLiteral("offer")};

// Whole texts are compared, not parsed values, so the order of the keys and the absence of spaces
// are checked too.
TEST(SfuSignal, WritesTheRequestsOfTheTable)
{
    Rig rig;
    rig.signal.connect();
    // Ready is reported from within connect(), without waiting for a reply, and connect() itself
    // sends no text: the four entries counted below come from the four calls that follow.
    EXPECT_EQ(rig.ready, 1);
    rig.signal.join(QStringLiteral("room"), QStringLiteral("me"), kOffer, {});
    rig.signal.offer(kOffer, {});
    rig.signal.answer(SfuDescription{QStringLiteral("v=0\r\n"), QStringLiteral("answer")});
    rig.signal.trickle(SfuCandidate{QStringLiteral("candidate:1"), std::nullopt, 0}, 1);
    ASSERT_EQ(rig.sent.size(), 4);
    // In a raw string \r\n stays as backslash escapes, which is how JSON writes the line break
    // held in kOffer.
    EXPECT_EQ(rig.sent[0].toStdString(),
              R"({"method":"join","params":{"sid":"room","uid":"me","offer":{"sdp":"v=0\r\n","type":"offer"}},"id":"id-1"})");
    EXPECT_EQ(rig.sent[1].toStdString(), R"({"method":"offer","params":{"desc":{"sdp":"v=0\r\n","type":"offer"}},"id":"id-2"})");
    EXPECT_EQ(rig.sent[2].toStdString(), R"({"method":"answer","params":{"desc":{"sdp":"v=0\r\n","type":"answer"}}})");
    // A missing sdpMid is written as an explicit null, not left out, while an index of 0 is kept
    // as a number.
    EXPECT_EQ(rig.sent[3].toStdString(),
              R"({"method":"trickle","params":{"target":1,"candidate":{"candidate":"candidate:1","sdpMid":null,"sdpMLineIndex":0}}})");
    // Join and offer carry ids and wait for replies, even with an empty callback; answer and
    // trickle have no id and leave nothing pending.
    EXPECT_EQ(rig.signal.pendingCount(), 2);
}

TEST(SfuSignal, RepliesCompleteOnlyTheRequestWithTheirId)
{
    Rig rig;
    std::optional<SfuDescription> joined;
    rig.signal.join(QStringLiteral("room"), QStringLiteral("me"), kOffer, [&](const SfuDescription &d) { joined = d; });
    rig.signal.onMessage(QStringLiteral(R"({"id":"other","result":{"sdp":"x","type":"answer"}})"));
    EXPECT_FALSE(joined);
    EXPECT_EQ(rig.signal.pendingCount(), 1);
    rig.signal.onMessage(QStringLiteral(R"({"id":"id-1","result":{"sdp":"answer sdp","type":"answer"}})"));
    ASSERT_TRUE(joined);
    // The extra parentheses keep the macro from taking the comma inside the braces as a separator
    // between arguments.
    EXPECT_EQ(*joined, (SfuDescription{QStringLiteral("answer sdp"), QStringLiteral("answer")}));
    // Completed requests are gone: a second reply changes nothing.
    EXPECT_EQ(rig.signal.pendingCount(), 0);
    // Cleared so that a second run of the callback would show.
    joined.reset();
    rig.signal.onMessage(QStringLiteral(R"({"id":"id-1","result":{"sdp":"again","type":"answer"}})"));
    EXPECT_FALSE(joined);
}

TEST(SfuSignal, OffersAndTricklesFromTheSfuReachTheirHandlers)
{
    Rig rig;
    int published = 0;
    QObject::connect(&rig.signal, &SfuSignal::message, [&] { ++published; });
    rig.signal.onMessage(QStringLiteral(R"({"method":"offer","params":{"sdp":"o","type":"offer"}})"));
    rig.signal.onMessage(QStringLiteral(
        R"({"method":"trickle","params":{"target":1,"candidate":{"candidate":"candidate:9","sdpMid":"0","sdpMLineIndex":2}}})"));
    ASSERT_EQ(rig.offers.size(), 1u);
    EXPECT_EQ(rig.offers[0], (SfuDescription{QStringLiteral("o"), QStringLiteral("offer")}));
    ASSERT_EQ(rig.trickles.size(), 1u);
    EXPECT_EQ(rig.trickles[0].second, 1);
    EXPECT_EQ(rig.trickles[0].first, (SfuCandidate{QStringLiteral("candidate:9"), QStringLiteral("0"), 2}));
    // Neither is published as a "message".
    EXPECT_EQ(published, 0);
    // A method with no handler of its own is what goes out through the `message` signal.
    rig.signal.onMessage(QStringLiteral(R"({"method":"ping"})"));
    EXPECT_EQ(published, 1);
}

TEST(SfuSignal, ErrorsAndBadTextsAreLoggedAndChangeNothing)
{
    struct Case {
        // `logged` is only the start of the expected line, since the parser's own wording may
        // follow "err => ".
        const char *text;
        const char *logged;
    };
    const Case cases[] = {
        {R"({"error":{"code":500,"message":"x"}})", "error: code => 500, message => x"},
        {"this is not JSON {", "onmessage: err => "},
        {"[1,2]", "onmessage: err => "},
        {R"({"method":"offer","params":"not an object"})", "onmessage: err => "},
        {R"({"method":"trickle","params":{"target":7,"candidate":{}}})", "onmessage: err => "},
        {R"({"method":"trickle","params":{"target":"0","candidate":{}}})", "onmessage: err => "},
        {R"({"id":"id-1","result":{"sdp":5}})", "onmessage: err => "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A new Rig per case makes the join "id-1" again, the id that the last case answers.
        Rig rig;
        std::optional<SfuDescription> joined;
        rig.signal.join(QStringLiteral("r"), QStringLiteral("u"), kOffer, [&](const SfuDescription &d) { joined = d; });
        LogCapture logs;
        rig.signal.onMessage(QString::fromUtf8(c.text));
        const QStringList severe = logs.messages(LogLevel::Severe);
        ASSERT_EQ(severe.size(), 1);
        EXPECT_TRUE(severe[0].startsWith(QString::fromUtf8(c.logged))) << severe[0].toStdString();
        EXPECT_FALSE(joined);
        // Holds for the last case too: a reply with the right id but a numeric sdp does not use up
        // the request.
        EXPECT_EQ(rig.signal.pendingCount(), 1);
        EXPECT_TRUE(rig.offers.empty());
        EXPECT_TRUE(rig.trickles.empty());
        // An error object from the SFU is only logged; onerror stays silent here, unlike on a
        // timeout.
        EXPECT_TRUE(rig.errors.isEmpty());
    }
}

TEST(SfuSignal, OversizedAndDeepTextsAreRefusedBeforeParsing)
{
    Rig rig;
    LogCapture logs;
    // A space is one byte in UTF-8, so this text is exactly one byte over the limit.
    rig.signal.onMessage(QString(SfuSignal::kMaxTextBytes + 1, QLatin1Char(' ')));
    rig.signal.onMessage(QString(100000, QLatin1Char('[')));
    EXPECT_EQ(logs.messages(LogLevel::Severe).size(), 2);
}

TEST(SfuSignal, AnUnansweredRequestTimesOutIntoTheErrorPath)
{
    Rig rig;
    // Short enough to expire well within the ten-second wait below.
    rig.signal.setRequestTimeout(std::chrono::milliseconds(50));
    bool replied = false;
    rig.signal.join(QStringLiteral("r"), QStringLiteral("u"), kOffer, [&](const SfuDescription &) { replied = true; });
    ASSERT_TRUE(waitFor([&] { return !rig.errors.isEmpty(); }, 10000));
    EXPECT_EQ(rig.errors, QStringList{QStringLiteral("request timed out")});
    EXPECT_EQ(rig.signal.pendingCount(), 0);
    // A late reply finds nothing to complete.
    rig.signal.onMessage(QStringLiteral(R"({"id":"id-1","result":{"sdp":"late","type":"answer"}})"));
    // Covers both moments: neither the timeout nor the late reply may run the join's callback.
    EXPECT_FALSE(replied);
}

TEST(SfuSignal, SentTextsAreLoggedWithoutIcePasswords)
{
    Rig rig;
    LogCapture logs;
    rig.signal.answer(SfuDescription{QStringLiteral("v=0\r\na=ice-pwd:secretpassword123\r\n"), QStringLiteral("answer")});
    const QString all = logs.messages().join(QLatin1Char('\n'));
    // Shows that something was logged, so the missing password below means masking and not an
    // empty log.
    EXPECT_TRUE(all.contains(QStringLiteral("Sent ")));
    EXPECT_FALSE(all.contains(QStringLiteral("secretpassword123")));
    // Only the logged copy is masked; the peer needs the real password for ICE.
    EXPECT_TRUE(rig.sent.last().contains(QStringLiteral("secretpassword123")));
}

TEST(SfuSignal, ReceivedTextsAreMaskedBeforeTheyAreCutForTheLog)
{
    // Secrets that cross the logged length: none of their characters may stay.
    struct Case {
        const char *name;
        QString before, secret, after;
    };
    const QString secret = QStringLiteral("S3cr3tV4lu3xyz");
    const Case cases[] = {
        {"credential", QStringLiteral(R"("credential":")"), secret, QStringLiteral(R"("})")},
        {"password", QStringLiteral(R"("password":")"), secret, QStringLiteral(R"("})")},
        {"turn url", QStringLiteral(R"("urls":"turn:user:)"), secret, QStringLiteral(R"(@relay.example:3478"})")},
    };
    for (const Case &c : cases) {
        // The secret has 14 characters, so each of these values leaves part of it before the cut
        // and part after.
        for (int crossing : {2, 7, 12}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(crossing));
            const QString head = QStringLiteral(R"({"method":"x","params":{"pad":")");
            // Built too long, then shortened by removing dots just after `head`, until its length
            // is kMaxLoggedChars - crossing. For "credential" and 2, the 31 characters of head, 2
            // of separator and 14 of `before` exceed the limit by 47, so 49 dots go and the
            // secret's first two characters are the last ones inside the limit.
            QString text = head + QString(SfuSignal::kMaxLoggedChars, QLatin1Char('.')) + QStringLiteral(R"(",)") + c.before;
            // The secret starts `crossing` characters before the log's cut.
            text.remove(head.size(), text.size() + crossing - SfuSignal::kMaxLoggedChars);
            // `after` closes the string and params, and the last brace closes the message, so the
            // text is complete JSON.
            text += c.secret + c.after + QStringLiteral("}");
            ASSERT_EQ(text.indexOf(c.secret), SfuSignal::kMaxLoggedChars - crossing);
            Rig rig;
            LogCapture logs;
            rig.signal.onMessage(text);
            const QString received = logs.messages().filter(QStringLiteral("Received ")).join(QLatin1Char('\n'));
            ASSERT_FALSE(received.isEmpty());
            // Two characters are the least that any crossing leaves inside the limit, so this
            // check works for all three. Cutting first would lose the closing quote and leave a
            // bare start of the secret.
            EXPECT_FALSE(received.contains(c.secret.left(2))) << received.right(40).toStdString();
        }
    }
}

} // namespace
