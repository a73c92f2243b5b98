/*
 * Answers WebRTC offers with a GStreamer pipeline, decodes the video and audio that arrive, and
 * sends touch and control messages back over data channels. Signalling enters at
 * handlePresentSignal; an offer builds the pipeline in onOffer, and two promises carry on from
 * there: once the remote description is set an answer is created, and once created it is applied
 * and posted for sending. Callbacks on GStreamer's threads hand their results to the owner as
 * posted work, while the counters are atomics and the channel list has a lock. An offer of another
 * session replaces the whole Engine after release() has stopped the old one.
 */
#include "media_answerer.h"

#include "receiver/media/engine_bridge.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QDebug>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace quorvel::receiver {

using Json = nlohmann::ordered_json;

namespace {

// The name belongs to the factory, so callers must not free it or keep it past the element. An
// element without a factory gives an empty name, which matches none of the names compared here.
const gchar *factoryName(GstElement *element)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    return factory ? GST_OBJECT_NAME(factory) : "";
}

// One row ties the codec name of an SDP to the elements that decode it.
struct VideoDecoding {
    const char *encodingName;
    const char *chain; // from the RTP packets to decoded pictures
};

// The names are compared with case, as they stand in the pad's caps. A new row also needs its
// decoder element in the list in onPadAdded, or its frames are neither counted nor given to the
// frame hook. videoCodecs() reports the rows in this order.
constexpr VideoDecoding kVideoDecoding[] = {
    {"H264", "rtph264depay ! h264parse ! avdec_h264"},
    // Two decoding threads, as a receiver's decoder keeps 1080p30 in time
    // on a busy machine (one thread alone falls behind there).
    {"VP8", "rtpvp8depay ! vp8dec threads=2"},
    {"VP9", "rtpvp9depay ! vp9dec threads=2"},
};

// The decoding chain of a video codec by its SDP name; null for another.
const char *videoDecoderFor(const QString &encodingName)
{
    for (const VideoDecoding &decoding : kVideoDecoding) {
        if (encodingName == QLatin1String(decoding.encodingName))
            return decoding.chain;
    }
    return nullptr;
}

} // namespace

// The engine holds the pipeline, and the signal closures on webrtcbin and on the channels hold the
// engine, so the two keep each other alive until release() drops the pipeline and the channels.
// There is no destructor to do it: whoever gives up an engine must call release() first.
struct MediaAnswerer::Engine : EngineBridge<MediaAnswerer::Engine> {
    QPointer<MediaAnswerer> owner;
    bool stopped = false; // main thread
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    // This and the agent are references of the engine's own, taken by g_object_get in onOffer and
    // given back in release().
    GObject *ice = nullptr;
    NiceAgent *agent = nullptr;
    // Guards channels, which grows on a GStreamer thread in onDataChannel and is walked by
    // sendOnChannel and emptied by release().
    std::mutex channelsLock;
    std::vector<GstWebRTCDataChannel *> channels;
    // The four counters are written by pad probes on the streaming threads and read through the
    // owner's getters.
    std::atomic<int> frames{0};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    std::atomic<int> audio{0};
    std::atomic<bool> dropped{false};
    // Set once a probe sits on an ICE element, so that repeated calls of installDropProbes() do
    // not stack probes on the same pads.
    bool dropProbes = false;
    std::function<void(const DecodedFrame &)> frameHook; // fixed before the pipeline starts

