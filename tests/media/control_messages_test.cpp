// The control-channel messages the session reads and writes on "pc-dc-control".
#include "media/rtc/control_messages.h"
#include "media/rtc/peer_connection_config.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(ControlMessages, ReadTable)
{
    struct Row {
        const char *text;
        bool valid;
        ControlMessage::Kind kind;
    };
    const Row rows[] = {
        {R"({"action":"stop-present","seq":4,"data":{"sessionId":"s","reason":{"code":404,"text":null}}})", true,
         ControlMessage::Kind::stopPresent},
        {R"({"action":"change-present-quality","data":{"sessionId":"s","constraints":{"frameRate":15,"width":1280,"height":720}}})",
         true, ControlMessage::Kind::changePresentQuality},
        {R"({"action":"heartbeat","data":{"ack":3}})", true, ControlMessage::Kind::other},
        {R"({"action":"no-such-action","data":{}})", true, ControlMessage::Kind::other},
        {R"(not json)", false, ControlMessage::Kind::other},
        {R"([1,2])", false, ControlMessage::Kind::other},
        {R"({"action":7,"data":{}})", false, ControlMessage::Kind::other},
        {R"({"action":"stop-present"})", false, ControlMessage::Kind::other},
        {R"({"action":"stop-present","seq":"1","data":{}})", false, ControlMessage::Kind::other},
        {R"({"action":"change-present-quality","data":{"constraints":{"height":"720"}}})", false,
         ControlMessage::Kind::other},
        // The control channel's own rules hold here too.
        {R"({"action":"stop-present","data":{"sessionId":"s","reason":{"text":"no code"}}})", false,
         ControlMessage::Kind::other},
        {R"({"action":"stop-present","data":{"sessionId":7}})", false, ControlMessage::Kind::other},
        {R"({"action":"present-signal","data":{"type":"rollback"}})", false, ControlMessage::Kind::other},
    };
    for (const auto &row : rows) {
        QString error;
        const auto message = parseControlMessage(QByteArray(row.text), &error);
        EXPECT_EQ(message.has_value(), row.valid) << row.text;
        if (message)
            EXPECT_EQ(message->kind, row.kind) << row.text;
        else
            EXPECT_FALSE(error.isEmpty()) << row.text;
    }
}

TEST(ControlMessages, QualityConstraintsAndWrittenMessages)
{
    QString error;
    auto message = parseControlMessage(
        R"({"action":"change-present-quality","data":{"constraints":{"frameRate":15,"height":720}}})", &error);
    ASSERT_TRUE(message && message->constraints);
    EXPECT_EQ(message->constraints->frameRate, 15);
    EXPECT_EQ(message->constraints->height, 720);
    EXPECT_FALSE(message->constraints->width.has_value());
    EXPECT_EQ(message->constraints->decodeHeightLimit, 0);

    message = parseControlMessage(R"({"action":"change-present-quality","data":{"constraints":null}})", &error);
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->constraints.has_value());

    EXPECT_EQ(pausePresentMessage("s1"), QByteArray(R"({"action":"pause-present","data":{"sessionId":"s1"}})"));
    EXPECT_EQ(resumePresentMessage("s1"), QByteArray(R"({"action":"resume-present","data":{"sessionId":"s1"}})"));
}

TEST(PeerConnectionConfig, MapAndEngineServers)
{
    const QList<RtcIceServer> servers = {
        {{"stun:stun.example:3478", "stun:second.example:3478"}, std::nullopt, std::nullopt},
        {{"turn:turn.example:3478?transport=udp", "turns:turn.example:5349"}, QStringLiteral("u@x"),
         QStringLiteral("p:w")},
        {{"https://not-ice.example"}, std::nullopt, std::nullopt},
    };
    const QVariantMap configuration = peerConnectionConfiguration(servers, false);
    EXPECT_EQ(configuration.value("sdpSemantics").toString(), "unified-plan");
    EXPECT_EQ(configuration.value("continualGatheringPolicy").toString(), "gather_once");
    const QVariantList list = configuration.value("iceServers").toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_FALSE(list[0].toMap().contains("username"));
    EXPECT_EQ(list[1].toMap().value("credential").toString(), "p:w");

    const QVariantMap without = peerConnectionConfiguration(std::nullopt);
    EXPECT_FALSE(without.contains("iceServers"));
    EXPECT_EQ(without.value("continualGatheringPolicy").toString(), "gather_continually");

    const EngineIceServers engine = engineIceServers(servers);
    EXPECT_EQ(engine.stunServer, "stun://stun.example:3478");
    EXPECT_EQ(engine.turnServers,
              QStringList({"turn://u%40x:p%3Aw@turn.example:3478?transport=udp", "turns://u%40x:p%3Aw@turn.example:5349"}));
    EXPECT_EQ(engine.ignoredUrls, QStringList({"stun:second.example:3478", "https://not-ice.example"}));
}
