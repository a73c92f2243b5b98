// Records what webrtcbin's "get-stats" answers for a sender that streams
// bundled H.264 video and Opus sound (or sound only) to a second webrtcbin in
// the same process. Each reading is written as one gst_structure_to_string
// line.
//
//   stats_fixture_recorder <output file> [readings] [seconds between] [audio-only]
//
// Run it inside a network namespace of its own, e.g.
//   unshare -n sh -c 'ip link set lo up && stats_fixture_recorder out.txt'

#include "loopback_call.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct Recording {
    GMainLoop *loop = nullptr;
    GstElement *sender = nullptr;
    FILE *output = nullptr;
    int readingsLeft = 3;
};

void onStats(GstPromise *promise, gpointer data)
{
    auto *recording = static_cast<Recording *>(data);
    gchar *text = gst_structure_to_string(gst_promise_get_reply(promise));
    std::fprintf(recording->output, "%s\n", text);
    std::fflush(recording->output);
    g_free(text);
    gst_promise_unref(promise);
    if (--recording->readingsLeft <= 0)
        g_main_loop_quit(recording->loop);
}

gboolean readStats(gpointer data)
{
    auto *recording = static_cast<Recording *>(data);
    g_signal_emit_by_name(recording->sender, "get-stats", nullptr,
                          gst_promise_new_with_change_func(onStats, recording, nullptr));
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output file> [readings] [seconds between] [audio-only]\n", argv[0]);
        return 2;
    }
    const bool soundOnly = argc > 4 && std::string(argv[4]) == "audio-only";
    quorvel::test::LoopbackCall call(!soundOnly, true);
    Recording recording;
    recording.output = std::fopen(argv[1], "w");
    if (!recording.output || !call.start()) {
        std::fprintf(stderr, "cannot start: %s\n", call.errorText.c_str());
        return 1;
    }
    if (argc > 2)
        recording.readingsLeft = std::atoi(argv[2]);
    const int interval = argc > 3 ? std::atoi(argv[3]) : 1;
    recording.sender = call.sender;
    recording.loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add_seconds(guint(interval), readStats, &recording);
    g_main_loop_run(recording.loop);
    g_main_loop_unref(recording.loop);
    std::fclose(recording.output);
    return 0;
}