    // The candidate's text is copied into the JSON here, because the posted work runs after the
    // signal's own string may be gone. sendPresentSignal is looked up only when the work runs, so
    // it is called on the main thread.
    static void onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data)
    {
        Json signal{{"type", "candidate"}, {"candidate", candidate}, {"sdpMLineIndex", mline}};
        post(of(data), [signal](MediaAnswerer *owner) {
            if (owner->sendPresentSignal)
                owner->sendPresentSignal(signal);
        });
    }

    // Maps the buffer for reading and lends its three planes to the hook without a copy. The
    // pointers hold only until the hook returns, as the unmap follows at once; a hook that needs
    // the picture longer must copy it, row by row with the strides. Anything but I420, or a buffer
    // that cannot be mapped, is passed over.
    static void handOver(const std::function<void(const DecodedFrame &)> &hook, GstCaps *caps, GstBuffer *buffer)
    {
        GstVideoInfo info;
        if (!buffer || !gst_video_info_from_caps(&info, caps) || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420)
            return;
        GstVideoFrame frame;
        if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
            return;
        DecodedFrame decoded;
        decoded.width = GST_VIDEO_FRAME_WIDTH(&frame);
        decoded.height = GST_VIDEO_FRAME_HEIGHT(&frame);
        for (int plane = 0; plane < 3; ++plane) {
            decoded.planes[plane] = static_cast<const unsigned char *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
            decoded.strides[plane] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
        }
        hook(decoded);
        gst_video_frame_unmap(&frame);
    }

    // Runs on the streaming thread for each decoded picture, so a slow hook holds up the decoder.
    // The size is read from the pad's caps every time and thus follows a change of resolution.
    // Without caps the picture is still counted, but neither size nor hook is touched. The count
    // rises after the hook has returned.
    static GstPadProbeReturn countFrame(GstPad *pad, GstPadProbeInfo *info, gpointer data)
    {
        auto *engine = static_cast<Engine *>(data);
        if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
            const GstStructure *s = gst_caps_get_structure(caps, 0);
            int w = 0, h = 0;
            gst_structure_get_int(s, "width", &w);
            gst_structure_get_int(s, "height", &h);
            engine->width = w;
            engine->height = h;
            if (engine->frameHook)
                handOver(engine->frameHook, caps, GST_PAD_PROBE_INFO_BUFFER(info));
            gst_caps_unref(caps);
        }
        ++engine->frames;
        return GST_PAD_PROBE_OK;
    }

    static GstPadProbeReturn countAudio(GstPad *, GstPadProbeInfo *, gpointer data)
    {
        ++static_cast<Engine *>(data)->audio;
        return GST_PAD_PROBE_OK;
    }

    // A dropped buffer counts as delivered for the element that pushed it, so the pipeline sees no
    // error and goes on when the flag is cleared.
    static GstPadProbeReturn dropWhenVanished(GstPad *, GstPadProbeInfo *, gpointer data)
    {
        return static_cast<Engine *>(data)->dropped ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    }

    // Receiver reports every half second, about as often as browsers send
    // them for video; the sender derives the connection's liveness from them.
    static void shortenReportInterval(GstElement *webrtc)
    {
        // rtpbin is a direct child of webrtcbin, so the children are walked without descending
        // into them.
        GstIterator *it = gst_bin_iterate_elements(GST_BIN(webrtc));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            GstElement *element = GST_ELEMENT(g_value_get_object(&item));
            if (g_strcmp0(factoryName(element), "rtpbin") == 0) {
                GObject *session = nullptr;
                // Only session 0 is changed: onOffer asks for max-bundle, under which the media
                // share one RTP session. The signal returns a reference, or null when that session
                // does not exist yet, and then the interval stays as it was. This is why the call
                // waits until the answer has been made.
                g_signal_emit_by_name(element, "get-internal-session", 0u, &session);
                if (session) {
                    // The property counts nanoseconds in 64 bits, here 500,000,000. It passes
                    // through variable arguments, so the value must have exactly that width.
                    g_object_set(session, "rtcp-min-interval", guint64(500 * GST_MSECOND), nullptr);
                    g_object_unref(session);
                }
            }
            // The value holds a reference to the element; the reset drops it before the next
            // round.
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }

    // Decodes what arrives on a new stream of webrtcbin.
    static void onPadAdded(GstElement *webrtc, GstPad *pad, gpointer data)
    {
        // webrtcbin announces its sink pads through the same signal; only source pads carry
        // received media.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
            return;
        Engine *engine = of(data).get();
        GstCaps *caps = gst_pad_get_current_caps(pad);
        // A pad just added may have no negotiated caps yet; the query then gives the caps it can
        // produce, which name the encoding too.
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const QString encoding =
            QString::fromUtf8(gst_structure_get_string(gst_caps_get_structure(caps, 0), "encoding-name"));
        gst_caps_unref(caps);
        const char *decoder = videoDecoderFor(encoding);
        // A name outside the table means no video. OPUS is then decoded as audio, and anything
        // else, a missing name included, ends in a bare fakesink, so the stream still has
        // somewhere to flow.
        const bool video = decoder != nullptr;
        const bool audio = encoding == QLatin1String("OPUS");
        // This takes a reference, so each way out below has to give it back.
        GstElement *pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
        const bool show = video && of(data)->owner && of(data)->owner->m_options.showVideo;
        // The decoded video always reaches a sink that never fails; the
        // window hangs off a tee beside it (addVideoWindow).
        const QByteArray description = video ? QByteArray(decoder) + " ! tee name=decoded allow-not-linked=true ! "
                                                                     "fakesink name=sink sync=false"
            : audio                          ? QByteArray("rtpopusdepay ! opusdec ! fakesink name=sink sync=false")
                                             : QByteArray("fakesink");
        if (video)
            post(of(data), [encoding](MediaAnswerer *owner) { owner->m_decodedCodec = encoding; });
        GError *error = nullptr;
        // TRUE makes the chain's open input a pad of the bin called "sink", which the lookup below
        // needs in order to link the stream.
        GstElement *bin = gst_parse_bin_from_description(description.constData(), TRUE, &error);
        if (!bin) {
            g_clear_error(&error);
            gst_object_unref(pipeline);
            return;
        }
        gst_bin_add(GST_BIN(pipeline), bin);
        GstPad *sink = gst_element_get_static_pad(bin, "sink");
        gst_pad_link(pad, sink);
        gst_object_unref(sink);
        // Count at the decoder's output.
        GstIterator *it = gst_bin_iterate_recurse(GST_BIN(bin));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            GstElement *element = GST_ELEMENT(g_value_get_object(&item));
            const gchar *factory = factoryName(element);
            if (g_strcmp0(factory, "avdec_h264") == 0 || g_strcmp0(factory, "vp8dec") == 0
                || g_strcmp0(factory, "vp9dec") == 0 || g_strcmp0(factory, "opusdec") == 0) {
                GstPad *src = gst_element_get_static_pad(element, "src");
                // The probe gets the bare engine pointer and holds no reference. It relies on
                // release() taking the pipeline to NULL, which ends the streaming threads, before
                // the engine goes.
                gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, video ? countFrame : countAudio, engine, nullptr);
                gst_object_unref(src);
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        // A bin added to a running pipeline stays stopped until told to follow. Starting it after
        // the probes are in place means that the first decoded buffer is counted as well.
        gst_element_sync_state_with_parent(bin);
        QString why;
        if (show && !MediaAnswerer::canShowVideo(&why))
            qWarning("receiver: the video window cannot open (%s); the video is still decoded", qPrintable(why));
        else if (show)
            addVideoWindow(bin);
        gst_object_unref(pipeline);
    }

    // A window that a person closes, or whose display goes, answers every
    // buffer with an error. Passed upstream, that error would stop webrtcbin's
    // network source: no more frames, and ICE failing about 50 s later on the
    // sender's side. So the window's errors end at its own entry.
    static GstFlowReturn windowChain(GstPad *pad, GstObject *parent, GstBuffer *buffer)
    {
        // Passes the buffer on as the pad's default function would, then turns each negative
        // result into OK: GST_FLOW_ERROR, which is -5, becomes 0, and so does end of stream. Since
        // the window starts with a queue, a failure of its sink comes back here with a later
        // buffer. The mark on the pad limits the warning to one per window.
        const GstFlowReturn result = gst_proxy_pad_chain_default(pad, parent, buffer);
        if (result < GST_FLOW_OK && !g_object_get_data(G_OBJECT(pad), "quorvel-window-failed")) {
            g_object_set_data(G_OBJECT(pad), "quorvel-window-failed", GINT_TO_POINTER(1));
            qWarning("receiver: the video window failed (%s); the video is still decoded", gst_flow_get_name(result));
        }
        return result < GST_FLOW_OK ? GST_FLOW_OK : result;
    }

    // Adds the window as a second branch of the tee, while the first goes on into the fakesink.
    // The queue gives the window a thread of its own and, being leaky, throws away the oldest
    // waiting picture when full, so a slow window does not hold back the decoder.
    static void addVideoWindow(GstElement *decodeBin)
    {
        // The X or Wayland sink by name: autovideosink, when the X sink
        // fails, goes on to the frame-buffer sink, which crashes the process
        // where there is no frame buffer. Not async: a sink that joins the
        // playing pipeline must not send it back to preroll.
        const QByteArray description =
            QByteArrayLiteral("queue leaky=downstream max-size-buffers=2 ! videoconvert ! ") +
            (qEnvironmentVariableIsEmpty("DISPLAY") ? "waylandsink" : "ximagesink") + " sync=false async=false";
        GError *error = nullptr;
        GstElement *window = gst_parse_bin_from_description(description.constData(), TRUE, &error);
        GstElement *tee = gst_bin_get_by_name(GST_BIN(decodeBin), "decoded");
        if (!window || !tee) {
            qWarning("receiver: no video window: %s", error ? error->message : "no tee");
            g_clear_error(&error);
            if (tee)
                gst_object_unref(tee);
            return;
        }
        GstPad *entry = gst_element_get_static_pad(window, "sink");
        // Replaces the default chain function of the bin's input pad. It has to be in place before
        // the pad is linked, so that no window error gets past it.
        gst_pad_set_chain_function(entry, windowChain);
        gst_bin_add(GST_BIN(decodeBin), window);
        GstPad *branch = gst_element_request_pad_simple(tee, "src_%u");
        gst_pad_link(branch, entry);
        if (!gst_element_sync_state_with_parent(window)) {
            // A window that cannot open goes again: its flushing entry would
            // stop the tee, and with it the decoding.
            qWarning("receiver: the video window cannot open; the video is still decoded");
            // windowChain is no help in this case: a flushing pad turns a buffer away before its
            // chain function is called. The branch must therefore leave the tee altogether.
            gst_pad_unlink(branch, entry);
            gst_element_release_request_pad(tee, branch);
            // The bin holds the window's last reference, and an element must be in NULL before it
            // is destroyed, so this comes before the removal.
            gst_element_set_state(window, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(decodeBin), window);
        }
        gst_object_unref(branch);
        gst_object_unref(entry);
        gst_object_unref(tee);
    }

    // Called for each change of state and once directly from onDataChannel. Only OPEN is reported;
    // a channel that closes later is not taken off m_openChannels here. The label is copied into
    // the posted work, since the original is freed below.
    static void onChannelState(GObject *object, GParamSpec *, gpointer data)
    {
        GstWebRTCDataChannelState state;
        gchar *label = nullptr;
        g_object_get(object, "ready-state", &state, "label", &label, nullptr);
        if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) {
            post(of(data), [label = QString::fromUtf8(label)](MediaAnswerer *owner) {
                owner->m_openChannels << label;
                Q_EMIT owner->channelOpened(label);
            });
        }
        g_free(label);
    }

    // Text counts only on the control channel, the same label that sendControl writes to; strings
    // on other channels are ignored.
    static void onChannelString(GObject *object, gchar *text, gpointer data)
    {
        gchar *label = nullptr;
        g_object_get(object, "label", &label, nullptr);
        if (g_strcmp0(label, "pc-dc-control") == 0) {
            post(of(data), [text = QString::fromUtf8(text)](MediaAnswerer *owner) {
                owner->m_controlMessages << text;
                Q_EMIT owner->controlMessageReceived(text);
            });
        }
        g_free(label);
    }

    static void onDataChannel(GstElement *, GstWebRTCDataChannel *channel, gpointer data)
    {
        const Ptr &engine = of(data);
        {
            std::lock_guard<std::mutex> lock(engine->channelsLock);
            // The engine keeps its own reference, because it sends on the channel long after this
            // signal has ended; release() gives it back.
            engine->channels.push_back(GST_WEBRTC_DATA_CHANNEL(g_object_ref(channel)));
        }
        // The handlers are connected before the state is read: a channel that opens between the
        // two steps is then still noticed, and one that was open already is caught by the check
        // below.
        engine->connect(engine, channel, "notify::ready-state", G_CALLBACK(onChannelState));
        engine->connect(engine, channel, "on-message-string", G_CALLBACK(onChannelString));
        GstWebRTCDataChannelState state;
        g_object_get(channel, "ready-state", &state, nullptr);
        if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
            onChannelState(G_OBJECT(channel), nullptr, data);
    }

    // Second link of the promise chain. The promise has no reply when it was interrupted, and no
    // answer when webrtcbin could not make one; both end with the warning, and nothing is sent.
    static void onAnswerCreated(GstPromise *promise, gpointer data)
    {
        const GstStructure *reply = gst_promise_get_reply(promise);
        GstWebRTCSessionDescription *answer = nullptr;
        if (reply)
            gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
        gst_promise_unref(promise);
        if (!answer) {
            qWarning("receiver: no answer was created");
            return;
        }
        const Ptr &engine = of(data);
        // No promise is passed, so nothing waits for the result. The description is copied out of
        // the reply, which is why it is freed here after its text has been taken.
        g_signal_emit_by_name(engine->webrtc, "set-local-description", answer, nullptr);
        gchar *text = gst_sdp_message_as_text(answer->sdp);
        Json signal{{"type", "answer"}, {"sdp", text}};
        g_free(text);
        gst_webrtc_session_description_free(answer);
        post(engine, [signal](MediaAnswerer *owner) {
            // owner->m_engine is still this engine when the work runs: one that has been replaced
            // is stopped, and post() drops its work.
            shortenReportInterval(owner->m_engine->webrtc);
            if (owner->sendPresentSignal)
                owner->sendPresentSignal(signal);
        });
    }

    // First link of the chain, reached once webrtcbin has dealt with the offer. The unref gives
    // back the reference from the promise's creation in onOffer, and the next promise gets a
    // shared pointer of its own, which freeNotify deletes along with it.
    static void onRemoteSet(GstPromise *promise, gpointer data)
    {
        gst_promise_unref(promise);
        const Ptr &engine = of(data);
        GstPromise *next = gst_promise_new_with_change_func(onAnswerCreated, new Ptr(engine), freeNotify);
        g_signal_emit_by_name(engine->webrtc, "create-answer", nullptr, next);
    }

    // Finds the elements through which libnice passes packets in and out of webrtcbin, so media,
    // reports and data channels vanish in both directions. The agent's own connectivity checks do
    // not cross these pads. Before those elements exist nothing is found, dropProbes stays false,
    // and the next call looks again.
    void installDropProbes()
    {
        if (dropProbes || !webrtc)
            return;
        GstIterator *it = gst_bin_iterate_recurse(GST_BIN(webrtc));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            GstElement *element = GST_ELEMENT(g_value_get_object(&item));
            const gchar *factory = factoryName(element);
            const char *padName = g_strcmp0(factory, "nicesrc") == 0 ? "src"
                : g_strcmp0(factory, "nicesink") == 0                ? "sink"
                                                                     : nullptr;
            if (padName) {
                GstPad *pad = gst_element_get_static_pad(element, padName);
                gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                                  dropWhenVanished, this, nullptr);
                gst_object_unref(pad);
                dropProbes = true;
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }

    // Can be called again: the second time it finds null pointers and an empty list. The counters
    // are left alone, so the last figures can still be read afterwards.
    void release()
    {
        // Set first, so that work already queued for the main thread is dropped when its turn
        // comes.
        stopped = true;
        if (pipeline)
            gst_element_set_state(pipeline, GST_STATE_NULL);
        {
            // Taken only after the state change, which waits for the pipeline's threads; holding
            // the lock through it could leave onDataChannel waiting for the lock and this thread
            // waiting for onDataChannel.
            std::lock_guard<std::mutex> lock(channelsLock);
            for (auto *channel : channels)
                g_object_unref(channel);
            channels.clear();
        }
        if (agent)
            g_object_unref(agent);
        if (ice)
            g_object_unref(ice);
        if (pipeline)
            gst_object_unref(pipeline);
        agent = nullptr;
        ice = nullptr;
        // webrtc was never a reference of its own, as the pipeline owns that element, so it is
        // only cleared.
        pipeline = webrtc = nullptr;
    }
};

