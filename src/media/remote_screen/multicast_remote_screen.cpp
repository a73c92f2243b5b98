#include "media/remote_screen/multicast_remote_screen.h"

#include "base/logging.h"
#include "media/remote_screen/remote_video_branch.h"
#include "media/remote_screen/remote_video_sink.h"
#include "media/rtc/engine_bridge.h"
#include "media/rtc/rtc_types.h"

#include <gst/gst.h>

#include <atomic>

namespace quorvel {

struct MulticastRemoteScreen::Engine : EngineBridge<MulticastRemoteScreen> {
    explicit Engine(MulticastRemoteScreen *owner) : EngineBridge(owner, owner) {}

    std::atomic<bool> firstFrame{false};
    GstElement *pipeline = nullptr;
    GstCaps *keyCaps = nullptr; // what srtpdec asks for by "request-key"

    using Ptr = std::shared_ptr<Engine>;

    static GstCaps *onRequestKey(GstElement *, guint, gpointer data)
    {
        const Ptr &engine = heldShared<Engine>(data);
        return engine->keyCaps ? gst_caps_copy(engine->keyCaps) : nullptr;
    }

    static GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
    {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError *error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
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
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
            pipeline = nullptr;
        }
        if (keyCaps) {
            gst_caps_unref(keyCaps);
            keyCaps = nullptr;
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
            if (m_closed || size.isEmpty())
                return;
            setAspectRatio(size.width(), size.height());
        });
    }
}

MulticastRemoteScreen::~MulticastRemoteScreen() { close(); }

bool MulticastRemoteScreen::start()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    if (!m_sink)
        return false;
    m_sink->reset();
    appLogger().info(QStringLiteral("Remote screen: multicast %1 video port %2 ssrc %3")
                         .arg(m_spec.ip).arg(m_spec.videoPort).arg(m_spec.ssrc));
    Engine &e = *m_engine;
    e.pipeline = gst_pipeline_new("remote-screen-multicast");
    GstElement *source = gst_element_factory_make("udpsrc", "multicast_source");
    GstElement *decrypt = gst_element_factory_make("srtpdec", "multicast_srtp");
    std::weak_ptr<Engine> weak = m_engine;
    GstElement *branch = makeRemoteVideoBranch("H264", m_sink, [weak] {
        const Engine::Ptr engine = weak.lock();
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
    if (!e.pipeline || !source || !decrypt || !branch) {
        appLogger().severe(QStringLiteral("Remote screen: multicast"), QStringLiteral("a GStreamer element is missing"));
        for (GstElement *element : {source, decrypt, branch}) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        e.release();
        return false;
    }
    QByteArray keyAndSalt = m_spec.key + m_spec.salt;
    GstBuffer *key = gst_buffer_new_memdup(keyAndSalt.constData(), gsize(keyAndSalt.size()));
    keyAndSalt.fill('\0');
    e.keyCaps = gst_caps_new_simple("application/x-srtp", "media", G_TYPE_STRING, "video", "clock-rate", G_TYPE_INT,
                                    90000, "encoding-name", G_TYPE_STRING, "H264", "ssrc", G_TYPE_UINT,
                                    guint(m_spec.ssrc), "srtp-key", GST_TYPE_BUFFER, key, "srtp-cipher",
                                    G_TYPE_STRING, "aes-128-icm", "srtp-auth", G_TYPE_STRING, "hmac-sha1-80",
                                    "srtcp-cipher", G_TYPE_STRING, "aes-128-icm", "srtcp-auth", G_TYPE_STRING,
                                    "hmac-sha1-80", "roc", G_TYPE_UINT, guint(m_spec.videoRoc), nullptr);
    gst_buffer_unref(key);
    g_object_set(source, "address", m_spec.ip.toUtf8().constData(), "port", m_spec.videoPort, "auto-multicast", TRUE,
                 "caps", e.keyCaps, nullptr);
    connectHolding(decrypt, "request-key", G_CALLBACK(Engine::onRequestKey), m_engine);
    gst_bin_add_many(GST_BIN(e.pipeline), source, decrypt, branch, nullptr);
    GstPad *decryptSrc = gst_element_get_static_pad(decrypt, "rtp_src");
    GstPad *branchSink = gst_element_get_static_pad(branch, "sink");
    const bool linked = gst_element_link_pads(source, "src", decrypt, "rtp_sink")
        && decryptSrc && branchSink && gst_pad_link(decryptSrc, branchSink) == GST_PAD_LINK_OK;
    if (decryptSrc)
        gst_object_unref(decryptSrc);
    if (branchSink)
        gst_object_unref(branchSink);
    if (!linked) {
        appLogger().severe(QStringLiteral("Remote screen: multicast"), QStringLiteral("cannot link the pipeline"));
        e.release();
        return false;
    }
    GstBus *bus = gst_element_get_bus(e.pipeline);
    gst_bus_set_sync_handler(bus, Engine::onBusMessage, holdShared(m_engine), freeHeldShared<Engine>);
    gst_object_unref(bus);
    if (gst_element_set_state(e.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        appLogger().warning(QStringLiteral("Remote screen: the multicast pipeline cannot start"));
        e.release();
        return false;
    }
    return true;
}

void MulticastRemoteScreen::setAspectRatio(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    appLogger().info(QStringLiteral("onVideoSize: %1x%2").arg(width).arg(height));
    m_aspectRatio = double(width) / double(height);
    if (m_callbacks.onChanged)
        m_callbacks.onChanged();
}

bool MulticastRemoteScreen::hasVideo() const { return !m_closed && m_engine->firstFrame; }

void MulticastRemoteScreen::close()
{
    if (m_closed)
        return;
    m_closed = true;
    appLogger().info(QStringLiteral("Remote screen: multicast stopped"));
    m_engine->release();
    if (m_sink)
        m_sink->reset();
    if (m_keepAwake)
        m_keepAwake->rtcRemoteScreenHangUp();
}

} // namespace quorvel
