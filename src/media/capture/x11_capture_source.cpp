/*
 * Builds the GStreamer elements that capture an X11 screen or window and, when a sound device is
 * set, its audio. createDesktopCaptureSource turns the user's choice into Options, and
 * createVideoSource wraps ximagesrc in a bin, followed by a valve when the target is a window. A
 * window also gets a WindowWatcher, whose signals close or open the valve and report the loss of
 * the window. The id stays a string that the methods parse when they need it, as a monitor index
 * or a window id depending on the kind.
 */
#include "media/capture/x11_capture_source.h"

#include "base/logging.h"
#include "media/capture/capture_limits.h"
#include "media/capture/desktop_source_list.h"
#include "media/capture/window_watcher.h"
#include "media/capture/x11_change_tracker.h"
#include "media/capture/x11_window_info.h"
#include "media/capture/xlib_errors.h"

#include <gst/gst.h>

#include <X11/Xlib.h>

namespace quorvel {

namespace {

// A bin of the elements in order, with their last source pad as "src".
GstElement *makeBin(const char *name, std::initializer_list<GstElement *> elements, QString *error)
{
    // The elements are checked before the bin exists, so a missing one leaves nothing half built.
    // This lets callers pass factory results without testing them first.
    for (GstElement *element : elements) {
        if (!element) {
            for (GstElement *other : elements) {
                // A fresh element has only a floating reference. Sinking it makes that reference
                // ours, and the unref then frees the element.
                if (other)
                    gst_object_unref(gst_object_ref_sink(other));
            }
            if (error)
                *error = QStringLiteral("a capture element is missing (%1)").arg(QLatin1String(name));
            return nullptr;
        }
    }
    GstElement *bin = gst_bin_new(name);
    GstElement *previous = nullptr;
    for (GstElement *element : elements) {
        // The bin takes over the floating reference, so from here on freeing the bin frees its
        // elements.
        gst_bin_add(GST_BIN(bin), element);
        if (previous)
            gst_element_link(previous, element);
        previous = element;
    }
    // After the loop `previous` is the last element, so the list must not be empty. The ghost pad
    // holds its own reference to its target, which is why ours is dropped.
    GstPad *pad = gst_element_get_static_pad(previous, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
    gst_object_unref(pad);
    return bin;
}

// A short-lived connection for one question to the X server.
struct DisplayConnection {
    // The display stays null when the server cannot be reached, so users must test it before
    // asking anything.
    DisplayConnection() : display(XOpenDisplay(nullptr)) {}
    ~DisplayConnection()
    {
        if (display)
            XCloseDisplay(display);
    }
    Display *display;
};

std::optional<QRect> monitorRect(const QString &id)
{
    // toInt returns 0 for text that is no number, which is also the index of the first monitor;
    // only `ok` tells the two apart.
    bool ok = false;
    const int index = id.toInt(&ok);
    return ok ? screenGeometry(index) : std::nullopt;
}

} // namespace

X11CaptureSource::X11CaptureSource(Options options) : m_options(std::move(options))
{
    // Xlib's default error handler exits the process, so ours has to be in place before the first
    // request that can fail.
    installXlibErrorHandler();
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

X11CaptureSource::~X11CaptureSource()
{
    // This reference is separate from the bin's, so the valve stays valid for setPaused even after
    // the pipeline has dropped the bin.
    if (m_valve)
        gst_object_unref(m_valve);
}

QSize X11CaptureSource::nativeSize() const
{
    if (m_options.kind == Kind::Screen) {
        const auto rect = monitorRect(m_options.id);
        return rect ? rect->size() : QSize();
    }
    bool ok = false;
    const Window window = m_options.id.toULong(&ok);
    DisplayConnection connection;
    if (!ok || !connection.display)
        return {};
    // The window may vanish at any moment. XGetWindowAttributes waits for its reply, so an error
    // arrives while the trap is active and the size comes back empty. The trap is declared after
    // the connection and therefore ends before the display is closed.
    XErrorTrap trap;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(connection.display, window, &attributes))
        return {};
    return QSize(attributes.width, attributes.height);
}

GstElement *X11CaptureSource::createVideoSource(QString *error)
{
    installXlibErrorHandler();
    GstElement *source = gst_element_factory_make("ximagesrc", nullptr);
    if (source) {
        // Damage tracking doubles the cost and the latency of a full screen.
        g_object_set(source, "use-damage", FALSE, "show-pointer", TRUE, nullptr);
    }

    if (m_options.kind == Kind::Screen) {
        const auto rect = monitorRect(m_options.id);
        if (!rect) {
            // The source is not in a bin yet, so this early return has to free it itself. It may
            // also be null, since only makeBin reports a missing element.
            if (source)
                gst_object_unref(gst_object_ref_sink(source));
            if (error)
                *error = QStringLiteral("no screen %1").arg(m_options.id);
            return nullptr;
        }
        if (source) {
            // ximagesrc treats the end coordinates as inclusive, and QRect::right() is x + width -
            // 1. A monitor 1920 wide at x = 1920 gives startx 1920 and endx 3839.
            g_object_set(source, "startx", guint(rect->x()), "starty", guint(rect->y()), "endx",
                         guint(rect->right()), "endy", guint(rect->bottom()), nullptr);
        }
        return makeBin("screen-capture", {source}, error);
    }

    bool ok = false;
    const quint64 window = m_options.id.toULongLong(&ok);
    // Zero is refused because ximagesrc takes an xid of 0 as no particular window and would
    // capture the root window instead.
    if (!ok || window == 0) {
        if (source)
            gst_object_unref(gst_object_ref_sink(source));
        if (error)
            *error = QStringLiteral("not a window id: %1").arg(m_options.id);
        return nullptr;
    }
    if (source)
        g_object_set(source, "xid", guint64(window), nullptr);
    GstElement *valve = gst_element_factory_make("valve", nullptr);
    // makeBin takes both elements whether it succeeds or not, so after a failure neither pointer
    // may be used again.
    GstElement *bin = makeBin("window-capture", {source, valve}, error);
    if (!bin)
        return nullptr;
    // A repeated call builds a new valve, so the reference to the earlier one is given up first.
    if (m_valve)
        gst_object_unref(m_valve);
    m_valve = GST_ELEMENT(gst_object_ref(valve));

    // Replacing the watcher also ends the connections of the previous one, since each watcher is
    // the context object of its own lambdas. They capture `this`, which owns the watcher.
    m_watcher = std::make_unique<WindowWatcher>(window);
    QObject::connect(m_watcher.get(), &WindowWatcher::minimisedChanged, m_watcher.get(),
                     [this](bool minimised) { setPaused(minimised); });
    QObject::connect(m_watcher.get(), &WindowWatcher::windowLost, m_watcher.get(),
                     [this](WindowWatcher::LossReason reason) {
                         // The flag belongs to the source and not to the watcher, so a new watcher
                         // from a later createVideoSource does not report the loss a second time.
                         if (m_lossReported)
                             return;
                         m_lossReported = true;
                         reportError(reason == WindowWatcher::LossReason::Closed
                                         ? QStringLiteral("The captured window was closed")
                                         : QStringLiteral("The captured window was destroyed"));
                     });
    return bin;
}

std::unique_ptr<CaptureChangeHint> X11CaptureSource::createChangeHint()
{
    bool ok = false;
    if (m_options.kind == Kind::Screen) {
        // A screen is tracked as the root window limited to the monitor's rectangle, so drawing on
        // other monitors does not count as a change.
        const auto rect = monitorRect(m_options.id);
        return rect ? X11ChangeTracker::create(0, rect) : nullptr;
    }
    const quint64 window = m_options.id.toULongLong(&ok);
    return ok && window != 0 ? X11ChangeTracker::create(window, std::nullopt) : nullptr;
}

GstElement *X11CaptureSource::createAudioSource(QString *error)
{
    if (!m_options.audioDevice)
        return CaptureSource::createAudioSource(error);
    GstElement *source = gst_element_factory_make("pulsesrc", nullptr);
    if (source) {
        // The byte array must live until g_object_set has copied the string. The times are in
        // microseconds, so the buffer of 40000 holds four packets of 10 ms. The gint64 casts
        // matter because a variadic call does not widen a plain int.
        const QByteArray device = m_options.audioDevice->toUtf8();
        // The pipeline's clock paces the capture; 10 ms packets keep the
        // sound close to the picture.
        g_object_set(source, "device", device.constData(), "provide-clock", FALSE,
                     "latency-time", gint64(10000), "buffer-time", gint64(40000), nullptr);
        if (!m_options.audioServer.isEmpty()) {
            const QByteArray server = m_options.audioServer.toUtf8();
            g_object_set(source, "server", server.constData(), nullptr);
        }
    }
    return makeBin("sound-capture", {source}, error);
}

void X11CaptureSource::setPaused(bool paused)
{
    // The state is kept even without a valve. With one, "drop" discards the buffers while the
    // pipeline keeps running.
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (m_valve)
        g_object_set(m_valve, "drop", paused ? TRUE : FALSE, nullptr);
}

std::unique_ptr<CaptureSource> createDesktopCaptureSource(const DesktopSource &source,
                                                          std::optional<QString> audioDevice,
                                                          const QString &audioServer)
{
    X11CaptureSource::Options options;
    options.id = source.id;
    options.kind = source.isScreen() ? CaptureSource::Kind::Screen : CaptureSource::Kind::Window;
    // When this says no, audioDevice stays unset, so hasAudio() is false and createAudioSource
    // falls back to the base class.
    if (captureWithSound(audioDevice.has_value(), source.isScreen()))
        options.audioDevice = std::move(audioDevice);
    options.audioServer = audioServer;
    return std::make_unique<X11CaptureSource>(std::move(options));
}

} // namespace quorvel
