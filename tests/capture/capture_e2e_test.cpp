// End to end on a private X server and a private PulseAudio server: what the
// person shares (a screen, a window, the PC's sound) goes through the sender
// session to the reference receiver's answerer on loopback, and the receiver
// decodes what was shown.

#include "base/logging.h"
#include "base/preferences.h"
#include "../media/loopback_network.h"
#include "media/capture/x11_capture_source.h"
#include "receiver/media/media_answerer.h"
#include "media/plugins/audio_output_switcher.h"
#include "media/rtc/rtc_sender.h"
#include "media/rtc/rtc_session.h"
#include "present_signal_json.h"
#include "private_pulse_audio.h"
#include "test_support.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>

// Last: Xlib defines macros (None, Bool, Status) that clash with the above.
#include "x11_test_window.h"

using namespace quorvel;
using quorvel::receiver::MediaAnswerer;
using Json = nlohmann::ordered_json;

namespace {

// Goes out with the quality request that the first test sends over the control channel.
const QString kSessionId = QStringLiteral("capture-e2e");

// The receiver's colour of a decoded I420 pixel, as RGB (HD matrix, studio
// range; a picture coded with the SD matrix is off by a few tens at most).
QRgb rgbAt(const MediaAnswerer::DecodedFrame &frame, int x, int y)
{
    // Studio range puts black at 16 and white at 235, so 1.164 stretches those 219 steps to 0-255.
    // Rows are found through the stride, as a decoder may pad them beyond the width. HD red (Y 63,
    // U 102, V 240) gives luma 54.7, then R 255.5, G 0.6 and B -0.2, which clamp to (255, 1, 0).
    const double luma = 1.164 * (frame.planes[0][y * frame.strides[0] + x] - 16);
    // The chroma planes have half the width and half the height, so one value serves a 2 x 2 block
    // of pixels; 128 stands for no colour.
    const double u = frame.planes[1][(y / 2) * frame.strides[1] + x / 2] - 128;
    const double v = frame.planes[2][(y / 2) * frame.strides[2] + x / 2] - 128;
    const auto clamp = [](double value) { return qBound(0, int(value + 0.5), 255); };
    return qRgb(clamp(luma + 1.793 * v), clamp(luma - 0.213 * u - 0.533 * v), clamp(luma + 2.112 * u));
}

bool near(QRgb a, QRgb b)
{
    // Per channel, wide enough for coding loss and for a picture coded with the other matrix, yet
    // far below the 255 that separates the pure red, green and blue the tests show.
    constexpr int tolerance = 48;
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Wires an RtcSender straight to a MediaAnswerer: each side's signals are posted to the other
// through the event loop, and decoded frames come back as four colour samples. SetUp() prepares
// both ends, share() starts a presentation, and the tests then poll the samples and counters.
// m_lastSamples and m_severe are touched only under m_lock, because the callbacks that fill them
// need not run on the test's thread.
class CaptureEndToEnd : public ::testing::Test
{
protected:
    // Runs once, before the first test. The directory is static so that the preferences file
    // outlives this function and serves every test of the suite.
    static void SetUpTestSuite()
    {
        std::cerr << "network: " << test::isolationNote().toStdString() << "\n";
        static QTemporaryDir preferencesDir;
        Preferences::setStoreFile(preferencesDir.filePath(QStringLiteral("prefs.ini")));
    }

    void SetUp() override
    {
        // The fixture's own sound server, with the user's "speakers" as the default output.
        const QString error = m_pulse.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        m_pulseServer = m_pulse.server();

        // Severe messages are kept so that a failed wait can print them. The lambda holds `this`,
        // which is why TearDown() has to remove the sink before the fixture goes away.
        m_sinkId = addLogSink([this](const LogRecord &record) {
            if (record.level >= LogLevel::Severe) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_severe << record.message + QStringLiteral(" | ") + record.error;
            }
        });
        // Loopback is the only address offered, as for m_answerer, and the empty server list
        // leaves STUN and TURN out of the connection.
        m_sender.setIceLocalAddresses({QStringLiteral("127.0.0.1")});
        m_sender.setIceServers(QList<RtcIceServer>{});
        // The signal is posted, not delivered here, so the sender never runs inside a call of the
        // answerer. Going through text and back gives the posted lambda a JSON value of its own.
        // With m_sender as the timer's context, the call runs on its thread and is dropped if it
        // no longer exists.
        m_answerer.sendPresentSignal = [this](const Json &data) {
            const Json copy = Json::parse(data.dump());
            QTimer::singleShot(0, &m_sender, [this, copy] { m_sender.onSignal(test::signalFromReceiver(copy)); });
        };
        m_answerer.onDecodedFrame = [this](const MediaAnswerer::DecodedFrame &frame) {
            // Four points a quarter in from the corners (the pointer sits in the middle).
            QList<QRgb> samples;
            // In quarters of the width and height: a 1920 x 1080 frame is sampled at (480, 270),
            // (1440, 270), (480, 810) and (1440, 810).
            constexpr int quarters[4][2] = {{1, 1}, {3, 1}, {1, 3}, {3, 3}};
            for (const auto &q : quarters)
                samples << rgbAt(frame, frame.width * q[0] / 4, frame.height * q[1] / 4);
            // Taken only for the assignment; the conversion above works on local data and holds up
            // nobody who is polling.
            std::lock_guard<std::mutex> lock(m_lock);
            m_lastSamples = samples;
        };
        m_profiles.profiles = builtInEncoderProfiles();
        m_profiles.selectedName = kDefaultProfileName;
    }

    void TearDown() override
    {
        // The sender closes first, because ending a session can run the restore callback, which
        // still needs m_switcher. The log sink goes last so that severe messages from the shutdown
        // are collected too.
        m_sender.close();
        m_answerer.stop();
        m_switcher.reset();
        removeLogSink(m_sinkId);
    }

    QString pactl(const QStringList &arguments) { return m_pulse.pactl(arguments); }

    // Starts a presentation of `source` and returns once the sender has reported success or
    // failure. A failed ASSERT leaves only this function, not the test that called it, so each
    // test goes on to check for itself that picture or sound arrives. `restoreAudio` is handed to
    // the session along with the other callbacks.
    void share(std::unique_ptr<CaptureSource> source, bool shareAudio = false, std::function<void()> restoreAudio = {})
    {
        RtcSessionCallbacks callbacks;
        callbacks.sendPresentSignal = [this](const RtcSignal &signal) {
            // Counted so that a test can prove a change of quality did not lead to a new
            // negotiation.
            if (signal.type == RtcSignalType::offer)
                ++m_offersSent;
            const Json data = Json::parse(test::signalToReceiver(signal).dump());
            // Posted for the same reason as in the other direction: the answerer must not run
            // inside the sender's callback.
            QTimer::singleShot(0, &m_answerer, [this, data] { m_answerer.handlePresentSignal(data); });
        };
        callbacks.onStreamInterrupted = [this] {
            // Counted before the teardown, so that a second interruption raised by the hang-up
            // itself would show up as 2.
            ++m_interruptions;
            // What the controller does with an interrupted stream: hang up and end it.
            m_sender.disableTracksAndHangUp();
            m_sender.close();
        };
        ASSERT_TRUE(m_sender.createSession(shareAudio, false, m_profiles, callbacks, std::move(restoreAudio)));
        // The session exists only after createSession(), and the signal is connected before
        // start(), so no hang-up can be missed.
        m_session = m_sender.session();
        QObject::connect(m_session, &RtcSession::hungUp, [this] { ++m_hangUps; });
        // m_started stays empty until the sender answers. That lets the wait below tell "no answer
        // yet" from "failed", which the ASSERT after it reports.
        m_sender.start(std::move(source), [this](bool ok) { m_started = ok; });
        ASSERT_TRUE(test::waitFor([this] { return m_started.has_value(); }, 15000));
        ASSERT_TRUE(*m_started) << severe().toStdString();
    }

    // True once the receiver decodes frames showing `colour` at every sample.
    bool receiverShows(QRgb colour, int ms = 20000)
    {
        // The check for an empty list matters: all_of over no samples is true, so without it the
        // wait would succeed before a single frame was decoded.
        return test::waitFor([&] {
            std::lock_guard<std::mutex> lock(m_lock);
            return !m_lastSamples.isEmpty()
                && std::all_of(m_lastSamples.begin(), m_lastSamples.end(), [&](QRgb s) { return near(s, colour); });
        }, ms);
    }
    std::string lastSamples()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        QStringList names;
        // Alpha is masked off and leading zeros are not printed, so pure red reads ff0000, green
        // ff00 and blue ff.
        for (QRgb sample : m_lastSamples)
            names << QString::number(sample & 0xffffff, 16);
        // Reads m_severe directly: severe() would lock m_lock a second time on this thread, and a
        // std::mutex is not recursive.
        return names.join(' ').toStdString() + " | " + m_severe.join('\n').toStdString();
    }
    QString severe()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_severe.join('\n');
    }

    static DesktopSource screen() { return {QStringLiteral("0"), {}, SourceKind::Screen, {}}; }

    // Members are destroyed in reverse order, so the sound server, declared first, outlives the
    // sender and the switcher that work with it.
    test::PrivatePulseAudio m_pulse;
    QString m_pulseServer;
    RtcSender m_sender;
    MediaAnswerer m_answerer{MediaAnswerer::Options{{QStringLiteral("127.0.0.1")}, false}};
    std::unique_ptr<AudioOutputSwitcher> m_switcher;
    EncoderProfiles m_profiles;
    // Turns null by itself when the session object is deleted; the window test uses this to see
    // that the session is really gone.
    QPointer<RtcSession> m_session;
    std::optional<bool> m_started;
    int m_offersSent = 0, m_interruptions = 0, m_hangUps = 0, m_sinkId = -1;
    std::mutex m_lock;
    QList<QRgb> m_lastSamples;
    QStringList m_severe;
};