MediaAnswerer::MediaAnswerer(Options options, QObject *parent)
    : QObject(parent), m_engine(std::make_shared<Engine>()), m_options(std::move(options))
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    m_engine->owner = this;
}

MediaAnswerer::~MediaAnswerer()
{
    // Closures and queued work may hold the engine beyond this object's life, so it has to be
    // stopped here and not left to the shared pointer.
    stop();
}

void MediaAnswerer::stop()
{
    m_engine->release();
}

// Builds the pipeline for one session and starts the negotiation. Settings, signal handlers and
// the transceiver all come before the remote description, since webrtcbin acts on them while it
// handles the offer. An engine takes one offer; a further one in the same session is counted, then
// refused.
void MediaAnswerer::onOffer(const std::string &sdp)
{
    ++m_offers;
    if (m_engine->pipeline) {
        qWarning("receiver: a second offer is not supported");
        return;
    }
    auto &e = *m_engine;
    // Assigned before any streaming thread exists, because those threads read it without a lock. A
    // change of onDecodedFrame after this point reaches only a pipeline built later.
    e.frameHook = onDecodedFrame;
    e.pipeline = gst_pipeline_new("receiver");
    e.webrtc = gst_element_factory_make("webrtcbin", "answerer");
    gst_bin_add(GST_BIN(e.pipeline), e.webrtc);
    gst_util_set_object_arg(G_OBJECT(e.webrtc), "bundle-policy", "max-bundle");
    // Zero means that the jitter buffer does not hold packets back to even out their timing.
    g_object_set(e.webrtc, "latency", 0, nullptr);
    g_object_get(e.webrtc, "ice-agent", &e.ice, nullptr);
    if (e.ice)
        g_object_get(e.ice, "agent", &e.agent, nullptr);
    if (e.agent) {
        g_object_set(e.agent, "upnp", FALSE, "ice-tcp", FALSE, nullptr);
        for (const QString &address : m_options.iceLocalAddresses) {
            NiceAddress nice;
            nice_address_init(&nice);
            // Once an address is added, libnice gathers host candidates from the added ones alone;
            // with none it uses all local interfaces. Text that does not parse as an address is
            // skipped.
            if (nice_address_set_from_string(&nice, address.toUtf8().constData()))
                nice_agent_add_local_address(e.agent, &nice);
        }
    }
    e.connect(m_engine, e.webrtc, "on-ice-candidate", G_CALLBACK(Engine::onIceCandidate));
    e.connect(m_engine, e.webrtc, "pad-added", G_CALLBACK(Engine::onPadAdded));
    e.connect(m_engine, e.webrtc, "on-data-channel", G_CALLBACK(Engine::onDataChannel));
    if (!m_options.videoCodec.isEmpty()) {
        // A receiving transceiver that takes only this codec: webrtcbin
        // pairs it with the offer's video section and answers with the codec
        // alone, or refuses the section when the offer lacks it.
        const QByteArray preferences = "application/x-rtp,media=video,clock-rate=90000,encoding-name="
            + m_options.videoCodec.toUtf8();
        GstCaps *caps = gst_caps_from_string(preferences.constData());
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_signal_emit_by_name(e.webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps,
                              &transceiver);
        gst_caps_unref(caps);
        // The signal returns a reference, which is not needed here; webrtcbin keeps its own.
        if (transceiver)
            gst_object_unref(transceiver);
    }
    // webrtcbin takes on negotiation work only after it has left NULL, so the pipeline starts
    // before the offer is handed over.
    gst_element_set_state(e.pipeline, GST_STATE_PLAYING);

    GstSDPMessage *message = nullptr;
    gst_sdp_message_new_from_text(sdp.c_str(), &message);
    // The description takes over the parsed message, so freeing the offer below frees both.
    GstWebRTCSessionDescription *offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
    GstPromise *promise = gst_promise_new_with_change_func(Engine::onRemoteSet, new Engine::Ptr(m_engine),
                                                           Engine::freeNotify);
    g_signal_emit_by_name(e.webrtc, "set-remote-description", offer, promise);
    gst_webrtc_session_description_free(offer);
}

