/*
 * Pins down the JSON text form of the channel messages and the errors for frames that are refused.
 * A frame goes through parseChannelFrame, which gives a message for a known action, a null pointer
 * for an unknown one, or throws ChannelMessageError; toText turns a message back into a frame. The
 * golden frames cover the exact form, and the tables in the later tests cover what is normalised,
 * what is refused and how close reasons map to codes. Each test stands alone and shares only
 * constant data and a small helper.
 */
#include "common/channel_message.h"

#include "base/json_depth.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// One canonical frame per action, written by hand: keys in wire order, every
// optional key present (null or set), compact.
const std::vector<std::string> goldenFrames = {
    R"({"action":"channel-connected","data":{"heartbeatInterval":4000,"heartbeatTimeout":6000,"reconnectionToken":"rt-1","ack":0}})",
    R"({"action":"client-connected","data":{"ack":3}})",
    R"({"action":"display-status","seq":0,"data":{"name":"Room 4","version":"3.2.1","platform":"android","configuration":{},"status":{"moderator":false,"authorize":true}}})",
    R"({"action":"join-display","seq":1,"data":{"clientId":"c-1","name":"Ann","version":"1.0.0","platform":"linux","intent":"remoteScreen","isConnectedViaModeratorMode":false}})",
    R"({"action":"start-present","seq":2,"data":{"sessionId":null}})",
    R"({"action":"present-accepted","seq":3,"data":{"sessionId":"s1","iceServers":[{"username":"u","credential":"pw","urls":["turn:10.0.0.1:3478","stun:10.0.0.1"]}]}})",
    R"({"action":"present-rejected","seq":4,"data":{"sessionId":"s1","reason":{"code":401,"text":null}}})",
    R"({"action":"stop-present","data":{"sessionId":"s1","reason":{"code":401,"text":"user trigger stop present"}}})",
    R"({"action":"pause-present","data":{"sessionId":"s1"}})",
    R"({"action":"resume-present","data":{"sessionId":"s1"}})",
    R"({"action":"present-signal","seq":7,"data":{"sessionId":"s1","type":"candidate","sdp":null,"candidate":"candidate:1 1 UDP 2122252543 10.0.0.2 50000 typ host","sdpMid":"0","sdpMLineIndex":0}})",
    R"({"action":"change-present-quality","data":{"sessionId":"s1","constraints":{"frameRate":30,"width":1920,"height":1080,"decodeHeightLimit":1080}}})",
    R"({"action":"allow-present","seq":9,"data":{"sessionId":"s1"}})",
    R"({"action":"heartbeat","data":{"ack":3}})",
    R"({"action":"channel-closed","data":{"reason":{"code":0,"text":null}}})",
    R"({"action":"start-remote-screen","seq":11,"data":{"sessionId":null}})",
    R"({"action":"stop-remote-screen","seq":12,"data":{"sessionId":"r1"}})",
    R"({"action":"remote-screen-status","seq":13,"data":{"sessionId":"r1","status":"kicked"}})",
    R"({"action":"remote-screen-info","seq":14,"data":{"sessionId":"r1","ionSfuRoom":{"url":"wss://10.0.0.1:7000","roomId":"room","signalOverChannel":true,"iceServers":[]}}})",
    R"({"action":"multicast-info","seq":15,"data":{"sessionId":"m1","ip":"239.0.0.1","videoPort":5004,"audioPort":5006,"ssrc":12345,"keyHex":"00ff","saltHex":"aa","videoRoc":0,"audioRoc":1}})",
    R"({"action":"join-display-rejected","seq":16,"data":{"reason":{"code":403,"text":"busy"}}})",
    R"({"action":"remote-screen-signal","seq":17,"data":{"sessionId":"r1","signal":"{\"method\":\"join\"}"}})",
    R"({"action":"invite-display-group","seq":18,"data":{"hostId":"h","hostName":"Host","displayCode":"123","sessionId":"g"}})",
    R"({"action":"invite-display-group-result","seq":19,"data":{"status":"ok"}})",
    R"({"action":"invite-remote-screen","seq":20,"data":{"sessionId":"r2"}})",
    R"({"action":"stop-display-group","seq":21,"data":{"sessionId":"g","reason":"host left"}})",
};

// Gives a marker text for a null message, so an unexpected unknown action shows up as a readable
// mismatch, not a null dereference. A ChannelMessageError is not caught here and fails the calling
// test.
std::string roundTrip(const std::string &text)
{
    auto message = parseChannelFrame(text);
    if (!message)
        return "<no message>";
    return message->toText();
}

} // namespace

