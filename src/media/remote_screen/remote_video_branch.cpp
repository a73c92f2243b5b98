/*
 * Builds a GStreamer bin that turns RTP video into BGRx frames and pushes them into a
 * RemoteVideoSink. The encoding name picks the decoder chain, and the appsink at its end calls
 * onSample() on the streaming thread. A context handed to the appsink carries the sink and the
 * frame callback to that function.
 */
#include "media/remote_screen/remote_video_branch.h"

#include "media/remote_screen/remote_video_sink.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

namespace quorvel {

namespace {

// The sink is borrowed and must outlive the appsink's callbacks; the context itself is deleted by
// freeContext().
struct BranchContext {
    RemoteVideoSink *sink = nullptr;
    std::function<void()> onFrame;
};

GstFlowReturn onSample(GstAppSink *appsink, gpointer data)
{
    auto *context = static_cast<BranchContext *>(data);
    GstSample *sample = gst_app_sink_pull_sample(appsink);
    // At end of stream or while the appsink stops there is no sample, which is not a flow error.
    if (!sample)
        return GST_FLOW_OK;
    GstVideoInfo info;
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstCaps *caps = gst_sample_get_caps(sample);
    if (buffer && caps && gst_video_info_from_caps(&info, caps)) {
        GstVideoFrame frame;
        if (gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            // BGRx has one packed plane, so plane 0 is the whole picture. Rows may be padded,
            // hence the stride, and the pixels are mapped only until the unmap below.
            context->sink->pushFrame(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                                     GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                                     GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
            gst_video_frame_unmap(&frame);
            if (context->onFrame)
                context->onFrame();
        }
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void freeContext(gpointer data) { delete static_cast<BranchContext *>(data); }

} // namespace

// The queue's zero limits switch off its bounds, so it holds encoded packets without dropping
// them; later frames may depend on them. Dropping happens after decoding, where the appsink keeps
// at most two frames and discards the oldest.
GstElement *makeRemoteVideoBranch(const char *encodingName, RemoteVideoSink *sink, std::function<void()> onFrame)
{
    const char *decode = nullptr;
    if (g_strcmp0(encodingName, "H264") == 0)
        decode = "rtph264depay ! h264parse ! avdec_h264";
    else if (g_strcmp0(encodingName, "VP8") == 0)
        decode = "rtpvp8depay ! vp8dec";
    if (!decode || !sink)
        return nullptr;
    // Shown as it arrives (sync=false), and joining a playing pipeline without
    // a preroll (async=false), so that no sink added beside it can leave it paused.
    const gchar *description = g_strdup_printf(
        "queue max-size-buffers=0 max-size-time=0 max-size-bytes=0 ! %s ! videoconvert ! "
        "video/x-raw,format=BGRx ! appsink name=remote_video_sink sync=false async=false max-buffers=2 drop=true",
        decode);
    GError *error = nullptr;
    GstElement *bin = gst_parse_bin_from_description(description, TRUE, &error);
    g_free(const_cast<gchar *>(description));
    if (!bin) {
        g_clear_error(&error);
        return nullptr;
    }
    GstElement *appsink = gst_bin_get_by_name(GST_BIN(bin), "remote_video_sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, new BranchContext{sink, std::move(onFrame)},
                               freeContext);
    // The lookup by name returned a reference of its own; the bin still holds the appsink.
    gst_object_unref(appsink);
    return bin;
}

} // namespace quorvel
