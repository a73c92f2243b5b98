/*
 * Builds a small GStreamer pipeline around a capture element and starts it in the constructor.
 * From then on each sample calls onSample() on a streaming thread, which stores the result, while
 * the test's thread polls buffers(), peak() and lastFrame(). The counters are atomic and the
 * picture is guarded by m_mutex, as both threads use them. The destructor stops the pipeline
 * before the members disappear.
 */
#pragma once
// Runs a capture element into an appsink and keeps the newest frame (as RGB)
// or counts the sound buffers.

#include <QImage>
#include <QMutex>
#include <QMutexLocker>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace quorvel::test {

class CapturePipeline
{
public:
    enum class Media { Video, Audio };

    CapturePipeline(GstElement *source, Media media)
    {
        gst_init(nullptr, nullptr);
        m_pipeline = gst_pipeline_new(nullptr);
        GstElement *convert = gst_element_factory_make(
            media == Media::Video ? "videoconvert" : "audioconvert", nullptr);
        GstElement *sink = gst_element_factory_make("appsink", nullptr);
        // The fixed formats are what onSample() relies on: on a little-endian machine BGRx has the
        // byte layout of QImage's Format_RGB32, and S16LE can be read as qint16.
        GstCaps *caps = media == Media::Video
                            ? gst_caps_from_string("video/x-raw,format=BGRx,framerate=30/1")
                            : gst_caps_from_string("audio/x-raw,format=S16LE");
        // appsink emits "new-sample" only with emit-signals on, and with sync off it hands buffers
        // over at once without waiting for the clock.
        g_object_set(sink, "caps", caps, "emit-signals", TRUE, "sync", FALSE, nullptr);
        gst_caps_unref(caps);
        // The bin takes over the elements, including the caller's `source`, so releasing the
        // pipeline releases them too.
        gst_bin_add_many(GST_BIN(m_pipeline), source, convert, sink, nullptr);
        gst_element_link_many(source, convert, sink, nullptr);
        // Connected before the pipeline plays, so the first sample is counted as well.
        g_signal_connect(sink, "new-sample", G_CALLBACK(&CapturePipeline::onSample), this);
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    }
    ~CapturePipeline()
    {
        // Going to NULL ends the streaming threads, so onSample() can no longer run on an object
        // that is being destroyed.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }

    int buffers() const { return m_buffers.load(); }
    // The loudest sample seen so far (sound only).
    int peak() const { return m_peak.load(); }
    QImage lastFrame() const
    {
        QMutexLocker lock(&m_mutex);
        return m_frame;
    }

private:
    static GstFlowReturn onSample(GstAppSink *sink, gpointer data)
    {
        auto *self = static_cast<CapturePipeline *>(data);
        // Yields null at the end of the stream or once the sink has stopped; there is nothing to
        // count then.
        GstSample *sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_OK;
        GstVideoInfo info;
        GstMapInfo map;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        const GstStructure *format = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        if (gst_structure_has_name(format, "audio/x-raw") && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto *samples = reinterpret_cast<const qint16 *>(map.data);
            int peak = 0;
            // Two bytes per sample, all channels alike. Widening to int first lets -32768 become
            // 32768, which a qint16 cannot hold.
            for (gsize i = 0; i < map.size / 2; ++i)
                peak = std::max(peak, std::abs(int(samples[i])));
            self->m_peak = std::max(self->m_peak.load(), peak);
            gst_buffer_unmap(buffer, &map);
        } else if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
            && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // Only a view of the mapped buffer, using the plane's own stride; the copy below must
            // be made before the buffer is unmapped.
            const QImage view(map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                              GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), QImage::Format_RGB32);
            QMutexLocker lock(&self->m_mutex);
            self->m_frame = view.copy();
            gst_buffer_unmap(buffer, &map);
        }
        // Raised after the picture is stored, so a test that sees the count rise finds a frame at
        // least that new.
        ++self->m_buffers;
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    GstElement *m_pipeline = nullptr;
    std::atomic<int> m_buffers{0};
    std::atomic<int> m_peak{0};
    mutable QMutex m_mutex;
    QImage m_frame;
};

} // namespace quorvel::test