// Sorts the signals by type and session. A candidate counts only when a pipeline exists and its
// sessionId is that of the current offer; one that comes before the offer or belongs to another
// session is ignored, not kept for later.
void MediaAnswerer::handlePresentSignal(const Json &data)
{
    const std::string type = data.value("type", std::string());
    const auto session = data.find("sessionId");
    const std::string sessionId = session != data.end() && session->is_string() ? session->get<std::string>() : "";
    if (type == "offer" && data.contains("sdp") && data["sdp"].is_string()) {
        // The offer of another session: that session is over, this one
        // starts on a pipeline of its own.
        if (m_engine->pipeline && sessionId != m_sessionId) {
            // The old engine must be stopped before it is replaced: this object lives on, so only
            // the stopped flag keeps the old session's queued work from reaching it. The new
            // engine starts with zero counters, no channels and the network not dropped.
            m_engine->release();
            m_engine = std::make_shared<Engine>();
            m_engine->owner = this;
            m_openChannels.clear();
            m_decodedCodec.clear();
        }
        m_sessionId = sessionId;
        onOffer(data["sdp"].get<std::string>());
    } else if (type == "candidate" && m_engine->webrtc && sessionId == m_sessionId) {
        const auto candidate = data.find("candidate");
        const auto mline = data.find("sdpMLineIndex");
        if (candidate == data.end() || !candidate->is_string() || mline == data.end() || !mline->is_number_integer())
            return;
        // mline is the index of the media section in the SDP to which the candidate belongs, the
        // same number that onIceCandidate sends out.
        g_signal_emit_by_name(m_engine->webrtc, "add-ice-candidate", mline->get<guint>(),
                              candidate->get<std::string>().c_str());
    }
}

