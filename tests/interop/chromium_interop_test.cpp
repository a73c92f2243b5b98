// The sender session against headless Chromium as the receiver: an answerer
// nobody here wrote. Offer, answer and candidates go through the test's
// bridge; the page reports what the browser decoded and what arrived on the
// data channels. The process runs in a network namespace of its own, so the
// browser and the session see only loopback and one link made here.
#include "browser_answerer.h"
#include "log_capture.h"
#include "loopback_network.h"
#include "media/capture/test_capture_source.h"
#include "media/rtc/rtc_sender.h"
#include "receiver/media/touch_wire.h"
#include "test_support.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::BrowserAnswerer;
using Json = BrowserAnswerer::Json;

namespace {

const QString kSessionId = QStringLiteral("session-1");
const QString kHostAddress = QStringLiteral("10.77.0.1");

// The browser gathers no candidates on loopback, and without a default route
// none at all, so the namespace gets one more link: a veth pair whose one end
// carries kHostAddress and the default route. Both peers use that address; the
// pair's other end has no address and forwards nothing, so no packet leaves
// the namespace.
bool addHostLink(QString *error)
{
    const QList<QStringList> steps = {
        {"link", "add", "qv-host", "type", "veth", "peer", "name", "qv-peer"},
        {"addr", "add", kHostAddress + "/24", "dev", "qv-host"},
        {"link", "set", "qv-host", "up"},
        {"link", "set", "qv-peer", "up"},
        {"route", "add", "default", "dev", "qv-host"},
    };
    for (const QStringList &step : steps) {
        QProcess ip;
        ip.start(QStringLiteral("ip"), step);
        if (!ip.waitForFinished(5000) || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0) {
            *error = QStringLiteral("ip ") + step.join(' ') + QStringLiteral(": ")
                + QString::fromLocal8Bit(ip.readAllStandardError()) + ip.errorString();
            return false;
        }
    }
    return true;
}

class ChromiumInterop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::isolatedNetwork())
            GTEST_SKIP() << "needs root for a network namespace of its own: the browser must not see the host's network";
        ASSERT_TRUE(QFileInfo(BrowserAnswerer::browserPath()).isExecutable())
            << BrowserAnswerer::browserPath().toStdString() << " is missing: run scripts/setup";
        static QString linkError;
        static const bool linked = addHostLink(&linkError);
        ASSERT_TRUE(linked) << linkError.toStdString();
        sender.setIceLocalAddresses({kHostAddress});
        sender.setIceServers(QList<RtcIceServer>{});
        profiles.profiles = builtInEncoderProfiles();
        profiles.selectedName = kDefaultProfileName;

        browser.onPageMessage = [this](const Json &message) { fromPage(message); };
        QString error;
        ASSERT_TRUE(browser.start(&error)) << error.toStdString();
        ASSERT_TRUE(test::waitFor([this] { return !browser.userAgent().isEmpty(); }, 30000))
            << "the page never reached the bridge\n" << browser.browserLog().toStdString();
        std::cerr << "browser: " << browser.userAgent().toStdString() << "\n";
    }

    void TearDown() override
    {
        sender.close();
        browser.stop();
    }

    // What the page sends on to the session.
    void fromPage(const Json &message)
    {
        const std::string type = message.value("type", std::string());
        RtcSignal signal;
        if (type == "answer") {
            signal.type = RtcSignalType::answer;
            signal.sdp = QString::fromStdString(message["sdp"].get<std::string>());
        } else if (type == "candidate") {
            signal.type = RtcSignalType::candidate;
            signal.candidate = QString::fromStdString(message["candidate"].get<std::string>());
            if (message["sdpMid"].is_string())
                signal.sdpMid = QString::fromStdString(message["sdpMid"].get<std::string>());
            if (message["sdpMLineIndex"].is_number_integer())
                signal.sdpMLineIndex = message["sdpMLineIndex"].get<int>();
        } else {
            if (type == "error")
                pageErrors << QString::fromStdString(message.dump());
            return;
        }
        sender.onSignal(signal);
    }

    RtcSessionCallbacks callbacks()
    {
        RtcSessionCallbacks c;
        c.sendPresentSignal = [this](const RtcSignal &signal) {
            Json message;
            if (signal.type == RtcSignalType::offer) {
                ++offersAtBridge;
                lastOffer = signal.sdp;
                message = {{"type", "offer"}, {"sdp", signal.sdp.toStdString()}};
                if (!answerVideoCodec.empty())
                    message["videoCodec"] = answerVideoCodec;
            } else if (signal.type == RtcSignalType::candidate) {
                message = {{"type", "candidate"}, {"candidate", signal.candidate.toStdString()}};
                message["sdpMid"] = signal.sdpMid ? Json(signal.sdpMid->toStdString()) : Json(nullptr);
                message["sdpMLineIndex"] = signal.sdpMLineIndex ? Json(*signal.sdpMLineIndex) : Json(nullptr);
            } else {
                return; // the sender only offers
            }
            browser.sendToPage(message);
        };
        c.onPeerConnectionState = [this](PeerConnectionState state) { states << state; };
        c.onStopFromPeer = [this] { ++stopsFromPeer; };
        c.onStreamInterrupted = [this] {
            ++interruptions;
            sender.close(); // what the controller's stop does in the end
        };
        return c;
    }

    void startPresenting(QSize size, bool sound = false)
    {
        ASSERT_TRUE(sender.createSession(sound, false, profiles, callbacks()));
        QObject::connect(sender.session(), &RtcSession::hungUp, [this] { ++hangUps; });
        TestCaptureSource::Options options;
        options.size = size;
        options.audio = sound;
        source = std::make_shared<TestCaptureSource>(options);
        sender.start(source, [this](bool ok) { startResult = ok; });
    }

    bool waitConnected()
    {
        return test::waitFor([this] { return states.contains(PeerConnectionState::Connected); }, 30000);
    }

    // A control message as the receiver writes it: one compact envelope.
    static std::string controlEnvelope(const char *action, int seq, const Json &data)
    {
        return Json{{"action", action}, {"seq", seq}, {"data", data}}.dump();
    }

    void pageSends(const std::string &label, const Json &payload)
    {
        Json message{{"type", "send"}, {"label", label}};
        message[payload.is_array() ? "bytes" : "text"] = payload;
        browser.sendToPage(message);
    }

    std::string diagnostics() const
    {
        std::string out = "offer:\n" + lastOffer.toStdString() + "page reports:\n";
        for (const Json &report : browser.reports())
            out += report.dump().substr(0, 600) + "\n";
        return out + "page errors: " + pageErrors.join('\n').toStdString() + "\nbrowser log:\n"
            + browser.browserLog().toStdString();
    }

    test::LogCapture logs{LogLevel::Fine};
    BrowserAnswerer browser;
    RtcSender sender;
    EncoderProfiles profiles;
    std::shared_ptr<TestCaptureSource> source;
    std::optional<bool> startResult;
    QList<PeerConnectionState> states;
    QStringList pageErrors;
    QString lastOffer;
    // The only video codec the browser's answer accepts; any when empty.
    std::string answerVideoCodec;
    int offersAtBridge = 0, stopsFromPeer = 0, interruptions = 0, hangUps = 0;
};

} // namespace