// A window filling the screen, standing in for whatever the screen shows.
void fillScreen(test::TestWindow &window, unsigned long colour)
{
    // The colour is 0xRRGGBB. A new background is not painted until the window is cleared, and
    // XSync waits until the server has carried out the requests, so a capture started afterwards
    // finds the new colour.
    const int screen = DefaultScreen(window.display);
    XMoveResizeWindow(window.display, window.window, 0, 0, DisplayWidth(window.display, screen),
                      DisplayHeight(window.display, screen));
    XSetWindowBackground(window.display, window.window, colour);
    XClearWindow(window.display, window.window);
    XSync(window.display, False);
}

TEST_F(CaptureEndToEnd, ScreenArrivesAsShownAndFollowsAQualityRequestWithoutANewOffer)
{
    test::TestWindow scene("Scene");
    fillScreen(scene, 0xff0000);
    share(createDesktopCaptureSource(screen(), std::nullopt));
    ASSERT_TRUE(receiverShows(qRgb(255, 0, 0))) << lastSamples();
    EXPECT_EQ(m_answerer.frameSize(), QSize(1920, 1080));

    // What the screen shows next reaches the receiver too.
    fillScreen(scene, 0x00ff00);
    ASSERT_TRUE(receiverShows(qRgb(0, 255, 0))) << lastSamples();

    // The quality request travels over this data channel, so sending has to wait until it is open.
    ASSERT_TRUE(test::waitFor([this] { return m_session->controlChannelState() == "RTCDataChannelOpen"; }));
    ASSERT_TRUE(m_answerer.sendChangeQuality(kSessionId, 1280, 720, 15));
    ASSERT_TRUE(test::waitFor([this] { return m_answerer.frameSize() == QSize(1280, 720); }, 15000))
        << m_answerer.frameSize().width() << "x" << m_answerer.frameSize().height();
    EXPECT_EQ(m_session->frameRate(), 15.0);
    // The screen stands still now, so it is sent once a second: frames keep
    // coming, and they still show the screen.
    const int before = m_answerer.framesDecoded();
    // At one frame a second three more take about three seconds; the limit leaves room for a slow
    // machine.
    EXPECT_TRUE(test::waitFor([&] { return m_answerer.framesDecoded() >= before + 3; }, 15000));
    EXPECT_TRUE(receiverShows(qRgb(0, 255, 0), 5000)) << lastSamples();
    // One offer sent and one received: the new size and rate took effect within the running
    // connection.
    EXPECT_EQ(m_offersSent, 1);
    EXPECT_EQ(m_answerer.offersReceived(), 1);
    EXPECT_EQ(m_interruptions, 0);
}

