#pragma once
// Listens to a PulseAudio source (a null sink's monitor) and cuts it into
// 100 ms windows, each with its level and the frequency of its spectrum's
// peak (10 Hz steps from 50 Hz to 4 kHz), stamped on a monotonic clock.

#include <QElapsedTimer>
#include <QString>

#include <gst/gst.h>

#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace quorvel::test {

class ToneListener
{
public:
    struct Window {
        qint64 atMs;
        double rms;
        double peakHz;
    };

    ToneListener(const QString &server, const QString &device)
    {
        m_clock.start();
        const QString description =
            QStringLiteral("pulsesrc server=%1 device=%2 ! audioconvert ! audioresample ! "
                           "audio/x-raw,format=F32LE,rate=48000,channels=1 ! appsink name=tap emit-signals=true sync=false")
                .arg(server, device);
        m_pipeline = gst_parse_launch(description.toUtf8().constData(), nullptr);
        if (!m_pipeline)
            return;
        GstElement *tap = gst_bin_get_by_name(GST_BIN(m_pipeline), "tap");
        g_signal_connect(tap, "new-sample", G_CALLBACK(onSample), this);
        gst_object_unref(tap);
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    }

    ~ToneListener()
    {
        if (m_pipeline) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipeline);
        }
    }

    bool ok() const { return m_pipeline != nullptr; }
    qint64 nowMs() const { return m_clock.elapsed(); }

    // The first window from `fromMs` on that carries the tone (loud, peak
    // within 15 Hz), or that is silent.
    std::optional<qint64> firstTone(double hz, qint64 fromMs) const
    {
        return first(fromMs, [hz](const Window &w) { return w.rms > 0.01 && std::abs(w.peakHz - hz) <= 15; });
    }
    std::optional<qint64> firstSilence(qint64 fromMs) const
    {
        return first(fromMs, [](const Window &w) { return w.rms < 0.002; });
    }
    // Any window from `fromMs` on with the tone in it.
    bool heardTone(double hz, qint64 fromMs) const { return firstTone(hz, fromMs).has_value(); }

private:
    static constexpr int kRate = 48000;
    static constexpr int kWindow = kRate / 10;

    template <typename Match>
    std::optional<qint64> first(qint64 fromMs, Match match) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const Window &w : m_windows) {
            if (w.atMs >= fromMs && match(w))
                return w.atMs;
        }
        return std::nullopt;
    }

    static GstFlowReturn onSample(GstElement *tap, gpointer data)
    {
        auto *self = static_cast<ToneListener *>(data);
        GstSample *sample = nullptr;
        g_signal_emit_by_name(tap, "pull-sample", &sample);
        if (!sample)
            return GST_FLOW_OK;
        GstMapInfo map;
        GstBuffer *buffer = gst_sample_get_buffer(sample);
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto *samples = reinterpret_cast<const float *>(map.data);
            for (size_t i = 0; i < map.size / sizeof(float); ++i) {
                self->m_pending.push_back(samples[i]);
                if (self->m_pending.size() == kWindow)
                    self->closeWindow();
            }
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    void closeWindow()
    {
        double energy = 0;
        for (float s : m_pending)
            energy += double(s) * s;
        // Goertzel's recurrence per frequency: a multiply and two adds a
        // sample, so the listener keeps up on a loaded machine.
        double best = 0;
        double bestHz = 0;
        for (int hz = 50; hz <= 4000; hz += 10) {
            const double coefficient = 2 * std::cos(2 * M_PI * hz / kRate);
            double s1 = 0, s2 = 0;
            for (float sample : m_pending) {
                const double s0 = sample + coefficient * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
            if (power > best) {
                best = power;
                bestHz = hz;
            }
        }
        const Window window{m_clock.elapsed(), std::sqrt(energy / kWindow), bestHz};
        m_pending.clear();
        std::lock_guard<std::mutex> lock(m_lock);
        m_windows.push_back(window);
    }

    QElapsedTimer m_clock;
    GstElement *m_pipeline = nullptr;
    std::vector<float> m_pending; // the streaming thread's only
    mutable std::mutex m_lock;
    std::vector<Window> m_windows;
};

} // namespace quorvel::test
