// The encoder's one set of settings: the choice by frame size, and what a
// real x264enc and rtph264pay hold once they are applied (the tune the
// session relies on is zero latency with the still-image tuning).
#include "media/rtc/encoder_settings.h"
#include "media/rtc/webrtc_helpers.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Reads an enum property as its integer, then takes the enum's type from the property's own param
// spec so that engineEnumName can turn the number into a name. The property must exist on the
// element and be an enum, since the spec is used without a null check.
QString enumNick(GstElement *element, const char *property)
{
    gint value = 0;
    g_object_get(element, property, &value, nullptr);
    GParamSpec *spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), property);
    return engineEnumName(G_PARAM_SPEC_VALUE_TYPE(spec), value);
}

} // namespace

TEST(EncoderSettings, PresetAndThreadsFollowTheFrameSize)
{
    struct Row {
        QSize size;
        const char *preset;
        int threads;
    };
    // The rows sit on both sides of the limit: 1920x1080 still gets superfast with 2 threads, and
    // a single extra line, 1920x1081, moves to ultrafast with 4. An empty size falls on the small
    // side.
    const Row rows[] = {
        {{1280, 720}, "superfast", 2},
        {{1920, 1080}, "superfast", 2},
        {{1920, 1081}, "ultrafast", 4},
        {{2560, 1440}, "ultrafast", 4},
        {{3840, 2160}, "ultrafast", 4},
        {{0, 0}, "superfast", 2},
    };
    for (const Row &row : rows) {
        const X264Settings settings = x264SettingsFor(row.size);
        EXPECT_STREQ(settings.speedPreset, row.preset) << row.size.width() << "x" << row.size.height();
        EXPECT_EQ(settings.threads, row.threads) << row.size.width() << "x" << row.size.height();
        EXPECT_STREQ(settings.tune, "zerolatency+stillimage");
    }
}

TEST(EncoderSettings, AppliedToTheEngineElements)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    GstElement *encoder = gst_element_factory_make("x264enc", nullptr);
    GstElement *payloader = gst_element_factory_make("rtph264pay", nullptr);
    // The factory returns null when a plugin is not installed; the assertion leaves the test here,
    // before a null element reaches the calls below.
    ASSERT_TRUE(encoder && payloader);
    applyX264Settings(encoder, x264SettingsFor(QSize(1920, 1080)));
    applyH264PayloaderSettings(payloader);

    // Sorted so that the comparison depends on which flags are set, not on the order they are
    // listed in.
    QStringList tune = engineFlagNames(encoder, "tune");
    tune.sort();
    EXPECT_EQ(tune, QStringList({QStringLiteral("stillimage"), QStringLiteral("zerolatency")}));
    gchar *options = nullptr;
    // Each variable starts at a value other than the expected one, so a property that could not be
    // read fails its check; bframes starts at 9 because 0 is the right answer.
    guint threads = 0, bframes = 9, keyInt = 0, vbv = 0, mtu = 0;
    gint configInterval = 0;
    g_object_get(encoder, "threads", &threads, "bframes", &bframes, "key-int-max", &keyInt, "vbv-buf-capacity", &vbv,
                 "option-string", &options, nullptr);
    g_object_get(payloader, "mtu", &mtu, "config-interval", &configInterval, nullptr);
    EXPECT_EQ(enumNick(encoder, "speed-preset"), QStringLiteral("superfast"));
    EXPECT_EQ(threads, 2u);
    EXPECT_EQ(bframes, 0u);
    EXPECT_EQ(keyInt, 120u);
    EXPECT_EQ(vbv, 300u);
    EXPECT_STREQ(options, "scenecut=0");
    EXPECT_EQ(mtu, 1200u);
    // With -1 the payloader sends SPS and PPS along with every IDR frame, so a receiver can start
    // decoding at any of them.
    EXPECT_EQ(configInterval, -1);
    // g_object_get hands back an allocated copy of a string property, which the caller has to
    // free.
    g_free(options);
    // A new element carries a floating reference and was never put in a bin, so it is sunk into an
    // owned one first and then released.
    gst_object_unref(gst_object_ref_sink(encoder));
    gst_object_unref(gst_object_ref_sink(payloader));
}

// VP8 and VP9 in real time: what the real encoders and payloaders hold once
// the settings are applied, and the bitrate each takes in its own unit.
TEST(EncoderSettings, VpxSettingsAppliedToTheEngineElements)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    for (const bool vp8 : {true, false}) {
        SCOPED_TRACE(vp8 ? "vp8" : "vp9");
        GstElement *encoder = gst_element_factory_make(vp8 ? "vp8enc" : "vp9enc", nullptr);
        GstElement *payloader = gst_element_factory_make(vp8 ? "rtpvp8pay" : "rtpvp9pay", nullptr);
        ASSERT_TRUE(encoder && payloader);
        const VpxSettings settings = vpxSettingsFor(vp8, QSize(1920, 1080));
        applyVpxSettings(encoder, settings);
        applyVpxPayloaderSettings(payloader);
        setEncoderBitrate(encoder, 5000);

        // g_object_get is variadic and writes through untyped pointers, so each variable must have
        // the property's exact width; deadline is a 64-bit integer.
        gint64 deadline = 0;
        gint cpuUsed = 0, threads = 0, lag = -1, keyDistance = 0, buffer = 0, bitrate = 0;
        guint mtu = 0;
        g_object_get(encoder, "deadline", &deadline, "cpu-used", &cpuUsed, "threads", &threads, "lag-in-frames", &lag,
                     "keyframe-max-dist", &keyDistance, "buffer-size", &buffer, "target-bitrate", &bitrate, nullptr);
        g_object_get(payloader, "mtu", &mtu, nullptr);
        EXPECT_EQ(deadline, 1);
        EXPECT_EQ(enumNick(encoder, "end-usage"), QStringLiteral("cbr"));
        EXPECT_EQ(engineFlagNames(encoder, "error-resilient"), QStringList{QStringLiteral("default")});
        EXPECT_EQ(cpuUsed, vp8 ? 16 : 8);
        EXPECT_EQ(threads, 2);
        EXPECT_EQ(lag, 0);
        EXPECT_EQ(keyDistance, 120);
        EXPECT_EQ(buffer, 300);
        // The 5000 passed in is kbit/s, while target-bitrate counts bit/s: 5000 * 1000 =
        // 5,000,000.
        EXPECT_EQ(bitrate, 5'000'000);
        EXPECT_EQ(mtu, 1200u);
        EXPECT_EQ(enumNick(payloader, "picture-id-mode"), QStringLiteral("15-bit"));
        gst_object_unref(gst_object_ref_sink(encoder));
        gst_object_unref(gst_object_ref_sink(payloader));
    }
    // Larger screens get more threads.
    EXPECT_EQ(vpxSettingsFor(true, QSize(3840, 2160)).threads, 4);
    EXPECT_EQ(vpxSettingsFor(false, QSize(2560, 1440)).tileColumns, 2);

    // The same call on x264enc, whose bitrate property is already in kbit/s, so 5000 arrives
    // unscaled.
    GstElement *x264 = gst_element_factory_make("x264enc", nullptr);
    setEncoderBitrate(x264, 5000);
    guint kbps = 0;
    g_object_get(x264, "bitrate", &kbps, nullptr);
    EXPECT_EQ(kbps, 5000u);
    gst_object_unref(gst_object_ref_sink(x264));
}
