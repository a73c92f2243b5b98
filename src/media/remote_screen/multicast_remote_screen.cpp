/*
 * Plays an SRTP-protected H.264 picture and Opus sound from a multicast group through two separate
 * GStreamer pipelines, each udpsrc, srtpdec and a decoding branch. start builds the picture first
 * and fails with it; the sound follows, and its failure is only logged. GStreamer's callbacks run
 * on its own threads, reach the shared Engine and pass work for the owner through post. close
 * tears both pipelines down and is final, since m_closed is never set back.
 */
#include "media/remote_screen/multicast_remote_screen.h"

#include "base/logging.h"
#include "media/remote_screen/remote_audio_branch.h"
#include "media/remote_screen/remote_video_branch.h"
#include "media/remote_screen/remote_video_sink.h"
#include "media/rtc/engine_bridge.h"
#include "media/rtc/rtc_types.h"

#include <gst/gst.h>

#include <atomic>

namespace quorvel {

// The state that GStreamer's callbacks share with the owner. Signal and bus handlers hold it by
// shared_ptr, so it outlives a callback still running. The engine in turn owns the pipelines that
// hold those handlers, a cycle that is broken by release().
struct MulticastRemoteScreen::Engine : EngineBridge<MulticastRemoteScreen> {
    explicit Engine(MulticastRemoteScreen *owner) : EngineBridge(owner, owner) {}

    // Set on the first decoded frame and never cleared; hasVideo reads it from outside the
    // streaming thread.
    std::atomic<bool> firstFrame{false};
    std::atomic<bool> audioFailed{false};
    GstElement *pipeline = nullptr;
    // The sound has a pipeline of its own: nothing it does can hold up or
    // end the picture.
    GstElement *audioPipeline = nullptr;
    GstCaps *keyCaps = nullptr;      // what the video's srtpdec asks for by "request-key"
    GstCaps *audioKeyCaps = nullptr; // the sound's, for whichever SSRC it comes with

    using Ptr = std::shared_ptr<Engine>;

    // srtpdec takes over the caps it is given, so it gets a copy and keyCaps stays with the
    // engine.
    static GstCaps *onRequestKey(GstElement *, guint, gpointer data)
    {
        const Ptr &engine = heldShared<Engine>(data);
        return engine->keyCaps ? gst_caps_copy(engine->keyCaps) : nullptr;
    }

    static GstCaps *onRequestAudioKey(GstElement *, guint ssrc, gpointer data)
    {
        const Ptr &engine = heldShared<Engine>(data);
        if (!engine->audioKeyCaps)
            return nullptr;
        GstCaps *caps = gst_caps_copy(engine->audioKeyCaps);
        // The sound's SSRC is not known beforehand, so the answer carries whichever one was asked
        // for: a request for 1234 gets caps with ssrc 1234. Only the copy is changed, so the next
        // request starts from caps without an SSRC.
        gst_caps_set_simple(caps, "ssrc", G_TYPE_UINT, ssrc, nullptr);
        return caps;
    }

    // Any thread; the first failure of the sound is logged, the rest is quiet.
    void failAudio(const QString &why)
    {
        // exchange returns the old value, so of several threads failing at once exactly one sees
        // false and logs.
        if (audioFailed.exchange(true))
            return;
        post([why](MulticastRemoteScreen *) {
            appLogger().warning(QStringLiteral("Remote screen: the audio track cannot be played: ") + why);
        });
    }