// Sends on the first open channel with the label; a closed one of the same name is passed over. If
// text is given it is sent as a string, otherwise binary must be set. The result is false when no
// such channel is open or when the send fails. The lock is held throughout, so that release()
// cannot drop the channel in the middle.
bool MediaAnswerer::sendOnChannel(const char *wantedLabel, const QByteArray *binary, const std::string *text)
{
    std::lock_guard<std::mutex> lock(m_engine->channelsLock);
    for (auto *channel : m_engine->channels) {
        gchar *label = nullptr;
        GstWebRTCDataChannelState state;
        g_object_get(channel, "label", &label, "ready-state", &state, nullptr);
        const bool wanted = g_strcmp0(label, wantedLabel) == 0;
        g_free(label);
        if (!wanted || state != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN)
            continue;
        if (text)
            return gst_webrtc_data_channel_send_string_full(channel, text->c_str(), nullptr);
        GBytes *bytes = g_bytes_new(binary->constData(), gsize(binary->size()));
        const bool sent = gst_webrtc_data_channel_send_data_full(channel, bytes, nullptr);
        g_bytes_unref(bytes);
        return sent;
    }
    return false;
}

bool MediaAnswerer::sendControl(const Json &envelope)
{
    const std::string text = envelope.dump();
    return sendOnChannel("pc-dc-control", nullptr, &text);
}

