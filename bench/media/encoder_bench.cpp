// How fast this machine encodes 1080p with the session's encoder settings,
// as the encoder probe measures it. The goal: a live 30 frames a second
// source is encoded at its own rate, each frame well inside its 33 ms.
//
//   Live1080p30     a live test picture for five seconds: encoded and source
//                   frames a second, encode time per frame, frames sent;
//                   the label says whether the goal was met
//   Encode1080p     150 frames as fast as the encoder takes them: the
//                   encoder's headroom in frames a second

#include "media/rtc/encoder_settings.h"
#include "media/stats/encoder_probe.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <chrono>
#include <string>
#include <thread>

using namespace quorvel;

namespace
{

// The session's encoder and payloader; their settings for 1920x1080 are set
// from encoder_settings.h once the pipeline is made.
const std::string kEncoder = std::string("x264enc name=encoder bitrate=6000 ! ") + kH264ProfileCaps +
                             " ! rtph264pay name=payloader ! fakesink sync=false";

struct Run {
    GstElement *pipeline = nullptr;
    GstElement *encoder = nullptr;
    GstElement *payloader = nullptr;
    std::shared_ptr<EncoderProbe> probe;

    explicit Run(const std::string &source)
    {
        gst_init(nullptr, nullptr);
        GError *error = nullptr;
        pipeline = gst_parse_launch((source + " ! videoconvert ! " + kEncoder).c_str(), &error);
        if (!pipeline) {
            g_clear_error(&error);
            return;
        }
        encoder = gst_bin_get_by_name(GST_BIN(pipeline), "encoder");
        payloader = gst_bin_get_by_name(GST_BIN(pipeline), "payloader");
        applyX264Settings(encoder, x264SettingsFor(QSize(1920, 1080)));
        applyH264PayloaderSettings(payloader);
        probe = EncoderProbe::install(encoder, payloader);
    }

    ~Run()
    {
        if (!pipeline)
            return;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        probe.reset();
        gst_object_unref(payloader);
        gst_object_unref(encoder);
        gst_object_unref(pipeline);
    }

    // Plays until end of stream or the timeout; false on an error.
    bool playToEnd(GstClockTime timeout)
    {
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus *bus = gst_element_get_bus(pipeline);
        GstMessage *message = gst_bus_timed_pop_filtered(
            bus, timeout, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
        if (message)
            gst_message_unref(message);
        gst_object_unref(bus);
        return ended;
    }
};

void Live1080p30(benchmark::State &state)
{
    constexpr double kSeconds = 5;
    for (auto _ : state) {
        Run run("videotestsrc is-live=true pattern=ball ! "
                "video/x-raw,width=1920,height=1080,framerate=30/1");
        if (!run.probe) {
            state.SkipWithError("the pipeline could not be built");
            return;
        }
        gst_element_set_state(run.pipeline, GST_STATE_PLAYING);
        // The first second is the encoder's start; measured are the next five.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const EncoderMeasurements start = run.probe->snapshot();
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
        const EncoderMeasurements end = run.probe->snapshot();
        const double encoded = double(end.framesEncoded - start.framesEncoded);
        const double encodeMs =
            encoded > 0 ? (end.totalEncodeTime - start.totalEncodeTime) * 1000 / encoded : 0;
        const double fps = encoded / kSeconds;
        state.counters["fps"] = fps;
        state.counters["source_fps"] = double(end.sourceFrames - start.sourceFrames) / kSeconds;
        state.counters["encode_ms"] = encodeMs;
        state.counters["sent_fps"] = double(end.framesSent - start.framesSent) / kSeconds;
        state.SetLabel(fps >= 29 && encodeMs < 33 ? "goal met" : "BELOW the 30 fps goal");
    }
}
BENCHMARK(Live1080p30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void Encode1080p(benchmark::State &state)
{
    constexpr int kFrames = 150;
    for (auto _ : state) {
        Run run("videotestsrc num-buffers=" + std::to_string(kFrames) +
                " pattern=ball ! video/x-raw,width=1920,height=1080,framerate=30/1");
        if (!run.probe) {
            state.SkipWithError("the pipeline could not be built");
            return;
        }
        const auto started = std::chrono::steady_clock::now();
        if (!run.playToEnd(120 * GST_SECOND)) {
            state.SkipWithError("the encoding did not end");
            return;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const EncoderMeasurements m = run.probe->snapshot();
        state.counters["fps"] = double(m.framesEncoded) / seconds;
        state.counters["encode_ms"] =
            m.framesEncoded ? m.totalEncodeTime * 1000 / double(m.framesEncoded) : 0;
    }
}
BENCHMARK(Encode1080p)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
