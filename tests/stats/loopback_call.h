#pragma once
// Two webrtcbins in one process: a sender streaming bundled 1080p30 H.264
// (x264enc) and, unless left out, Opus sound, and a receiver that answers and
// swallows the media. ICE uses 127.0.0.1 only (given to libnice explicitly,
// which also stops it from gathering on any other interface).

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <string>

namespace quorvel::test {

class LoopbackCall
{
public:
    explicit LoopbackCall(bool withVideo = true, bool withSound = true)
    {
        gst_init(nullptr, nullptr);
        std::string description = "webrtcbin name=send bundle-policy=max-bundle ";
        if (withVideo)
            description +=
                "videotestsrc is-live=true pattern=ball ! video/x-raw,width=1920,height=1080,framerate=30/1 "
                "! videoconvert ! x264enc name=encoder tune=zerolatency speed-preset=ultrafast threads=2 "
                "! video/x-h264,profile=constrained-baseline ! rtph264pay name=payloader config-interval=-1 "
                "! application/x-rtp,media=video,encoding-name=H264,payload=96 ! send. ";
        if (withSound)
            description += "audiotestsrc is-live=true wave=sine ! audioconvert ! audioresample ! opusenc "
                           "! rtpopuspay ! application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! send.";
        GError *error = nullptr;
        sendPipeline = gst_parse_launch(description.c_str(), &error);
        if (!sendPipeline) {
            errorText = error ? error->message : "no pipeline";
            g_clear_error(&error);
            return;
        }
        sender = gst_bin_get_by_name(GST_BIN(sendPipeline), "send");
        encoder = gst_bin_get_by_name(GST_BIN(sendPipeline), "encoder");
        payloader = gst_bin_get_by_name(GST_BIN(sendPipeline), "payloader");
        receivePipeline = gst_pipeline_new("receive");
        receiver = gst_element_factory_make("webrtcbin", "recv");
        g_object_set(receiver, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
        gst_bin_add(GST_BIN(receivePipeline), GST_ELEMENT(gst_object_ref(receiver)));

        useLoopback(sender);
        useLoopback(receiver);
        g_signal_connect(sender, "on-negotiation-needed", G_CALLBACK(onNegotiationNeeded), this);
        g_signal_connect(sender, "on-ice-candidate", G_CALLBACK(onCandidate), receiver);
        g_signal_connect(receiver, "on-ice-candidate", G_CALLBACK(onCandidate), sender);
        g_signal_connect(receiver, "pad-added", G_CALLBACK(onReceivedPad), receivePipeline);
    }

    ~LoopbackCall()
    {
        for (GstElement *pipeline : {sendPipeline, receivePipeline}) {
            if (pipeline)
                gst_element_set_state(pipeline, GST_STATE_NULL);
        }
        for (GstElement *element : {encoder, payloader, sender, receiver, sendPipeline, receivePipeline}) {
            if (element)
                gst_object_unref(element);
        }
    }

    LoopbackCall(const LoopbackCall &) = delete;
    LoopbackCall &operator=(const LoopbackCall &) = delete;

    bool start()
    {
        if (!sendPipeline)
            return false;
        return gst_element_set_state(receivePipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE &&
               gst_element_set_state(sendPipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    GstElement *sendPipeline = nullptr;
    GstElement *receivePipeline = nullptr;
    GstElement *sender = nullptr;
    GstElement *receiver = nullptr;
    GstElement *encoder = nullptr;
    GstElement *payloader = nullptr;
    std::string errorText;

private:
    static void useLoopback(GstElement *webrtc)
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

    template <const char *Field>
    static GstWebRTCSessionDescription *description(GstPromise *promise)
    {
        GstWebRTCSessionDescription *sdp = nullptr;
        gst_structure_get(gst_promise_get_reply(promise), Field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &sdp, nullptr);
        gst_promise_unref(promise);
        return sdp;
    }

    static void exchange(GstElement *local, GstElement *remote, GstWebRTCSessionDescription *sdp)
    {
        g_signal_emit_by_name(local, "set-local-description", sdp, nullptr);
        g_signal_emit_by_name(remote, "set-remote-description", sdp, nullptr);
        gst_webrtc_session_description_free(sdp);
    }

    static inline const char answerField[] = "answer";
    static inline const char offerField[] = "offer";

    static void onAnswer(GstPromise *promise, gpointer data)
    {
        auto *call = static_cast<LoopbackCall *>(data);
        exchange(call->receiver, call->sender, description<answerField>(promise));
    }

    static void onOffer(GstPromise *promise, gpointer data)
    {
        auto *call = static_cast<LoopbackCall *>(data);
        exchange(call->sender, call->receiver, description<offerField>(promise));
        g_signal_emit_by_name(call->receiver, "create-answer", nullptr,
                              gst_promise_new_with_change_func(onAnswer, call, nullptr));
    }

    static void onNegotiationNeeded(GstElement *webrtc, gpointer data)
    {
        g_signal_emit_by_name(webrtc, "create-offer", nullptr,
                              gst_promise_new_with_change_func(onOffer, data, nullptr));
    }

    static void onCandidate(GstElement *, guint mline, gchar *candidate, gpointer peer)
    {
        g_signal_emit_by_name(static_cast<GstElement *>(peer), "add-ice-candidate", mline, candidate);
    }

    static void onReceivedPad(GstElement *, GstPad *pad, gpointer pipeline)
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
};

} // namespace quorvel::test