bool MediaAnswerer::sendTouch(const QByteArray &message)
{
    return sendOnChannel("pc-dc", &message, nullptr);
}

// Builds the whole script first, then gives each message a timer. From x 0 to x 100 with moves 4
// and intervalMs 10 there is a start, moves to 25, 50, 75 and 100, twenty rests at 100 and an end:
// 26 messages, sent from 0 to 250 ms. The moves carry the id of from, the rests and the end that
// of to, so both points need the same id.
void MediaAnswerer::sendDrag(TouchPoint from, TouchPoint to, int moves, int intervalMs)
{
    // At least one move, which also keeps the division below from dividing by zero.
    moves = std::max(1, moves);
    QList<QByteArray> script{touchEventMessage(TouchType::start, {from})};
    for (int i = 1; i <= moves; ++i) {
        const float t = float(i) / float(moves);
        script << touchEventMessage(TouchType::move,
                                    {{from.id, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}});
    }
    // The finger rests on the last position a moment before it lifts, so
    // that the sender's smoothed path settles there.
    for (int i = 0; i < 20; ++i)
        script << touchEventMessage(TouchType::move, {to});
    script << touchEventMessage(TouchType::end, {to});
    for (int i = 0; i < script.size(); ++i) {
        // With this object as context, the timers that are still waiting do nothing once it is
        // destroyed. dragSent follows the last attempt to send, whether or not a channel was open
        // to take it.
        QTimer::singleShot(i * intervalMs, this, [this, message = script[i], last = i == script.size() - 1] {
            sendTouch(message);
            if (last)
                Q_EMIT dragSent();
        });
    }
}