TEST(ChannelCatalogue, GoldenFramesRoundTripByteForByte)
{
    // A new message type needs its own golden frame, or this count fails. The frame must also sit
    // at the position of its enum value, because the loop compares type() with the index:
    // heartbeat, for example, is entry 13, counting from 0.
    ASSERT_EQ(goldenFrames.size(), size_t(channelMessageTypeCount));
    for (size_t i = 0; i < goldenFrames.size(); ++i) {
        SCOPED_TRACE(goldenFrames[i]);
        auto message = parseChannelFrame(goldenFrames[i]);
        ASSERT_TRUE(message);
        EXPECT_EQ(static_cast<size_t>(message->type()), i);
        EXPECT_EQ(message->toText(), goldenFrames[i]);
        // The copy is compared through its text, so a field that clone() dropped would show up
        // here as null or missing.
        EXPECT_EQ(message->clone()->toText(), goldenFrames[i]);
        // These are the types whose golden frame has an "ack" key in its data. The flag belongs to
        // the type, not to whether a value is set.
        const bool ackType = message->type() == ChannelMessageType::channelConnected ||
                             message->type() == ChannelMessageType::clientConnected ||
                             message->type() == ChannelMessageType::heartbeat;
        EXPECT_EQ(message->carriesAck(), ackType);
    }
}

TEST(ChannelCatalogue, NormalisedOnWrite)
{
    // Each pair is a received frame and the text written back. Null is not the only filler: a
    // missing or null "iceServers" becomes [] in present-accepted but is left out of
    // remote-screen-info, a null "decodeHeightLimit" becomes 0, and "configuration" is written as
    // {} whatever it held. A null "seq" counts as absent, so the key is dropped.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Absent optional keys come back as null; seq stays absent.
        {R"({"action":"heartbeat","data":{}})", R"({"action":"heartbeat","data":{"ack":null}})"},
        {R"({"action":"start-present","seq":null,"data":{"sessionId":"s"}})",
         R"({"action":"start-present","data":{"sessionId":"s"}})"},
        // Keys in any received order are written in wire order.
        {R"({"data":{"ack":1},"seq":5,"action":"client-connected"})",
         R"({"action":"client-connected","seq":5,"data":{"ack":1}})"},
        {R"({"action":"present-accepted","data":{"sessionId":"s"}})",
         R"({"action":"present-accepted","data":{"sessionId":"s","iceServers":[]}})"},
        {R"({"action":"present-accepted","data":{"iceServers":null}})",
         R"({"action":"present-accepted","data":{"sessionId":null,"iceServers":[]}})"},
        {R"({"action":"remote-screen-info","data":{"ionSfuRoom":{"roomId":"r"}}})",
         R"({"action":"remote-screen-info","data":{"sessionId":null,"ionSfuRoom":{"url":null,"roomId":"r","signalOverChannel":null}}})"},
        {R"({"action":"change-present-quality","data":{"constraints":{"width":640,"decodeHeightLimit":null}}})",
         R"({"action":"change-present-quality","data":{"sessionId":null,"constraints":{"frameRate":null,"width":640,"height":null,"decodeHeightLimit":0}}})"},
        // The content of "configuration" is not read.
        {R"({"action":"display-status","data":{"configuration":{"x":1}}})",
         R"({"action":"display-status","data":{"name":null,"version":null,"platform":null,"configuration":{},"status":null}})"},
        // Url elements take their text form.
        {R"({"action":"present-accepted","data":{"iceServers":[{"urls":[3478,"stun:a"]}]}})",
         R"({"action":"present-accepted","data":{"sessionId":null,"iceServers":[{"username":null,"credential":null,"urls":["3478","stun:a"]}]}})"},
        // Unknown keys are ignored.
        {R"({"action":"allow-present","extra":1,"data":{"sessionId":"s","more":[1]}})",
         R"({"action":"allow-present","data":{"sessionId":"s"}})"},
    };
    for (const auto &[in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(roundTrip(in), out);
    }
}

