// The encoder probe on a real 1080p30 encoding: frame size, counts and how
// they relate, encode time and frames handed to the network. How fast this
// machine encodes is measured by bench/media/encoder_bench, not here: the
// figures below hold however loaded the machine is.

#include "media/stats/encoder_probe.h"

#include "test_support.h"

#include <QElapsedTimer>

#include <gst/gst.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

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
    QElapsedTimer running;
    running.start();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // Three seconds' worth of frames, however long a loaded machine takes for them.
    EXPECT_TRUE(quorvel::test::waitFor([&] { return probe->snapshot().framesEncoded >= 90; }, 120000));
    const EncoderMeasurements m = probe->snapshot();
    const double runningSeconds = double(running.elapsed()) / 1000.0;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    std::cerr << m.framesEncoded << " of " << m.sourceFrames << " frames encoded (" << m.keyFramesEncoded
              << " key frames), " << m.framesSent << " sent, in " << runningSeconds << " s, "
              << m.totalEncodeTime << " s of them in the encoder; " << m.framesPerSecond << " fps\n";

    EXPECT_EQ(m.encoderImplementation, QStringLiteral("x264enc"));
    EXPECT_EQ(m.frameWidth, 1920);
    EXPECT_EQ(m.frameHeight, 1080);
    EXPECT_LE(m.framesEncoded, m.sourceFrames);
    // The rates count the last second's frames: some, and no more than all.
    EXPECT_GT(m.framesPerSecond, 0);
    EXPECT_LE(m.framesPerSecond, double(m.framesEncoded));
    EXPECT_GT(m.sourceFramesPerSecond, 0);
    EXPECT_LE(m.sourceFramesPerSecond, double(m.sourceFrames));
    // A key frame at least every 30 frames, and not every frame one.
    EXPECT_GE(m.keyFramesEncoded, (m.framesEncoded + 29) / 30);
    EXPECT_LT(m.keyFramesEncoded, m.framesEncoded);
    // The encoder takes one frame at a time, so the time spent in it is a
    // part of the time the pipeline ran.
    EXPECT_GT(m.totalEncodeTime, 0);
    EXPECT_LT(m.totalEncodeTime, runningSeconds);
    // A frame is sent once its last packet (the one with the marker) leaves.
    EXPECT_GE(m.framesSent, m.framesEncoded - 2);
    EXPECT_LE(m.framesSent, m.framesEncoded);
    EXPECT_EQ(m.targetBitrate, 6'000'000.0);

    // A second after the last frame the rates are down to nothing; the
    // counts stay.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const EncoderMeasurements later = probe->snapshot();
    EXPECT_EQ(later.framesPerSecond, 0);
    EXPECT_EQ(later.sourceFramesPerSecond, 0);
    EXPECT_GE(later.framesEncoded, m.framesEncoded);
    EXPECT_GE(later.sourceFrames, m.sourceFrames);

    probe.reset();
    gst_object_unref(payloader);
    gst_object_unref(encoder);
    gst_object_unref(pipeline);
}