TEST_F(ChromiumInterop, DecodesOurVideoTalksOnBothChannelsAndFollowsAQualityChange)
{
    startPresenting(QSize(1920, 1080));
    ASSERT_TRUE(test::waitFor([this] { return startResult.has_value(); }, 10000));
    ASSERT_TRUE(*startResult);
    ASSERT_TRUE(waitConnected()) << diagnostics();
    // The browser's own candidates reach the session in the form it writes them.
    EXPECT_FALSE(browser.reportsOfType("candidate").empty());
    EXPECT_TRUE(test::waitFor([this] { return logs.count(LogLevel::Fine, "Adding remote candidate") > 0; }));

    // The browser decodes our H.264 at the size we send.
    ASSERT_TRUE(test::waitFor([this] { return browser.framesDecoded() > 0; }, 20000)) << diagnostics();
    EXPECT_EQ(browser.videoCodec(), "video/H264");
    EXPECT_TRUE(test::waitFor([this] { return browser.frameSize() == QSize(1920, 1080); }))
        << browser.frameSize().width() << "x" << browser.frameSize().height();

    // Both channels open in the browser with the options the sender made them with.
    ASSERT_TRUE(test::waitFor([this] {
        return browser.channel("pc-dc").value("state", "") == "open"
            && browser.channel("pc-dc-control").value("state", "") == "open";
    }, 10000)) << diagnostics();
    for (const char *label : {"pc-dc", "pc-dc-control"}) {
        const Json channel = browser.channel(label);
        EXPECT_EQ(channel["protocol"], "sctp") << label;
        EXPECT_EQ(channel["ordered"], true) << label;
    }
    ASSERT_TRUE(test::waitFor([this] {
        return sender.session()->controlChannelState() == QLatin1String("RTCDataChannelOpen");
    }));

    // Sender to browser on "pc-dc-control": pause and resume envelopes.
    sender.pause(kSessionId, QRect(0, 0, 10, 10), QRect(20, 0, 10, 10));
    sender.resume(kSessionId);
    ASSERT_TRUE(test::waitFor([this] { return browser.textsOn("pc-dc-control").size() >= 2; }));
    const auto texts = browser.textsOn("pc-dc-control");
    const Json pause = Json::parse(texts[0]), resume = Json::parse(texts[1]);
    EXPECT_EQ(pause["action"], "pause-present");
    EXPECT_EQ(pause["data"]["sessionId"], kSessionId.toStdString());
    EXPECT_EQ(resume["action"], "resume-present");

    // Browser to sender on "pc-dc": a binary touch message reaches the session.
    Json touchBytes = Json::array();
    for (const char byte : receiver::touchEventMessage(receiver::TouchType::start, {{1, 0.5f, 0.5f}}))
        touchBytes.push_back(int(static_cast<unsigned char>(byte)));
    pageSends("pc-dc", touchBytes);
    EXPECT_TRUE(test::waitFor([this] { return logs.count(LogLevel::Fine, "Touch inputs taken: 1") == 1; }))
        << logs.lines().join('\n').toStdString();

    // Browser to sender on "pc-dc-control": a quality change to 720p. The
    // browser's decoded size follows without a new offer.
    const int framesBefore = browser.framesDecoded();
    pageSends("pc-dc-control",
              controlEnvelope("change-present-quality", 7,
                              {{"sessionId", kSessionId.toStdString()},
                               {"constraints", {{"frameRate", 15}, {"width", 1280}, {"height", 720}}}}));
    ASSERT_TRUE(test::waitFor([this] { return browser.frameSize() == QSize(1280, 720); }, 15000))
        << browser.frameSize().width() << "x" << browser.frameSize().height() << "\n" << diagnostics();
    EXPECT_EQ(sender.session()->sentSize(), QSize(1280, 720));
    EXPECT_TRUE(test::waitFor([&] { return browser.framesDecoded() >= framesBefore + 15; }, 10000));
    EXPECT_EQ(offersAtBridge, 1);

    // A stop from the browser reaches the controller's callback once.
    pageSends("pc-dc-control", controlEnvelope("stop-present", 8,
                                               {{"sessionId", kSessionId.toStdString()},
                                                {"reason", {{"code", 200}, {"text", nullptr}}}}));
    EXPECT_TRUE(test::waitFor([this] { return stopsFromPeer == 1; }));

    EXPECT_EQ(interruptions, 0);
    EXPECT_TRUE(pageErrors.isEmpty()) << diagnostics();
    EXPECT_TRUE(logs.messages(LogLevel::Severe).isEmpty()) << logs.lines().join('\n').toStdString();
}

