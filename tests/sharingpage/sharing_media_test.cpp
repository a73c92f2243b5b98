// The sharing page's view of the RTC sender: the WebRTC reconnect state it
// shows and resets, and the statistics of whichever session is current.
#include "ui/pages/sharing/sharing_media.h"

#include "media/rtc/encoder_profiles.h"
#include "media/rtc/rtc_sender.h"
#include "media/rtc/rtc_session.h"
#include "media/stats/session_statistics.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Checks SharingMedia against real RtcSender objects, without a network. It passes on the sender's
// reconnect state in both directions, and its statistics follow the sender's current session:
// empty before one exists, filled by that session's samples and empty again after close.
TEST(SharingMedia, ShowsAndResetsTheSendersReconnectState)
{
    RtcSender sender;
    SharingMedia media(nullptr);
    EXPECT_EQ(media.webrtcReconnectState(), QStringLiteral("idle"));
    media.setSender(&sender);
    // Attached after setSender, so that the counts below hold nothing but the change to fail and
    // the reset to idle.
    QSignalSpy changes(&media, &SharingMedia::webrtcReconnectStateChanged);

    sender.webrtcReconnectState()->setValue(ChannelReconnectState::fail);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(media.webrtcReconnectState(), QStringLiteral("fail"));
    media.resetWebrtcReconnectState();
    EXPECT_EQ(sender.webrtcReconnectState()->value(), ChannelReconnectState::idle);
    EXPECT_EQ(changes.size(), 2);
}

TEST(SharingMedia, StatisticsFollowTheCurrentSession)
{
    EncoderProfiles profiles;
    profiles.profiles = builtInEncoderProfiles();
    auto sender = std::make_unique<RtcSender>();
    SharingMedia media(nullptr);
    media.setSender(sender.get());
    EXPECT_FALSE(media.hasSession());
    EXPECT_FALSE(media.stats()->hasSample());

    ASSERT_TRUE(sender->createSession(false, false, profiles, {}));
    EXPECT_TRUE(media.hasSession());
    OutboundVideoSample sample;
    sample.frameWidth = 1280;
    sender->session()->statistics().onSample(sample);
    // The sample went to the session's own statistics; media was not told about it directly.
    EXPECT_EQ(media.stats()->latest().value(QStringLiteral("frameWidth")).toLongLong(), 1280);

    sender->close();
    EXPECT_FALSE(media.hasSession());
    EXPECT_FALSE(media.stats()->hasSample()) << "a closed session's samples are not shown";

    // The sender is destroyed without a setSender(nullptr), and media must drop its pointer by
    // itself.
    sender.reset();
    EXPECT_EQ(media.sender(), nullptr);
    EXPECT_FALSE(media.isScreenSource());
}

} // namespace
} // namespace quorvel