bool MediaAnswerer::sendChangeQuality(const QString &sessionId, int width, int height, int frameRate,
                                      int decodeHeightLimit)
{
    // A braced list whose entries are all pairs starting with a string becomes a JSON object, and
    // the ordered type keeps the keys as written here.
    Json constraints{{"frameRate", frameRate}, {"width", width}, {"height", height},
                     {"decodeHeightLimit", decodeHeightLimit}};
    return sendControl(Json{{"action", "change-present-quality"},
                            {"data", {{"sessionId", sessionId.toStdString()}, {"constraints", constraints}}}});
}

bool MediaAnswerer::sendStopPresent(const QString &sessionId, int code, const QString &text)
{
    // An empty text is sent as an explicit null, so the key is present in either case.
    Json reason{{"code", code}, {"text", text.isEmpty() ? Json(nullptr) : Json(text.toStdString())}};
    return sendControl(Json{{"action", "stop-present"},
                            {"data", {{"sessionId", sessionId.toStdString()}, {"reason", reason}}}});
}

// The probes stay in place once installed and let everything through while the flag is false, so
// switching back only clears the flag. A new session's engine starts with it cleared.
void MediaAnswerer::setNetworkDropped(bool dropped)
{
    m_engine->installDropProbes();
    m_engine->dropped = dropped;
}

