// The presentation controller's view of the media sender: message
// conversions, which capture a chosen source gets (with or without the PC's
// sound), and that a start which outlives its session does nothing.
#include "common/channel_message.h"
#include "media/capture/test_capture_source.h"
#include "media/rtc/encoder_profiles.h"
#include "app/rtc_sender_adapter.h"
#include "log_capture.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Answers the adapter in place of a real audio switcher. Each switch is counted and, unless
// holdSwitch is set, finished inside the call itself; with holdSwitch the callback waits in
// pending until the test runs it. captureDeviceId() follows switchSucceeds alone, so it offers a
// device even when no switch was asked for.
class ScriptedSwitcher : public AudioOutputSwitcher
{
public:
    bool switchSucceeds = true;
    int switches = 0;
    int restores = 0;
    std::function<void(bool)> pending; // a switch the test finishes itself
    bool holdSwitch = false;

    void switchToVirtualDevice(std::function<void(bool)> done) override
    {
        ++switches;
        if (holdSwitch)
            pending = std::move(done);
        else
            done(switchSucceeds);
    }
    std::optional<QString> captureDeviceId() const override
    {
        return switchSucceeds ? std::optional<QString>(QStringLiteral("quorvel_audio.monitor")) : std::nullopt;
    }
    void restoreDefaultOutput(std::function<void()> done) override
    {
        ++restores;
        // The caller may pass an empty function, and calling an empty std::function throws.
        if (done)
            done();
    }
    void restoreAfterUncleanExit(std::function<void()> done) override
    {
        if (done)
            done();
    }
    void checkDriver() override {}
};

struct CaptureRequest {
    DesktopSource source;
    std::optional<QString> audioDevice;
};

class RtcSenderAdapterTest : public ::testing::Test
{
protected:
    RtcSenderAdapterTest()
    {
        RtcSenderAdapter::Options options;
        // The options take plain pointers. sender and switcher are declared before adapter, so
        // adapter is destroyed first and the pointers stay valid for its whole life.
        options.sender = &sender;
        options.audioOutputSwitcher = &switcher;
        // No capture: the session's start fails at once, which is all these
        // tests need to see the result relayed.
        options.createCapture = [this](const DesktopSource &source, const std::optional<QString> &device) {
            requests.push_back({source, device});
            return std::shared_ptr<CaptureSource>();
        };
        adapter = std::make_unique<RtcSenderAdapter>(std::move(options));
    }

    RtcSender sender;
    ScriptedSwitcher switcher;
    std::unique_ptr<RtcSenderAdapter> adapter;
    std::vector<CaptureRequest> requests;
};

const DesktopSource screen{QStringLiteral("0"), QStringLiteral("Screen 1"), SourceKind::Screen, {}};
const DesktopSource window{QStringLiteral("4194311"), QStringLiteral("Editor"), SourceKind::Window, {}};

} // namespace

TEST(RtcSenderAdapterConversion, PresentSignalsBothWays)
{
    PresentSignalMessage candidate;
    candidate.sessionId = "s";
    candidate.signalType = SignalMessageType::candidate;
    candidate.candidate = "candidate:1 1 UDP 2015363327 10.77.0.2 40000 typ host";
    candidate.sdpMid = "video0";
    candidate.sdpMLineIndex = 0;
    const auto signal = rtcSignalOf(candidate);
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->type, RtcSignalType::candidate);
    EXPECT_EQ(signal->candidate.toStdString(), *candidate.candidate);
    EXPECT_EQ(signal->sdpMid, QStringLiteral("video0"));
    // Index 0 is a real value and must arrive as a set optional, not be taken for an absent one.
    EXPECT_EQ(signal->sdpMLineIndex, 0);

    PresentSignalMessage answer;
    answer.signalType = SignalMessageType::answer;
    answer.sdp = "v=0\r\n";
    // The low 32 bits of 2^40 are all zero, so a plain narrowing to 32 bits would turn this into
    // index 0, which looks like a valid one.
    answer.sdpMLineIndex = int64_t(1) << 40; // out of range: dropped, not wrapped
    const auto answerSignal = rtcSignalOf(answer);
    ASSERT_TRUE(answerSignal);
    EXPECT_EQ(answerSignal->type, RtcSignalType::answer);
    EXPECT_EQ(answerSignal->sdp, QStringLiteral("v=0\r\n"));
    EXPECT_FALSE(answerSignal->sdpMLineIndex);

    EXPECT_FALSE(rtcSignalOf(PresentSignalMessage{})) << "a signal without a type";

    // The session's offer goes out with only the keys it has.
    RtcSignal offer;
    offer.type = RtcSignalType::offer;
    offer.sdp = QStringLiteral("v=0\r\n");
    const ChannelJson json = presentSignalOf(offer).toJson();
    EXPECT_EQ(json["data"]["type"], "offer");
    EXPECT_EQ(json["data"]["sdp"], "v=0\r\n");
    EXPECT_TRUE(json["data"]["candidate"].is_null());
    EXPECT_TRUE(json["data"]["sdpMLineIndex"].is_null());
}

TEST(RtcSenderAdapterConversion, IceServers)
{
    const auto servers = rtcIceServersOf({{std::nullopt, std::nullopt, {"stun:a.example"}},
                                          {"user", "secret", {"turn:b.example", "turns:b.example"}}});
    ASSERT_EQ(servers.size(), 2);
    // A server without a user name keeps it unset instead of getting an empty string.
    EXPECT_FALSE(servers[0].username);
    EXPECT_EQ(servers[1].urls, (QStringList{"turn:b.example", "turns:b.example"}));
    EXPECT_EQ(servers[1].credential, QStringLiteral("secret"));
}