    static GstBusSyncReply onAudioBusMessage(GstBus *, GstMessage *message, gpointer data)
    {
        // Errors that handleRemoteAudioMessage takes for itself do not count as a failure. The
        // others are logged and never reach onError, which is kept for the picture.
        if (!handleRemoteAudioMessage(message) && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            heldShared<Engine>(data)->failAudio(QString::fromUtf8(error ? error->message : "unknown"));
            g_clear_error(&error);
        }
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
    {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            // Copied out here because the error is freed before the posted function runs. The full
            // text goes to the log; onError gets a fixed sentence.
            const QString text = QString::fromUtf8(error ? error->message : "unknown");
            g_clear_error(&error);
            heldShared<Engine>(data)->post([text](MulticastRemoteScreen *owner) {
                appLogger().warning(QStringLiteral("Remote screen: multicast pipeline error: ") + text);
                if (owner->m_callbacks.onError)
                    owner->m_callbacks.onError(QStringLiteral("the multicast pipeline failed"));
            });
        }
        // A sync handler that drops a message owns it.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    void release()
    {
        close();
        // Pipelines go before caps: the change to NULL waits for the streaming threads, after
        // which no key request can still be reading the caps. For the same reason this must not
        // run on a streaming thread. Cleared pointers let close() call this again after a failed
        // start.
        for (GstElement **each : {&pipeline, &audioPipeline}) {
            if (*each) {
                gst_element_set_state(*each, GST_STATE_NULL);
                gst_object_unref(*each);
                *each = nullptr;
            }
        }
        for (GstCaps **each : {&keyCaps, &audioKeyCaps}) {
            if (*each) {
                gst_caps_unref(*each);
                *each = nullptr;
            }
        }
    }
};

MulticastRemoteScreen::MulticastRemoteScreen(MulticastSpec spec, RemoteVideoSink *sink,
                                             std::shared_ptr<KeepAwakeHook> keepAwake,
                                             RemoteScreenCallbacks callbacks, QObject *parent)
    : QObject(parent), m_spec(std::move(spec)), m_sink(sink), m_keepAwake(std::move(keepAwake)),
      m_callbacks(std::move(callbacks)), m_engine(std::make_shared<Engine>(this))
{
    if (m_sink) {
        QObject::connect(m_sink, &RemoteVideoSink::videoSizeChanged, this, [this](QSize size) {
            // An empty size, or one that comes after close, leaves the last aspect ratio as it
            // was.
            if (m_closed || size.isEmpty())
                return;
            setAspectRatio(size.width(), size.height());
        });
    }
}

MulticastRemoteScreen::~MulticastRemoteScreen() { close(); }

namespace {

// The stream's SRTP parameters as srtpdec takes them: key and salt,
// AES-128-ICM, HMAC-SHA1-80, the roll-over counter.
GstCaps *srtpCaps(const MulticastSpec &spec, const char *media, int clockRate, const char *encoding, quint32 roc)
{
    // srtpdec wants the master key and salt joined in one buffer, for this cipher 16 + 14 = 30
    // bytes. The lengths are not checked here.
    QByteArray keyAndSalt = spec.key + spec.salt;
    GstBuffer *key = gst_buffer_new_memdup(keyAndSalt.constData(), gsize(keyAndSalt.size()));
    // The GstBuffer has its own copy by now, so this clears only the local one.
    keyAndSalt.fill('\0');
    GstCaps *caps = gst_caps_new_simple(
        "application/x-srtp", "media", G_TYPE_STRING, media, "clock-rate", G_TYPE_INT, clockRate, "encoding-name",
        G_TYPE_STRING, encoding, "srtp-key", GST_TYPE_BUFFER, key, "srtp-cipher", G_TYPE_STRING, "aes-128-icm",
        "srtp-auth", G_TYPE_STRING, "hmac-sha1-80", "srtcp-cipher", G_TYPE_STRING, "aes-128-icm", "srtcp-auth",
        G_TYPE_STRING, "hmac-sha1-80", "roc", G_TYPE_UINT, guint(roc), nullptr);
    // The caps hold their own reference to the buffer; this gives up ours.
    gst_buffer_unref(key);
    return caps;
}

// udpsrc on the group and `port` -> srtpdec (keyed by `caps` and by
// `onRequestKey`) -> `branch`, all added to `pipeline`. False when an element
// is missing or the three do not link; what was made belongs to `pipeline`.
bool addSrtpReceiver(GstElement *pipeline, const MulticastSpec &spec, int port, GstCaps *caps, GCallback onRequestKey,
                     const std::shared_ptr<MulticastRemoteScreen::Engine> &engine, GstElement *branch)
{
    GstElement *source = gst_element_factory_make("udpsrc", nullptr);
    GstElement *decrypt = gst_element_factory_make("srtpdec", nullptr);
    if (!source || !decrypt || !branch) {
        // These are still floating, in no bin; sinking the reference and dropping it frees them.
        // `branch` is thus taken over on every path, and the caller must not free it after a
        // failure.
        for (GstElement *element : {source, decrypt, branch}) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        return false;
    }
    g_object_set(source, "address", spec.ip.toUtf8().constData(), "port", port, "auto-multicast", TRUE, "caps", caps,
                 nullptr);
    // The connection holds the engine, so the key callback has a live one for as long as it can be
    // called.
    connectHolding(decrypt, "request-key", onRequestKey, engine);
    gst_bin_add_many(GST_BIN(pipeline), source, decrypt, branch, nullptr);
    GstPad *decryptSrc = gst_element_get_static_pad(decrypt, "rtp_src");
    GstPad *branchSink = gst_element_get_static_pad(branch, "sink");
    // Both pads are tested before gst_pad_link, which needs real ones.
    const bool linked = gst_element_link_pads(source, "src", decrypt, "rtp_sink") && decryptSrc && branchSink
        && gst_pad_link(decryptSrc, branchSink) == GST_PAD_LINK_OK;
    if (decryptSrc)
        gst_object_unref(decryptSrc);
    if (branchSink)
        gst_object_unref(branchSink);
    return linked;
}

} // namespace

bool MulticastRemoteScreen::start()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    if (!m_sink)
        return false;
    m_sink->reset();
    appLogger().info(QStringLiteral("Remote screen: multicast %1 video port %2 audio port %3 ssrc %4")
                         .arg(m_spec.ip).arg(m_spec.videoPort).arg(m_spec.audioPort).arg(m_spec.ssrc));
    Engine &e = *m_engine;
    e.pipeline = gst_pipeline_new("remote-screen-multicast");
    std::weak_ptr<Engine> weak = m_engine;
    // The callback gets a weak reference, so the branch does not keep the engine alive; once the
    // engine is gone, a late frame does nothing.
    GstElement *branch = makeRemoteVideoBranch("H264", m_sink, [weak] {
        const Engine::Ptr engine = weak.lock();
        // Only the first frame gets past this; later ones return without posting.
        if (!engine || engine->firstFrame.exchange(true))
            return;
        engine->post([](MulticastRemoteScreen *owner) {
            if (!owner->m_displaying && owner->m_keepAwake) {
                owner->m_displaying = true;
                owner->m_keepAwake->rtcRemoteScreenDisplaying();
            }
            if (owner->m_callbacks.onChanged)
                owner->m_callbacks.onChanged();
        });
    });
    e.keyCaps = srtpCaps(m_spec, "video", 90000, "H264", m_spec.videoRoc);
    // The picture's SSRC is known from the spec, unlike the sound's. The caps must be complete
    // before PLAYING, since onRequestKey reads them on a streaming thread without a lock.
    gst_caps_set_simple(e.keyCaps, "ssrc", G_TYPE_UINT, guint(m_spec.ssrc), nullptr);
    if (!addSrtpReceiver(e.pipeline, m_spec, m_spec.videoPort, e.keyCaps, G_CALLBACK(Engine::onRequestKey), m_engine,
                         branch)) {
        appLogger().severe(QStringLiteral("Remote screen: multicast"), QStringLiteral("cannot make the pipeline"));
        e.release();
        return false;
    }
    GstBus *bus = gst_element_get_bus(e.pipeline);
    // Installed before the state change, so that errors raised while starting are caught too.
    gst_bus_set_sync_handler(bus, Engine::onBusMessage, holdShared(m_engine), freeHeldShared<Engine>);
    gst_object_unref(bus);
    // Only an immediate failure shows here. A pipeline that is still starting counts as started,
    // and its later errors come through onBusMessage.
    if (gst_element_set_state(e.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        appLogger().warning(QStringLiteral("Remote screen: the multicast pipeline cannot start"));
        e.release();
        return false;
    }
    startAudio();
    return true;
}

void MulticastRemoteScreen::startAudio()
{
    Engine &e = *m_engine;
    std::weak_ptr<Engine> weak = m_engine;
    // A null branch needs no check here: addSrtpReceiver refuses it, which leads to the failure
    // path below.
    GstElement *branch = makeRemoteAudioBranch("OPUS", [weak](const QString &why) {
        if (const Engine::Ptr engine = weak.lock())
            engine->failAudio(why);
    });
    e.audioPipeline = gst_pipeline_new("remote-screen-multicast-audio");
    e.audioKeyCaps = srtpCaps(m_spec, "audio", kMulticastAudioClockRate, "OPUS", m_spec.audioRoc);
    gst_caps_set_simple(e.audioKeyCaps, "payload", G_TYPE_INT, kMulticastAudioPayloadType, nullptr);
    GstBus *bus = gst_element_get_bus(e.audioPipeline);
    gst_bus_set_sync_handler(bus, Engine::onAudioBusMessage, holdShared(m_engine), freeHeldShared<Engine>);
    gst_object_unref(bus);
    if (addSrtpReceiver(e.audioPipeline, m_spec, m_spec.audioPort, e.audioKeyCaps,
                        G_CALLBACK(Engine::onRequestAudioKey), m_engine, branch)
        && gst_element_set_state(e.audioPipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE)
        return;
    // Quiet if the branch or the bus has already reported a cause, so the more exact first reason
    // is the one logged.
    e.failAudio(QStringLiteral("the sound's pipeline cannot start"));
    gst_element_set_state(e.audioPipeline, GST_STATE_NULL);
    gst_object_unref(e.audioPipeline);
    // Cleared so that release() does not free it a second time; audioKeyCaps stays until then.
    e.audioPipeline = nullptr;
}

void MulticastRemoteScreen::setAspectRatio(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    appLogger().info(QStringLiteral("onVideoSize: %1x%2").arg(width).arg(height));
    // Divided as doubles: 1920x1080 gives about 1.78, where whole numbers would give 1.
    m_aspectRatio = double(width) / double(height);
    if (m_callbacks.onChanged)
        m_callbacks.onChanged();
}

// firstFrame stays true after close, hence the test of m_closed.
bool MulticastRemoteScreen::hasVideo() const { return !m_closed && m_engine->firstFrame; }

void MulticastRemoteScreen::close()
{
    if (m_closed)
        return;
    // Set first, so that a size the sink reports during the steps below is ignored and a second
    // call returns at once.
    m_closed = true;
    appLogger().info(QStringLiteral("Remote screen: multicast stopped"));
    // Before the sink's reset, so that no running pipeline can deliver a frame after it.
    m_engine->release();
    if (m_sink)
        m_sink->reset();
    if (m_keepAwake)
        m_keepAwake->rtcRemoteScreenHangUp();
}

} // namespace quorvel