QStringList MediaAnswerer::videoCodecs()
{
    QStringList names;
    for (const VideoDecoding &decoding : kVideoDecoding)
        names << QLatin1String(decoding.encodingName);
    return names;
}

// These read the current engine, so the figures survive stop() and return to zero when an offer of
// another session replaces it.
int MediaAnswerer::framesDecoded() const { return m_engine->frames; }
// Zero by zero until a picture has been decoded.
QSize MediaAnswerer::frameSize() const { return QSize(m_engine->width, m_engine->height); }
int MediaAnswerer::audioBuffers() const { return m_engine->audio; }

// Tests the same choice of sink that addVideoWindow makes: DISPLAY, when set, decides for X even
// if Wayland is there as well. why is written without a check whenever the result is false, so it
// must not be null.
bool MediaAnswerer::canShowVideo(QString *why)
{
    // Without a display the video sinks' probing can crash (the frame-buffer
    // sink), so that case is told apart first.
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return true; // the sink finds the compositor itself
        *why = QStringLiteral("there is no display (DISPLAY is not set)");
        return false;
    }
    // This can be called without any MediaAnswerer, whose constructor would otherwise set up
    // GStreamer; a repeated gst_init does nothing.
    gst_init(nullptr, nullptr);
    // An X video sink opens the display when it gets ready.
    GstElement *sink = gst_element_factory_make("ximagesink", nullptr);
    if (!sink) {
        *why = QStringLiteral("GStreamer has no ximagesink (gstreamer1.0-x)");
        return false;
    }
    // A new element has a floating reference, and no bin will claim this one. Taking it here makes
    // the unref below destroy the trial sink.
    gst_object_ref_sink(sink);
    const bool usable = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    // Closes the display again; an element must be back in NULL before its last reference goes,
    // even when READY failed.
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    if (!usable)
        *why = QStringLiteral("the display %1 cannot be opened").arg(QString::fromLocal8Bit(display));
    return usable;
}

} // namespace quorvel::receiver
