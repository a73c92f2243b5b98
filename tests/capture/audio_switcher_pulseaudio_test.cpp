// The switcher against a private PulseAudio server started for each test.

#include "base/preferences.h"
#include "capture_pipeline.h"
#include "media/capture/x11_capture_source.h"
#include "log_capture.h"
#include "media/plugins/audio_output_switcher.h"
#include "private_pulse_audio.h"
#include "test_support.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

class PulseAudioSwitcher : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static QTemporaryDir preferencesDir;
        Preferences::setStoreFile(preferencesDir.filePath(QStringLiteral("prefs.ini")));
    }

    void SetUp() override
    {
        // The user's own output, the default before any switch.
        const QString error = m_pulse.start(QStringLiteral("Speakers"));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        m_server = m_pulse.server();
        ASSERT_EQ(defaultSink(), QStringLiteral("speakers"));
        Preferences::instance().setString(QStringLiteral("audio/previousDefaultOutputId"), {});
    }

    void TearDown() override
    {
        m_switcher.reset();
    }

    QString pactl(const QStringList &arguments) { return m_pulse.pactl(arguments); }
    QString defaultSink() { return pactl({QStringLiteral("get-default-sink")}); }

    AudioOutputSwitcher &switcher(const QString &server = {})
    {
        m_switcher = createAudioOutputSwitcher(server.isEmpty() ? m_server : server, Preferences::instance());
        return *m_switcher;
    }
    bool switchNow()
    {
        std::optional<bool> result;
        m_switcher->switchToVirtualDevice([&](bool ok) { result = ok; });
        EXPECT_TRUE(test::waitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(false);
    }
    template <typename Call>
    void await(Call call)
    {
        bool done = false;
        call([&] { done = true; });
        EXPECT_TRUE(test::waitFor([&] { return done; }, 10000));
    }

    test::PrivatePulseAudio m_pulse;
    QString m_server;
    std::unique_ptr<AudioOutputSwitcher> m_switcher;
};

TEST_F(PulseAudioSwitcher, MakesTheSinkSwitchesAndRestores)
{
    ASSERT_FALSE(pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
                     .contains(QStringLiteral("quorvel_audio")));
    switcher();
    ASSERT_TRUE(switchNow());
    EXPECT_EQ(defaultSink(), QStringLiteral("quorvel_audio"));
    EXPECT_TRUE(pactl({QStringLiteral("list"), QStringLiteral("sinks")})
                    .contains(QStringLiteral("Description: Quorvel Audio")));
    EXPECT_EQ(m_switcher->captureDeviceId(), QStringLiteral("quorvel_audio.monitor"));

    // A second switch in the same presentation neither makes a second sink
    // nor forgets the user's output.
    ASSERT_TRUE(switchNow());
    EXPECT_EQ(pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
                  .count(QStringLiteral("quorvel_audio\t")),
              1);

    await([&](auto done) { m_switcher->restoreDefaultOutput(done); });
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers"));
    EXPECT_FALSE(m_switcher->captureDeviceId());

    // Switching again uses the sink made the first time.
    ASSERT_TRUE(switchNow());
    EXPECT_EQ(defaultSink(), QStringLiteral("quorvel_audio"));
    await([&](auto done) { m_switcher->restoreDefaultOutput(done); });
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers"));
}

TEST_F(PulseAudioSwitcher, NextStartRestoresAfterTheSenderWasKilled)
{
    switcher();
    ASSERT_TRUE(switchNow());
    m_switcher.reset(); // ends without restoring, as a crash or kill would
    ASSERT_EQ(defaultSink(), QStringLiteral("quorvel_audio"));

    test::LogCapture log;
    await([&](auto done) { switcher().restoreAfterUncleanExit(done); });
    EXPECT_EQ(defaultSink(), QStringLiteral("speakers"));
    EXPECT_EQ(log.count(LogLevel::Info,
                        QStringLiteral("Restoring default audio output to Speakers")),
              1);

    // Nothing left to repair at the start after that.
    log.clear();
    await([&](auto done) { switcher().restoreAfterUncleanExit(done); });
    EXPECT_EQ(log.count(LogLevel::Info, QStringLiteral("Restoring default audio output")), 0);
}

TEST_F(PulseAudioSwitcher, NextStartKeepsAnOutputTheUserPickedSince)
{
    switcher();
    ASSERT_TRUE(switchNow());
    m_switcher.reset();
    pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
           QStringLiteral("sink_name=headset")});
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("headset")});

    await([&](auto done) { switcher().restoreAfterUncleanExit(done); });
    EXPECT_EQ(defaultSink(), QStringLiteral("headset"));
}

TEST_F(PulseAudioSwitcher, ScreenWithSoundCapturesWhatPlaysOnTheVirtualDevice)
{
    switcher();
    ASSERT_TRUE(switchNow());
    const DesktopSource screen{QStringLiteral("0"), QStringLiteral("Screen 1"), SourceKind::Screen, {}};
    auto source = createDesktopCaptureSource(screen, m_switcher->captureDeviceId(), m_server);
    ASSERT_TRUE(source->hasAudio());
    QString error;
    GstElement *sound = source->createAudioSource(&error);
    ASSERT_TRUE(sound) << error.toStdString();
    test::CapturePipeline capture(sound, test::CapturePipeline::Media::Audio);

    // A program playing sound on the default output, which is now ours.
    const QByteArray player = "audiotestsrc is-live=true wave=sine volume=0.5 ! pulsesink server=\""
                              + m_server.toUtf8() + "\"";
    GstElement *playback = gst_parse_launch(player.constData(), nullptr);
    ASSERT_TRUE(playback);
    gst_element_set_state(playback, GST_STATE_PLAYING);
    EXPECT_TRUE(test::waitFor([&] { return capture.peak() > 1000; }, 10000))
        << "buffers " << capture.buffers() << " peak " << capture.peak();
    gst_element_set_state(playback, GST_STATE_NULL);
    gst_object_unref(playback);
}

TEST_F(PulseAudioSwitcher, UnreachableServerReportsTheDriverMissingAndFailsTheSwitch)
{
    test::LogCapture log;
    auto &unreachable = switcher(QStringLiteral("unix:") + m_pulse.filePath(QStringLiteral("none")));
    unreachable.checkDriver();
    EXPECT_TRUE(test::waitFor([&] { return unreachable.driverMissing(); }, 10000));
    // The server's own error, which the dialog shows in its sentence.
    EXPECT_FALSE(unreachable.driverProblem().isEmpty());
    EXPECT_FALSE(switchNow());
    EXPECT_GE(log.count(LogLevel::Warning, QStringLiteral("Failed to set default audio output")), 1);

    auto &reachable = switcher();
    QSignalSpy checked(&reachable, &AudioOutputSwitcher::driverChecked);
    reachable.checkDriver();
    ASSERT_TRUE(test::waitFor([&] { return checked.count() == 1; }, 10000));
    EXPECT_FALSE(checked.at(0).at(0).toBool());
    EXPECT_FALSE(reachable.driverMissing());
    EXPECT_EQ(reachable.driverProblem(), QString());
}

} // namespace