// A browser that answers with VP8 alone, or VP9 alone, decodes that codec,
// also after a quality change.
class ChromiumCodecInterop : public ChromiumInterop, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ChromiumCodecInterop, DecodesTheOnlyCodecItAccepts)
{
    answerVideoCodec = GetParam();
    startPresenting(QSize(1280, 720));
    ASSERT_TRUE(waitConnected()) << diagnostics();
    ASSERT_TRUE(test::waitFor([this] { return browser.framesDecoded() >= 30; }, 20000)) << diagnostics();
    const QString mimeType = QStringLiteral("video/") + QLatin1String(GetParam());
    EXPECT_EQ(browser.videoCodec(), mimeType);
    EXPECT_EQ(sender.session()->videoCodec(), QLatin1String(GetParam()));
    EXPECT_TRUE(browser.frameSize() == QSize(1280, 720))
        << browser.frameSize().width() << "x" << browser.frameSize().height();

    ASSERT_TRUE(test::waitFor([this] {
        return sender.session()->controlChannelState() == QLatin1String("RTCDataChannelOpen")
            && browser.channel("pc-dc-control").value("state", "") == "open";
    }, 10000)) << diagnostics();
    const int framesBefore = browser.framesDecoded();
    pageSends("pc-dc-control",
              controlEnvelope("change-present-quality", 7,
                              {{"sessionId", kSessionId.toStdString()},
                               {"constraints", {{"frameRate", 15}, {"width", 640}, {"height", 360}}}}));
    ASSERT_TRUE(test::waitFor([this] { return browser.frameSize() == QSize(640, 360); }, 15000)) << diagnostics();
    EXPECT_TRUE(test::waitFor([&] { return browser.framesDecoded() >= framesBefore + 15; }, 10000));
    EXPECT_EQ(browser.videoCodec(), mimeType);
    EXPECT_EQ(offersAtBridge, 1);
    EXPECT_TRUE(pageErrors.isEmpty()) << diagnostics();
    EXPECT_TRUE(logs.messages(LogLevel::Severe).isEmpty()) << logs.lines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OneCodec, ChromiumCodecInterop, ::testing::Values("VP8", "VP9"),
                         [](const auto &info) { return std::string(info.param); });

