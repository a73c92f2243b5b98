// What pages see of media through its one door: the WebRTC reconnect state,
// reported once per outcome, the statistics of whichever session is current,
// the touchback switch's setting on each new session, the virtual audio
// device's check and the annotation window's opening.
#include "media/media_facade.h"
#include "media/window_facade.h"

#include "media/plugins/sub_window_host.h"

#include "media/rtc/encoder_profiles.h"
#include "media/rtc/rtc_sender.h"
#include "media/rtc/rtc_session.h"
#include "media/stats/session_statistics.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Both locals live on this thread and no event loop runs here, so each report has to be emitted
// inside the setValue call that causes it. Were delivery queued, the spy would still be empty at
// the count below.
TEST(MediaFacade, ReportsEachReconnectOutcomeOnceAndReturnsToIdle)
{
    // Declared before the facade, which is handed its address: locals are destroyed in reverse
    // order, so the sender outlives it.
    RtcSender sender;
    MediaFacade media({&sender, nullptr, nullptr, {}});
    EXPECT_EQ(media.webrtcReconnectState(), QStringLiteral("idle"));
    QSignalSpy reports(&media, &MediaFacade::webrtcReconnect);

    sender.webrtcReconnectState()->setValue(ChannelReconnectState::reconnecting);
    EXPECT_EQ(media.webrtcReconnectState(), QStringLiteral("reconnecting")) << "held while it lasts";
    sender.webrtcReconnectState()->setValue(ChannelReconnectState::fail);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0][0].toString(), QStringLiteral("reconnecting"));
    EXPECT_EQ(reports[1][0].toString(), QStringLiteral("fail"));
    EXPECT_EQ(sender.webrtcReconnectState()->value(), ChannelReconnectState::idle);
    EXPECT_EQ(media.webrtcReconnectState(), QStringLiteral("idle"));
    EXPECT_EQ(reports.size(), 2) << "going back to idle is no report";
}

TEST(MediaFacade, StatisticsFollowTheCurrentSession)
{
    // The sender sits on the heap here so that the last step can destroy it while the facade is
    // still alive.
    EncoderProfiles profiles;
    profiles.profiles = builtInEncoderProfiles();
    auto sender = std::make_unique<RtcSender>();
    MediaFacade media({sender.get(), nullptr, nullptr, {}});
    EXPECT_FALSE(media.hasSession());
    EXPECT_FALSE(media.stats()->hasSample());

    ASSERT_TRUE(sender->createSession(false, false, profiles, {}));
    EXPECT_TRUE(media.hasSession());
    OutboundVideoSample sample;
    // The sample is fed by hand, as no capture is started. Only the width is filled in, and the
    // same 1280 has to come back through the facade under its string key.
    sample.frameWidth = 1280;
    sender->session()->statistics().onSample(sample);
    EXPECT_EQ(media.stats()->latest().value(QStringLiteral("frameWidth")).toLongLong(), 1280);

    sender->close();
    EXPECT_FALSE(media.hasSession());
    EXPECT_FALSE(media.stats()->hasSample()) << "a closed session's samples are not shown";

    // The facade was given a plain pointer, which now points at a destroyed object. Its queries
    // must still answer false, so it has to notice the sender's end and not follow the old
    // pointer.
    sender.reset();
    EXPECT_FALSE(media.hasSession());
    EXPECT_FALSE(media.isScreenSource());
}

TEST(MediaFacade, TouchbackIsTheCurrentSessionsAndStartsOnWithEachSession)
{
    EncoderProfiles profiles;
    profiles.profiles = builtInEncoderProfiles();
    RtcSender sender;
    MediaFacade media({&sender, nullptr, nullptr, {}});
    QSignalSpy changes(&media, &MediaFacade::touchbackEnabledChanged);
    media.setTouchbackEnabled(true); // no session: nothing to set
    EXPECT_FALSE(media.touchbackEnabled());

    ASSERT_TRUE(sender.createSession(false, false, profiles, {}));
    EXPECT_TRUE(media.touchbackEnabled());
    // Counted after the session exists, since creating it may signal a change too; the +1 below
    // then measures the switch alone.
    const int beforeSwitch = changes.size();
    media.setTouchbackEnabled(false);
    EXPECT_FALSE(sender.session()->touchbackEnabled());
    EXPECT_FALSE(media.touchbackEnabled());
    EXPECT_EQ(changes.size(), beforeSwitch + 1);

    // A second session without closing the first, whose touchback was just turned off: reading
    // true shows that the setting is not carried over. How many signals the replacement sends is
    // left open, as long as there is at least one.
    ASSERT_TRUE(sender.createSession(false, false, profiles, {}));
    EXPECT_TRUE(media.touchbackEnabled()) << "every session starts with touchback on";
    EXPECT_GT(changes.size(), beforeSwitch + 1);
}

TEST(MediaFacade, WithoutAnAudioSwitcherTheDriverIsMissingAndRestoreFinishes)
{
    MediaFacade media({nullptr, nullptr, nullptr, [](int) { return std::optional<QRect>(QRect(0, 0, 10, 10)); }});
    EXPECT_TRUE(media.audioDriverMissing());
    QSignalSpy checked(&media, &MediaFacade::audioDriverChecked);
    // QSignalSpy::wait only succeeds for a signal emitted while it waits, so the result has to
    // arrive from the event loop; a report made inside this call would fail the test.
    media.checkAudioDriver();
    ASSERT_TRUE(checked.wait(1000));
    EXPECT_TRUE(checked[0][0].toBool());
    bool restored = false;
    // The opposite of the check above: no event loop runs before the flag is read, so the callback
    // must be called before this returns.
    media.restoreAudioOutput([&] { restored = true; });
    EXPECT_TRUE(restored);
    EXPECT_EQ(media.screenGeometry(0), QRect(0, 0, 10, 10));
}

// The annotation button's opening reports its outcome as a code; a window
// that cannot be made (no secondary windows, or a program that does not
// start) is "failed", and nothing is listed.
TEST(WindowFacade, AnAnnotationWindowThatCannotOpenIsReportedAsFailed)
{
    SubWindowHost::Options options;
    options.program = QStringLiteral("/nonexistent/quorvel-sender");
    SubWindowHost realHost(options);
    // The cast gives both entries one type, without which the braced list has no deducible element
    // type.
    for (SubWindowHost *host : {static_cast<SubWindowHost *>(nullptr), &realHost}) {
        WindowFacade windows(host);
        QSignalSpy outcome(&windows, &WindowFacade::annotationWindow);
        windows.openAnnotationWindow(0);
        EXPECT_TRUE(outcome.isEmpty()) << "not before the main window is minimised and the pause is over";
        // The ten seconds have to cover the pause and, for the real host, the failed start of the
        // program.
        ASSERT_TRUE(outcome.wait(10000));
        EXPECT_EQ(outcome[0][0].toString(), QStringLiteral("failed"));
        EXPECT_TRUE(windows.subWindowIds().isEmpty());
    }
}

} // namespace
} // namespace quorvel