TEST_F(CaptureEndToEnd, WindowArrivesAsShownAndClosingItEndsThePresentationOnce)
{
    // Fills the screen with red behind the blue window. Had the whole screen been captured by
    // mistake, the sample points would be red and the wait below would fail.
    test::TestWindow behind("Behind");
    fillScreen(behind, 0xff0000);
    test::TestWindow shared("Shared", 0x0000ff);
    share(createDesktopCaptureSource({shared.id(), QStringLiteral("Shared"), SourceKind::Window, {}}, std::nullopt));
    ASSERT_TRUE(receiverShows(qRgb(0, 0, 255))) << lastSamples();

    shared.destroy();
    ASSERT_TRUE(test::waitFor([this] { return m_interruptions > 0; }, 10000));
    // Keeps the event loop running for another second, so that a repeated report of the same
    // closed window has time to arrive and be counted.
    QTest::qWait(1000);
    EXPECT_EQ(m_interruptions, 1);
    EXPECT_EQ(m_hangUps, 1);
    // The sender has let go of its session, and the QPointer below shows that the object itself
    // has been deleted as well.
    EXPECT_EQ(m_sender.session(), nullptr);

    // The process lives on.
    EXPECT_FALSE(m_session);
}

TEST_F(CaptureEndToEnd, SoundArrivesAsOpusAndTheDefaultOutputComesBack)
{
    // Both the switcher and the capture source get the private server's address, so the test stays
    // on the fixture's sound server.
    m_switcher = createAudioOutputSwitcher(m_pulseServer, Preferences::instance());
    std::optional<bool> switched;
    // The answer comes later through the event loop; the optional tells a missing answer from a
    // refusal.
    m_switcher->switchToVirtualDevice([&](bool ok) { switched = ok; });
    ASSERT_TRUE(test::waitFor([&] { return switched.has_value(); }, 10000));
    ASSERT_TRUE(*switched);
    EXPECT_EQ(pactl({QStringLiteral("get-default-sink")}), QStringLiteral("quorvel_audio"));
    // Asked for only after the switch has succeeded, as this is the device the capture is to read
    // from.
    const auto device = m_switcher->captureDeviceId();
    ASSERT_TRUE(device.has_value());

    bool restored = false;
    // The restore step is handed to the session and is not called by the test itself, so
    // `restored` can only become true if the sender runs it.
    share(createDesktopCaptureSource(screen(), device, m_pulseServer), true,
          [this, &restored] { m_switcher->restoreDefaultOutput([&restored] { restored = true; }); });
    ASSERT_TRUE(test::waitFor([this] { return m_answerer.audioBuffers() >= 25; }, 20000))
        << m_answerer.audioBuffers() << " sound buffers | " << severe().toStdString();
    EXPECT_GT(m_answerer.framesDecoded(), 0);

    // Closing the sender is all the test does here; the default output has to come back as a
    // consequence.
    m_sender.close();
    ASSERT_TRUE(test::waitFor([&] { return restored; }, 10000));
    EXPECT_EQ(pactl({QStringLiteral("get-default-sink")}), QStringLiteral("speakers"));
    // A presentation ended by the sender itself does not count as an interrupted one.
    EXPECT_EQ(m_interruptions, 0);
}

} // namespace