// Sound and video in one bundle. The browser refuses an offer whose audio
// section carries a retransmission payload, and rejects the audio section
// when its Opus line lacks the channel count (an offer made before the
// payloader's caps are known).
TEST_F(ChromiumInterop, DecodesOurSoundAlongsideTheVideo)
{
    startPresenting(QSize(640, 360), true);
    ASSERT_TRUE(waitConnected()) << diagnostics();
    EXPECT_TRUE(lastOffer.contains(QRegularExpression(QStringLiteral("a=rtpmap:\\d+ OPUS/48000/2\r\n"),
                                                      QRegularExpression::CaseInsensitiveOption)))
        << lastOffer.toStdString();
    EXPECT_TRUE(test::waitFor([this] { return browser.audioSamples() > 4800; }, 10000)) << diagnostics();
    EXPECT_EQ(browser.audioCodec().toLower(), "audio/opus");
    EXPECT_TRUE(test::waitFor([this] { return browser.framesDecoded() > 0; }, 10000));
    EXPECT_EQ(browser.frameSize(), QSize(640, 360));
}

// A receiver that closes its peer connection without a word: the session
// hangs up once and takes the interrupted path.
TEST_F(ChromiumInterop, BrowserClosingItsConnectionEndsInOneHangUp)
{
    sender.setLivenessThresholds({1500, 3500, 250});
    startPresenting(QSize(640, 360));
    ASSERT_TRUE(waitConnected()) << diagnostics();
    ASSERT_TRUE(test::waitFor([this] { return browser.framesDecoded() > 0; }, 10000)) << diagnostics();

    browser.sendToPage({{"type", "close"}});
    ASSERT_TRUE(test::waitFor([this] { return interruptions > 0; }, 15000)) << diagnostics();
    QTest::qWait(500);
    EXPECT_EQ(interruptions, 1);
    EXPECT_EQ(hangUps, 1);
    EXPECT_EQ(sender.session(), nullptr);
}
