// The encoder probe on a real 1080p30 encoding: frame size, rates, counts,
// encode time and frames handed to the network.

#include "media/stats/encoder_probe.h"

#include "test_support.h"

#include <gst/gst.h>

#include <gtest/gtest.h>

using namespace quorvel;

TEST(EncoderProbe, MeasuresA1080p30Encoding)
{
    gst_init(nullptr, nullptr);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(
        "videotestsrc is-live=true pattern=ball ! video/x-raw,width=1920,height=1080,framerate=30/1 "
        "! videoconvert ! x264enc name=encoder tune=zerolatency speed-preset=ultrafast threads=2 bitrate=6000 "
        "key-int-max=30 ! rtph264pay name=payloader mtu=1200 ! fakesink sync=false",
        &error);
    ASSERT_NE(pipeline, nullptr) << (error ? error->message : "");
    GstElement *encoder = gst_bin_get_by_name(GST_BIN(pipeline), "encoder");
    GstElement *payloader = gst_bin_get_by_name(GST_BIN(pipeline), "payloader");
    auto probe = EncoderProbe::install(encoder, payloader);
    ASSERT_NE(probe, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // Three seconds' worth of frames, however long a loaded machine takes for
    // them: a live source that started late first catches up with a burst.
    EXPECT_TRUE(quorvel::test::waitFor([&] { return probe->snapshot().framesEncoded >= 90; }, 20000));
    const EncoderMeasurements m = probe->snapshot();
    gst_element_set_state(pipeline, GST_STATE_NULL);

    EXPECT_EQ(m.encoderImplementation, QStringLiteral("x264enc"));
    EXPECT_EQ(m.frameWidth, 1920);
    EXPECT_EQ(m.frameHeight, 1080);
    EXPECT_NEAR(m.framesPerSecond, 30, 8);
    EXPECT_NEAR(m.sourceFramesPerSecond, 30, 8);
    EXPECT_LE(m.framesEncoded, m.sourceFrames);
    EXPECT_GE(m.keyFramesEncoded, 2); // one every 30 frames
    EXPECT_LT(m.keyFramesEncoded, m.framesEncoded);
    EXPECT_GT(m.totalEncodeTime, 0);
    EXPECT_LT(m.totalEncodeTime / double(m.framesEncoded), 0.5);
    // A frame is sent once its last packet (the one with the marker) leaves.
    EXPECT_GE(m.framesSent, m.framesEncoded - 2);
    EXPECT_LE(m.framesSent, m.framesEncoded);
    EXPECT_EQ(m.targetBitrate, 6'000'000.0);

    probe.reset();
    gst_object_unref(payloader);
    gst_object_unref(encoder);
    gst_object_unref(pipeline);
}
