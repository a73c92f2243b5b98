// The synthetic source honours the contract the session relies on: raw video
// whose frame rate and scaled size are decided by downstream caps.
#include "media/capture/test_capture_source.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

using quorvel::TestCaptureSource;

TEST(TestCaptureSource, DownstreamCapsDecideSizeAndRate)
{
    gst_init(nullptr, nullptr);
    TestCaptureSource source({QSize(1920, 1080), 60, false, TestCaptureSource::Kind::Screen, "0"});
    EXPECT_EQ(source.nativeSize(), QSize(1920, 1080));
    QString error;
    GstElement *video = source.createVideoSource(&error);
    // Fatal, since the element is added to the pipeline and linked below.
    ASSERT_NE(video, nullptr) << error.toStdString();

    GstElement *pipeline = gst_pipeline_new(nullptr);
    GstElement *scale = gst_element_factory_make("videoscale", nullptr);
    GstElement *filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    // Differs from the 1920x1080 at 60 that the source was built with, so matching values at the
    // sink can only come from these caps. The pipeline has a videoscale but no videorate, so the
    // source itself has to produce 15 frames a second.
    GstCaps *caps = gst_caps_from_string("video/x-raw,width=640,height=360,framerate=15/1");
    g_object_set(filter, "caps", caps, nullptr);
    // The filter holds its own reference after the set, so this one is given back.
    gst_caps_unref(caps);
    // The sink ends the stream after five buffers, and without sync it doesn't wait for the clock
    // between them.
    g_object_set(sink, "num-buffers", 5, "sync", FALSE, nullptr);
    // The bin takes over the floating references of the elements made above, so they go with the
    // pipeline and aren't unreferenced one by one.
    gst_bin_add_many(GST_BIN(pipeline), video, scale, filter, sink, nullptr);
    ASSERT_TRUE(gst_element_link_many(video, scale, filter, sink, nullptr));
    gst_element_set_state(pipeline, GST_STATE_PLAYING);

    GstBus *bus = gst_element_get_bus(pipeline);
    // Waits at most ten seconds. A null message means neither the end nor an error came in that
    // time.
    GstMessage *msg = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND,
                                                 GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(msg), GST_MESSAGE_EOS);
    gst_message_unref(msg);

    GstPad *pad = gst_element_get_static_pad(sink, "sink");
    // Read before the pipeline goes to NULL, because a pad loses its current caps when it is
    // deactivated.
    GstCaps *negotiated = gst_pad_get_current_caps(pad);
    ASSERT_NE(negotiated, nullptr);
    const GstStructure *s = gst_caps_get_structure(negotiated, 0);
    int width = 0, height = 0, num = 0, den = 0;
    gst_structure_get_int(s, "width", &width);
    gst_structure_get_int(s, "height", &height);
    gst_structure_get_fraction(s, "framerate", &num, &den);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    EXPECT_EQ(num, 15);
    EXPECT_EQ(den, 1);
    // The structure s belongs to these caps, so its values are copied out before this.
    gst_caps_unref(negotiated);
    gst_object_unref(pad);
    gst_object_unref(bus);
    // An element must be in the NULL state before its last reference is dropped.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);

    EXPECT_FALSE(source.hasAudio());
    // A source without audio answers with null and a reason in error, so a caller can report it.
    EXPECT_EQ(source.createAudioSource(&error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

TEST(TestCaptureSource, ErrorHandlerReceivesReports)
{
    TestCaptureSource source;
    QString seen;
    // The handler is expected to run inside simulateError(): seen is checked right after it, with
    // no event loop in between.
    source.setErrorHandler([&](const QString &message) { seen = message; });
    source.simulateError(QStringLiteral("window closed"));
    EXPECT_EQ(seen, QStringLiteral("window closed"));
}
