// Records what webrtcbin's "get-stats" answers for a sender that streams
// bundled H.264 video and Opus sound to a second webrtcbin in the same
// process. Each reading is written as one gst_structure_to_string line.
//
//   stats_fixture_recorder <output file> [readings] [seconds between] [audio-only]
//
// ICE uses 127.0.0.1 only: run it inside a network namespace of its own, e.g.
//   unshare -n sh -c 'ip link set lo up && stats_fixture_recorder out.txt'

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <cstdio>
#include <cstdlib>

namespace {

GstElement *sender = nullptr;
GstElement *receiver = nullptr;
GMainLoop *loop = nullptr;
FILE *output = nullptr;
int readingsLeft = 3;

void addLoopback(GstElement *webrtc)
{
    GObject *ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    NiceAgent *agent = nullptr;
    g_object_get(ice, "agent", &agent, nullptr);
    NiceAddress address;
    nice_address_init(&address);
    nice_address_set_from_string(&address, "127.0.0.1");
    nice_agent_add_local_address(agent, &address);
    g_object_set(agent, "upnp", FALSE, "ice-tcp", FALSE, nullptr);
    g_object_unref(agent);
    g_object_unref(ice);
}

void onAnswer(GstPromise *promise, gpointer)
{
    const GstStructure *reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription *answer = nullptr;
    gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
    gst_promise_unref(promise);
    g_signal_emit_by_name(receiver, "set-local-description", answer, nullptr);
    g_signal_emit_by_name(sender, "set-remote-description", answer, nullptr);
    gst_webrtc_session_description_free(answer);
}

void onOffer(GstPromise *promise, gpointer)
{
    const GstStructure *reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription *offer = nullptr;
    gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    gst_promise_unref(promise);
    g_signal_emit_by_name(sender, "set-local-description", offer, nullptr);
    g_signal_emit_by_name(receiver, "set-remote-description", offer, nullptr);
    gst_webrtc_session_description_free(offer);
    g_signal_emit_by_name(receiver, "create-answer", nullptr,
                          gst_promise_new_with_change_func(onAnswer, nullptr, nullptr));
}

void onNegotiationNeeded(GstElement *webrtc, gpointer)
{
    g_signal_emit_by_name(webrtc, "create-offer", nullptr,
                          gst_promise_new_with_change_func(onOffer, nullptr, nullptr));
}

void onCandidate(GstElement *, guint mline, gchar *candidate, gpointer peer)
{
    g_signal_emit_by_name(static_cast<GstElement *>(peer), "add-ice-candidate", mline, candidate);
}

void onReceivedPad(GstElement *, GstPad *pad, gpointer pipeline)
{
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    gst_bin_add(GST_BIN(pipeline), sink);
    gst_element_sync_state_with_parent(sink);
    GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

void onStats(GstPromise *promise, gpointer)
{
    const GstStructure *reply = gst_promise_get_reply(promise);
    gchar *text = gst_structure_to_string(reply);
    std::fprintf(output, "%s\n", text);
    std::fflush(output);
    g_free(text);
    gst_promise_unref(promise);
    if (--readingsLeft <= 0)
        g_main_loop_quit(loop);
}

gboolean readStats(gpointer)
{
    g_signal_emit_by_name(sender, "get-stats", nullptr,
                          gst_promise_new_with_change_func(onStats, nullptr, nullptr));
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char **argv)
{
    gst_init(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output file> [readings] [seconds between]\n", argv[0]);
        return 2;
    }
    output = std::fopen(argv[1], "w");
    if (!output)
        return 1;
    if (argc > 2)
        readingsLeft = std::atoi(argv[2]);
    const int interval = argc > 3 ? std::atoi(argv[3]) : 1;

    const bool audioOnly = argc > 4 && g_str_equal(argv[4], "audio-only");
    const char *video =
        "videotestsrc is-live=true pattern=ball ! video/x-raw,width=1920,height=1080,framerate=30/1 "
        "! videoconvert ! x264enc tune=zerolatency speed-preset=ultrafast threads=2 "
        "! video/x-h264,profile=constrained-baseline ! rtph264pay config-interval=-1 "
        "! application/x-rtp,media=video,encoding-name=H264,payload=96 ! send. ";
    const char *audio =
        "audiotestsrc is-live=true wave=sine ! audioconvert ! audioresample ! opusenc "
        "! rtpopuspay ! application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! send.";
    gchar *description = g_strconcat("webrtcbin name=send bundle-policy=max-bundle ",
                                     audioOnly ? "" : video, audio, nullptr);
    GError *error = nullptr;
    GstElement *sendPipeline = gst_parse_launch(description, &error);
    g_free(description);
    if (!sendPipeline) {
        std::fprintf(stderr, "sender: %s\n", error->message);
        return 1;
    }
    GstElement *receivePipeline = gst_pipeline_new("receive");
    receiver = gst_element_factory_make("webrtcbin", "recv");
    g_object_set(receiver, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    gst_bin_add(GST_BIN(receivePipeline), receiver);
    sender = gst_bin_get_by_name(GST_BIN(sendPipeline), "send");

    addLoopback(sender);
    addLoopback(receiver);
    g_signal_connect(sender, "on-negotiation-needed", G_CALLBACK(onNegotiationNeeded), nullptr);
    g_signal_connect(sender, "on-ice-candidate", G_CALLBACK(onCandidate), receiver);
    g_signal_connect(receiver, "on-ice-candidate", G_CALLBACK(onCandidate), sender);
    g_signal_connect(receiver, "pad-added", G_CALLBACK(onReceivedPad), receivePipeline);

    loop = g_main_loop_new(nullptr, FALSE);
    gst_element_set_state(receivePipeline, GST_STATE_PLAYING);
    gst_element_set_state(sendPipeline, GST_STATE_PLAYING);
    g_timeout_add_seconds(guint(interval), readStats, nullptr);
    g_main_loop_run(loop);

    gst_element_set_state(sendPipeline, GST_STATE_NULL);
    gst_element_set_state(receivePipeline, GST_STATE_NULL);
    gst_object_unref(sender);
    gst_object_unref(sendPipeline);
    gst_object_unref(receivePipeline);
    std::fclose(output);
    return 0;
}