TEST(ChannelCatalogue, RejectionTable)
{
    struct Case {
        const char *frame;
        const char *error; // a part of the error text
    };
    // Enum texts are matched case-sensitively, so "Offer" fails where "offer" is valid.
    // multicast-info is stricter than the session messages: a missing "saltHex" or a null
    // "sessionId" is an error there, while start-present accepts a null "sessionId". Of the bad
    // acks, 3.5 is not whole and 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit
    // integer.
    const std::vector<Case> cases = {
        {R"({"action":"present-signal","data":{"type":"Offer"}})", "Invalid SdpType string: Offer"},
        {R"({"action":"remote-screen-status","data":{"status":"ACCEPTED"}})",
         "Invalid RemoteScreenStatus string: ACCEPTED"},
        {R"({"action":"join-display","data":{"intent":"remote_screen"}})",
         "Invalid JoinIntentType string: remote_screen"},
        {R"({"action":"join-display","data":{"intent":1}})", "\"intent\""},
        {R"({"action":"multicast-info","data":{"sessionId":"m","ip":"i","videoPort":1,"audioPort":2,"ssrc":3,"keyHex":"k","videoRoc":0,"audioRoc":0}})",
         "\"saltHex\""},
        {R"({"action":"multicast-info","data":{"sessionId":"m","ip":"i","videoPort":"1","audioPort":2,"ssrc":3,"keyHex":"k","saltHex":"s","videoRoc":0,"audioRoc":0}})",
         "\"videoPort\""},
        {R"({"action":"multicast-info","data":{"sessionId":null,"ip":"i","videoPort":1,"audioPort":2,"ssrc":3,"keyHex":"k","saltHex":"s","videoRoc":0,"audioRoc":0}})",
         "\"sessionId\""},
        {R"({"action":"present-accepted","data":{"iceServers":[{"username":"u"}]}})", "\"urls\""},
        {R"({"action":"present-accepted","data":{"iceServers":{"urls":[]}}})", "\"iceServers\""},
        {R"({"action":"present-accepted","data":{"iceServers":["stun:a"]}})", "IceServer"},
        // Url elements are texts or numbers, nothing else.
        {R"({"action":"present-accepted","data":{"iceServers":[{"urls":[["stun:a"]]}]}})", "\"urls\""},
        {R"({"action":"present-accepted","data":{"iceServers":[{"urls":[{"u":1}]}]}})", "\"urls\""},
        {R"({"action":"present-accepted","data":{"iceServers":[{"urls":[true]}]}})", "\"urls\""},
        {R"({"action":"present-accepted","data":{"iceServers":[{"urls":[null]}]}})", "\"urls\""},
        {R"({"action":"stop-present","data":{"reason":{"text":"no code"}}})", "\"code\""},
        {R"({"action":"stop-present","data":{"reason":"401"}})", "\"reason\""},
        {R"({"action":"heartbeat","data":{"ack":"3"}})", "\"ack\""},
        {R"({"action":"heartbeat","data":{"ack":3.5}})", "\"ack\""},
        {R"({"action":"heartbeat","data":{"ack":18446744073709551615}})", "\"ack\""},
        {R"({"action":"heartbeat","seq":"1","data":{}})", "\"seq\""},
        {R"({"action":"display-status","data":{"configuration":[]}})", "\"configuration\""},
        {R"({"action":"display-status","data":{"status":{"moderator":"yes"}}})", "\"moderator\""},
        {R"({"action":"heartbeat"})", "\"data\""},
        {R"({"action":"heartbeat","data":null})", "\"data\""},
        {R"({"action":"heartbeat","data":[]})", "\"data\""},
        {R"({"action":7,"data":{}})", "\"action\""},
        {R"({"action":null,"data":{}})", "\"action\""},
        {R"({"data":{}})", "\"action\""},
        {R"([1,2])", "not a JSON object"},
        {R"({"action":"heartbeat","data":{})", "Invalid JSON"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        // ADD_FAILURE records the miss and lets the remaining rows run. It also fires when the
        // parser returns null, so a row with a mistyped action cannot pass as a rejection. Any
        // other exception type escapes the handler and fails the test.
        try {
            parseChannelFrame(c.frame);
            ADD_FAILURE() << "accepted";
        } catch (const ChannelMessageError &e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// A frame nested far deeper than anything the catalogue holds is refused
// before it is parsed: walking it (reading, writing, copying) recurses once per
// level, and at this depth the stack would run out.
TEST(ChannelCatalogue, DeepNestingIsRefusedBeforeParsing)
{
    // Adds the given number of nested arrays inside "urls". The five levels around them are the
    // frame, "data", the "iceServers" list, the server object and the "urls" list itself.
    const auto nestedUrls = [](int depth) {
        return R"({"action":"present-accepted","data":{"iceServers":[{"urls":[)" + std::string(depth, '[') +
               std::string(depth, ']') + "]}]}}";
    };
    // The envelope and the list of servers take five levels: 27 more are allowed.
    for (int depth : {27, 28, 100'000}) {
        SCOPED_TRACE(depth);
        try {
            parseChannelFrame(nestedUrls(depth));
            ADD_FAILURE() << "accepted";
        } catch (const ChannelMessageError &e) {
            // Every depth here is refused, so only the error text shows which check fired. At 27
            // the total is 5 + 27 = 32, the depth check passes and the parser then objects to an
            // array as a url element; at 28 the total is 33 and the depth check stops it first.
            const std::string expected = depth > 27 ? "nested deeper than 32 levels" : "\"urls\"";
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
    // Brackets inside texts do not count.
    const std::string quoted = R"({"action":"allow-present","data":{"sessionId":")" + std::string(100, '[') + R"("}})";
    ASSERT_NE(parseChannelFrame(quoted), nullptr);
    // The escaped quote does not end the text, so the four brackets after it are still content and
    // the depth is 1. The limit is inclusive.
    EXPECT_TRUE(jsonDepthWithin(R"(["\"[[[["])", 1));
    EXPECT_FALSE(jsonDepthWithin("[[]]", 1));
}

TEST(ChannelCatalogue, UnknownActionGivesNoMessage)
{
    // An unknown action is not an error: the caller gets null and must check for it. A missing or
    // non-text action throws instead, as the rejection table shows.
    EXPECT_EQ(parseChannelFrame(R"({"action":"no-such-action","data":{}})"), nullptr);
    // Not even the envelope is checked for an unknown action.
    EXPECT_EQ(parseChannelFrame(R"({"action":"Heartbeat"})"), nullptr);
    EXPECT_EQ(channelMessageTypeFromAction("heartbeat"), ChannelMessageType::heartbeat);
    EXPECT_EQ(channelMessageTypeFromAction(""), ChannelMessageType::unknown);
}

TEST(ChannelCatalogue, CloseReasonConversions)
{
    struct Case {
        std::optional<MessageReason> received;
        CloseReason expected;
    };
    // A missing reason counts as a plain remote close, the same as code 0. Codes 10, 12 and -1
    // fall back to remoteUnknown instead of being cast to the enum, and the received text is kept
    // even then.
    const std::vector<Case> cases = {
        {std::nullopt, {ChannelCloseCode::remoteClose, std::nullopt}},
        {MessageReason{0, "bye"}, {ChannelCloseCode::remoteClose, "bye"}},
        {MessageReason{3, std::nullopt}, {ChannelCloseCode::authenticationError, std::nullopt}},
        {MessageReason{9, "x"}, {ChannelCloseCode::authenticationRequired, "x"}},
        {MessageReason{10, std::nullopt}, {ChannelCloseCode::remoteUnknown, std::nullopt}},
        {MessageReason{12, std::nullopt}, {ChannelCloseCode::remoteUnknown, std::nullopt}},
        {MessageReason{-1, "neg"}, {ChannelCloseCode::remoteUnknown, "neg"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CloseReason::fromMessageReason(c.received), c.expected);

    const CloseReason timeout{ChannelCloseCode::heartbeatTimeout, "t"};
    EXPECT_EQ(timeout.toMessageReason(), (MessageReason{5, "t"}));
    // A default CloseReason is therefore a normal close: code 0 with no text.
    EXPECT_EQ(ChannelClosedMessage(CloseReason{}.toMessageReason()).toText(),
              R"({"action":"channel-closed","data":{"reason":{"code":0,"text":null}}})");
}

TEST(ChannelCatalogue, BuiltMessagesWriteTheirFields)
{
    // Fields left unset are written as null, while an unset "seq" is left out, as the stop message
    // below shows. The sdp holds real CR and LF characters, which the expected raw string shows as
    // JSON escapes.
    PresentSignalMessage offer;
    offer.sessionId = "s";
    offer.signalType = SignalMessageType::offer;
    offer.sdp = "v=0\r\n";
    offer.seq = 5;
    EXPECT_EQ(offer.toText(),
              R"({"action":"present-signal","seq":5,"data":{"sessionId":"s","type":"offer","sdp":"v=0\r\n","candidate":null,"sdpMid":null,"sdpMLineIndex":null}})");
    auto read = parseChannelFrame(offer.toText());
    // as<T>() gives null when the message is of another type, so both pointers are checked before
    // sdp is read.
    ASSERT_TRUE(read && read->as<PresentSignalMessage>());
    EXPECT_EQ(read->as<PresentSignalMessage>()->sdp, offer.sdp);
    EXPECT_EQ(read->as<HeartbeatMessage>(), nullptr);

    StopPresentMessage stop;
    // Only the reason constant is passed in; make() supplies the text that goes with code 405.
    stop.reason = stopReason::make(stopReason::touchStopWhilePaused);
    EXPECT_EQ(stop.toText(),
              R"({"action":"stop-present","data":{"sessionId":null,"reason":{"code":405,"text":"Touch stop when touch back"}}})");
}
