#include "media/remote_screen/remote_audio_branch.h"

#include <atomic>

namespace quorvel {

namespace {

struct AudioBranch {
    std::function<void(const QString &)> onFailure;
    std::atomic<bool> failed{false};

    void fail(const QString &why)
    {
        if (!failed.exchange(true) && onFailure)
            onFailure(why);
    }
};

void freeBranch(gpointer data) { delete static_cast<AudioBranch *>(data); }

const char *decoderFor(const char *encodingName)
{
    if (g_strcmp0(encodingName, "OPUS") == 0)
        return "rtpopusdepay ! opusdec plc=true max-errors=-1";
    if (g_strcmp0(encodingName, "PCMU") == 0)
        return "rtppcmudepay ! mulawdec";
    if (g_strcmp0(encodingName, "PCMA") == 0)
        return "rtppcmadepay ! alawdec";
    return nullptr;
}

// Once failed, buffers stop at the branch's door: the sender's flow goes on.
GstPadProbeReturn guard(GstPad *, GstPadProbeInfo *, gpointer data)
{
    return static_cast<AudioBranch *>(data)->failed ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

constexpr const char *kBranchKey = "quorvel-remote-audio";

} // namespace

GstElement *makeRemoteAudioBranch(const char *encodingName, std::function<void(const QString &)> onFailure)
{
    auto *branch = new AudioBranch{std::move(onFailure)};
    const char *decode = decoderFor(encodingName);
    GstElement *bin = nullptr;
    if (decode) {
        // The sink joins without a preroll (async=false): one that prerolls
        // makes the playing pipeline lose its state until it has a buffer, and
        // a branch added meanwhile (the picture's) is left paused. The leaky
        // queue takes the track off the session's thread, so an output that
        // stalls holds up nothing but itself.
        gchar *description = g_strdup_printf(
            "queue max-size-time=500000000 leaky=downstream ! rtpjitterbuffer latency=60 drop-on-latency=true ! %s ! "
            "audioconvert ! audioresample ! pulsesink sync=false async=false",
            decode);
        GError *error = nullptr;
        bin = gst_parse_bin_from_description(description, TRUE, &error);
        g_free(description);
        if (!bin)
            branch->fail(QString::fromUtf8(error ? error->message : "no pipeline"));
        g_clear_error(&error);
    } else {
        branch->fail(QStringLiteral("no decoder for ") + QString::fromUtf8(encodingName ? encodingName : "none"));
    }
    // Opened here, off the streaming thread's state change: a sound server
    // that cannot be reached fails now and the track goes to a fakesink.
    if (bin && gst_element_set_state(bin, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(bin, GST_STATE_NULL);
        gst_object_unref(gst_object_ref_sink(bin));
        bin = nullptr;
        branch->fail(QStringLiteral("the sound output cannot be opened"));
    }
    if (!bin) {
        // Takes the track and plays nothing.
        bin = gst_parse_bin_from_description("fakesink sync=false async=false", TRUE, nullptr);
    }
    GstPad *sink = gst_element_get_static_pad(bin, "sink");
    gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM, guard, branch, nullptr);
    gst_object_unref(sink);
    g_object_set_data_full(G_OBJECT(bin), kBranchKey, branch, freeBranch);
    return bin;
}

bool handleRemoteAudioMessage(GstMessage *message)
{
    for (GstObject *object = GST_MESSAGE_SRC(message); object; object = GST_OBJECT_PARENT(object)) {
        auto *branch = static_cast<AudioBranch *>(g_object_get_data(G_OBJECT(object), kBranchKey));
        if (!branch)
            continue;
        // Marked failed before the failing element returns its flow error,
        // so the guard drops the next buffer.
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            branch->fail(QString::fromUtf8(error ? error->message : "unknown"));
            g_clear_error(&error);
        }
        return true;
    }
    return false;
}

} // namespace quorvel