TEST_F(RtcSenderAdapterTest, EachSourceGetsItsCaptureAndSoundOnlyWithAScreen)
{
    struct Row {
        const char *name;
        DesktopSource source;
        bool shareAudio;
        bool switchSucceeds;
        int switches;
        std::optional<QString> device;
    };
    // The last two rows leave switchSucceeds on, so captureDeviceId() would name the monitor if
    // asked; the unset device there shows that the adapter goes by shareAudio and the kind of
    // source. In the second row the switch is tried once and fails, and the capture is still
    // requested, only without sound.
    const Row rows[] = {
        {"screen with sound", screen, true, true, 1, QStringLiteral("quorvel_audio.monitor")},
        {"screen, switch failed", screen, true, false, 1, std::nullopt},
        {"screen without sound", screen, false, true, 0, std::nullopt},
        {"window never carries sound", window, true, true, 0, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share requests and switcher, so without this reset the second row would find
        // two requests instead of one.
        requests.clear();
        switcher.switches = 0;
        switcher.switchSucceeds = row.switchSucceeds;
        ASSERT_TRUE(adapter->createSession(row.shareAudio, false, {}));
        // Unset means that the callback has not run yet, which the wait has to tell apart from a
        // false result.
        std::optional<bool> result;
        adapter->start(row.source, [&](bool ok) { result = ok; });
        ASSERT_TRUE(test::waitFor([&] { return result.has_value(); }, 10000));
        EXPECT_FALSE(*result) << "no capture, no call";
        EXPECT_EQ(switcher.switches, row.switches);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].source, row.source);
        EXPECT_EQ(requests[0].audioDevice, row.device);
        adapter->close();
    }
    // Every hang-up puts the sound output back (a no-op when nothing switched).
    EXPECT_GE(switcher.restores, 4);
}

TEST_F(RtcSenderAdapterTest, StartWithoutOrAfterItsSessionDoesNothing)
{
    bool called = false;
    adapter->start(screen, [&](bool) { called = true; });
    EXPECT_TRUE(requests.empty());

    // The presentation ends while the sound output is still switching.
    switcher.holdSwitch = true;
    // With the switch held, start() stops half-way and leaves its continuation in pending. close()
    // then ends the session, and the late pending(true) has to notice that and request no capture.
    // processEvents() runs work already queued, so a capture or callback posted by the late switch
    // would still be caught.
    ASSERT_TRUE(adapter->createSession(true, false, {}));
    adapter->start(screen, [&](bool) { called = true; });
    adapter->close();
    ASSERT_TRUE(switcher.pending);
    switcher.pending(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(called);
    EXPECT_FALSE(adapter->wasConnected());
    EXPECT_TRUE(adapter->iceCandidateReport().isEmpty());
}

TEST_F(RtcSenderAdapterTest, ABrokenCaptureReachesTheControllerAsInterrupted)
{
    // Two adapters share one RtcSender here. The fixture's adapter creates the session with the
    // counting callback, and withSource, whose createCapture does return a source, starts that
    // same session because it lives in the sender. The error then travels from the source through
    // the session to the callback given to the first adapter.
    int interruptions = 0;
    RtcSessionCallbacks callbacks;
    callbacks.onStreamInterrupted = [&] { ++interruptions; };
    ASSERT_TRUE(adapter->createSession(false, false, std::move(callbacks)));
    ASSERT_TRUE(sender.session());

    // A capture that breaks while streaming ends the session as interrupted.
    RtcSenderAdapter::Options options;
    options.sender = &sender;
    // The test keeps its own reference and the factory returns the same object, so simulateError()
    // hits the very capture that is in use.
    auto source = std::make_shared<TestCaptureSource>(TestCaptureSource::Options{QSize(320, 240), 30, false});
    options.createCapture = [source](const DesktopSource &, const std::optional<QString> &) { return source; };
    RtcSenderAdapter withSource(std::move(options));
    // Loopback alone and an empty server list keep the connection set-up off the outside network.
    sender.setIceLocalAddresses({QStringLiteral("127.0.0.1")});
    sender.setIceServers(QList<RtcIceServer>{});
    std::optional<bool> result;
    withSource.start(screen, [&](bool ok) { result = ok; });
    ASSERT_TRUE(test::waitFor([&] { return result.has_value(); }, 15000));
    EXPECT_TRUE(*result) << "the offer was made";
    source->simulateError(QStringLiteral("display lost"));
    ASSERT_TRUE(test::waitFor([&] { return interruptions == 1; }));
    EXPECT_TRUE(sender.session()->isHungUp());
}

TEST_F(RtcSenderAdapterTest, NoLoadedProfileMeansNoSession)
{
    // A "--profiles" file that could not be loaded leaves no profiles.
    RtcSenderAdapter::Options options;
    options.sender = &sender;
    // An empty set of profiles, not a null pointer. createSession() has to refuse it, leave the
    // sender without a session and log a single SEVERE record.
    options.encoderProfiles = [] { return std::make_shared<const EncoderProfiles>(); };
    RtcSenderAdapter empty(std::move(options));
    test::LogCapture log;
    EXPECT_FALSE(empty.createSession(false, false, {}));
    EXPECT_EQ(sender.session(), nullptr);
    EXPECT_EQ(log.messages(LogLevel::Severe), QStringList{"createSession"});
}
