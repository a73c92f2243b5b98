// The virtual-display plug-in on Linux: an extra monitor through the X
// server's RandR extension (1.5), with no driver. A start grows the
// framebuffer to the right of the current layout and adds a RandR monitor of
// the asked size over that new area: over a spare disconnected output lit
// with a mode of that size where the driver has one (the pointer, and so a
// touch, can reach only areas that an output shows), else over no output.
// The capture and the touch injection find it among the RandR monitors like
// any screen. A stop turns the output off again, removes the monitor and
// gives the framebuffer its size back.
//
// The size before the start and the owner's process id are kept in a
// property of the root window, so that a start-up finds and removes what a
// killed run left (recognised by the monitor's name).
//
// Without an X display, in a Wayland session, or on an X server without
// RandR 1.5, the plug-in is a stand-in that answers "not supported", as it
// says in the log.

#include "base/logging.h"
#include "media/capture/x11_virtual_monitor.h"
#include "media/capture/xlib_errors.h"
#include "media/plugins/virtual_display.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>

#include <unistd.h>

namespace quorvel {
namespace {

constexpr char kStateProperty[] = "_QUORVEL_VIRTUAL_DISPLAY";
// Millimetres for the new monitor's area when the screen has none: 96 dpi.
constexpr double kMillimetresPerPixel = 25.4 / 96.0;
// Larger sides than this are refused before the server is asked.
constexpr int kLargestSide = 16384;

struct FramebufferSize {
    QSize pixels;
    QSize millimetres;
};

// What the root window's property holds: who grew the framebuffer and from
// which size.
struct SavedState {
    long owner = 0;
    FramebufferSize before;
};

bool processAlive(long pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The framebuffer, the RandR monitor and the saved state of one X display.
class RandrVirtualMonitor
{
public:
    // Null, with the reason, when this desktop cannot have one.
    static std::unique_ptr<RandrVirtualMonitor> open(QString *why)
    {
        if (qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland") {
            *why = QStringLiteral("a Wayland session");
            return nullptr;
        }
        installXlibErrorHandler();
        Display *display = XOpenDisplay(nullptr);
        if (!display) {
            *why = QStringLiteral("no X display");
            return nullptr;
        }
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor)
            || major < 1 || (major == 1 && minor < 5)) {
            XCloseDisplay(display);
            *why = QStringLiteral("the X server has no RandR 1.5");
            return nullptr;
        }
        appLogger().info(QStringLiteral("Virtual display: RandR %1.%2 monitors on X display %3")
                             .arg(major)
                             .arg(minor)
                             .arg(QString::fromLocal8Bit(DisplayString(display))));
        return std::unique_ptr<RandrVirtualMonitor>(new RandrVirtualMonitor(display));
    }

    ~RandrVirtualMonitor()
    {
        if (m_grown) {
            QString error;
            if (!stop(&error))
                appLogger().warning(QStringLiteral("Virtual display: removing the virtual monitor at exit"), error);
        }
        XCloseDisplay(m_display);
    }

    bool running() const { return m_running; }
    // Grown, with the monitor still to add.
    bool awaitingMonitor() const { return m_grown && !m_running; }
    QRect area() const { return m_area; }

    // The screen can grow by the size of its first monitor to the right.
    bool canGrow(QString *why) const
    {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
        if (!XRRGetScreenSizeRange(m_display, root(), &minWidth, &minHeight, &maxWidth, &maxHeight)) {
            *why = QStringLiteral("the screen's size range cannot be read");
            return false;
        }
        const QSize now = framebuffer().pixels;
        const QSize first = firstMonitor();
        if (now.width() + first.width() > maxWidth || std::max(now.height(), first.height()) > maxHeight) {
            *why = QStringLiteral("the screen cannot grow past %1x%2").arg(maxWidth).arg(maxHeight);
            return false;
        }
        return true;
    }

    // Removes a virtual monitor that a run no longer alive left, and gives
    // the framebuffer the size that run found. True when one was removed.
    bool removeLeftover()
    {
        const std::optional<SavedState> saved = savedState();
        const std::optional<x11::NamedMonitor> monitor = x11::virtualMonitor(m_display);
        if (!saved && !monitor)
            return false;
        if (saved && saved->owner != long(::getpid()) && processAlive(saved->owner)) {
            appLogger().info(QStringLiteral("Virtual display: process %1 runs a virtual monitor on this display")
                                 .arg(saved->owner));
            return false;
        }
        QString error;
        if (!removeMonitorAndShrink(saved ? saved->before.pixels : QSize(), saved ? saved->before.millimetres : QSize(),
                                    &error)) {
            appLogger().warning(QStringLiteral("Virtual display: removing what an earlier run left"), error);
            return false;
        }
        appLogger().info(QStringLiteral("Virtual display: removed the virtual monitor an earlier run left"));
        return true;
    }

    // Grows the framebuffer to the right of the layout by the asked size.
    // The monitor follows with addMonitor().
    bool grow(QSize size, QString *error)
    {
        if (m_running || m_grown) {
            *error = QStringLiteral("a virtual display is running already");
            return false;
        }
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
        XRRGetScreenSizeRange(m_display, root(), &minWidth, &minHeight, &maxWidth, &maxHeight);
        const FramebufferSize before = framebuffer();
        const QSize grown(before.pixels.width() + size.width(), std::max(before.pixels.height(), size.height()));
        if (grown.width() > maxWidth || grown.height() > maxHeight) {
            *error = QStringLiteral("the screen cannot grow to %1x%2 (at most %3x%4)")
                         .arg(grown.width())
                         .arg(grown.height())
                         .arg(maxWidth)
                         .arg(maxHeight);
            return false;
        }
        // The state goes first, so that a run killed half-way is cleaned up.
        saveState({long(::getpid()), before});
        if (!setFramebuffer(grown, scaled(before, grown), error)) {
            deleteState();
            return false;
        }
        m_before = before;
        m_area = QRect(QPoint(before.pixels.width(), 0), size);
        m_grown = true;
        return true;
    }

    // Adds the monitor over the area grow() made.
    bool addMonitor(QString *error)
    {
        if (!m_grown) {
            *error = QStringLiteral("no grown framebuffer to place a monitor in");
            return false;
        }
        const RROutput output = lightSpareOutput();
        XRRMonitorInfo *monitor = XRRAllocateMonitor(m_display, output != None ? 1 : 0);
        if (output != None)
            monitor->outputs[0] = output;
        monitor->name = XInternAtom(m_display, x11::kVirtualMonitorName, False);
        monitor->primary = False;
        monitor->automatic = False;
        monitor->x = m_area.x();
        monitor->y = m_area.y();
        monitor->width = m_area.width();
        monitor->height = m_area.height();
        monitor->mwidth = int(std::lround(m_area.width() * kMillimetresPerPixel));
        monitor->mheight = int(std::lround(m_area.height() * kMillimetresPerPixel));
        XErrorTrap trap;
        XRRSetMonitor(m_display, root(), monitor);
        XSync(m_display, False);
        XRRFreeMonitors(monitor);
        if (trap.errorCount() > 0 || !x11::virtualMonitor(m_display)) {
            *error = QStringLiteral("the X server refused the monitor (error %1)").arg(trap.lastErrorCode());
            return false;
        }
        m_running = true;
        return true;
    }

    // Removes the monitor and gives the framebuffer its size back.
    bool stop(QString *error)
    {
        if (!m_grown)
            return true;
        const bool removed = removeMonitorAndShrink(m_before.pixels, m_before.millimetres, error);
        m_running = false;
        m_grown = false;
        m_area = {};
        return removed;
    }

private:
    explicit RandrVirtualMonitor(Display *display) : m_display(display)
    {
        m_stateAtom = XInternAtom(m_display, kStateProperty, False);
    }

    Window root() const { return DefaultRootWindow(m_display); }

    // The size the server has now (Xlib's cached screen size lags behind).
    FramebufferSize framebuffer() const
    {
        FramebufferSize size;
        Window rootReturn = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(m_display, root(), &rootReturn, &x, &y, &width, &height, &border, &depth);
        size.pixels = QSize(int(width), int(height));
        if (XRRScreenConfiguration *config = XRRGetScreenInfo(m_display, root())) {
            Rotation rotation = 0;
            const SizeID current = XRRConfigCurrentConfiguration(config, &rotation);
            int count = 0;
            const XRRScreenSize *sizes = XRRConfigSizes(config, &count);
            if (sizes && current < count)
                size.millimetres = QSize(sizes[current].mwidth, sizes[current].mheight);
            XRRFreeScreenConfigInfo(config);
        }
        if (size.millimetres.isEmpty())
            size.millimetres = QSize(int(std::lround(width * kMillimetresPerPixel)),
                                     int(std::lround(height * kMillimetresPerPixel)));
        return size;
    }

    // The physical size of the grown framebuffer, at the old density.
    static QSize scaled(const FramebufferSize &before, QSize pixels)
    {
        if (before.pixels.isEmpty() || before.millimetres.isEmpty())
            return QSize(int(std::lround(pixels.width() * kMillimetresPerPixel)),
                         int(std::lround(pixels.height() * kMillimetresPerPixel)));
        return QSize(int(std::lround(double(before.millimetres.width()) * pixels.width() / before.pixels.width())),
                     int(std::lround(double(before.millimetres.height()) * pixels.height() / before.pixels.height())));
    }

    QSize firstMonitor() const
    {
        int count = 0;
        XRRMonitorInfo *info = XRRGetMonitors(m_display, root(), True, &count);
        QSize size = count > 0 ? QSize(info[0].width, info[0].height) : framebuffer().pixels;
        if (info)
            XRRFreeMonitors(info);
        return size;
    }

    // The smallest framebuffer that still holds every lit output.
    QSize litOutputsExtent() const
    {
        QSize extent;
        XRRScreenResources *resources = XRRGetScreenResourcesCurrent(m_display, root());
        for (int i = 0; resources && i < resources->ncrtc; ++i) {
            XRRCrtcInfo *crtc = XRRGetCrtcInfo(m_display, resources, resources->crtcs[i]);
            if (crtc && crtc->mode != None)
                extent = extent.expandedTo(QSize(crtc->x + int(crtc->width), crtc->y + int(crtc->height)));
            if (crtc)
                XRRFreeCrtcInfo(crtc);
        }
        if (resources)
            XRRFreeScreenResources(resources);
        return extent;
    }

    bool setFramebuffer(QSize pixels, QSize millimetres, QString *error)
    {
        XErrorTrap trap;
        XRRSetScreenSize(m_display, root(), pixels.width(), pixels.height(), millimetres.width(),
                         millimetres.height());
        XSync(m_display, False);
        if (trap.errorCount() > 0 || framebuffer().pixels != pixels) {
            *error = QStringLiteral("the X server refused the screen size %1x%2 (error %3)")
                         .arg(pixels.width())
                         .arg(pixels.height())
                         .arg(trap.lastErrorCode());
            return false;
        }
        return true;
    }

    // A spare output (disconnected, off, with a free CRTC) lit with a mode of
    // the area's size at the area's place; None when there is none or the
    // driver refuses.
    RROutput lightSpareOutput()
    {
        XErrorTrap trap;
        XRRScreenResources *resources = XRRGetScreenResourcesCurrent(m_display, root());
        if (!resources)
            return None;
        QList<RRCrtc> busy;
        for (int i = 0; i < resources->noutput; ++i) {
            XRROutputInfo *info = XRRGetOutputInfo(m_display, resources, resources->outputs[i]);
            if (info && info->crtc != None)
                busy << info->crtc;
            if (info)
                XRRFreeOutputInfo(info);
        }
        RROutput lit = None;
        for (int i = 0; i < resources->noutput && lit == None; ++i) {
            const RROutput output = resources->outputs[i];
            XRROutputInfo *info = XRRGetOutputInfo(m_display, resources, output);
            if (!info)
                continue;
            RRCrtc crtc = None;
            if (info->connection == RR_Disconnected && info->crtc == None) {
                for (int c = 0; c < info->ncrtc && crtc == None; ++c) {
                    if (!busy.contains(info->crtcs[c]))
                        crtc = info->crtcs[c];
                }
            }
            if (crtc != None)
                lit = lightOutput(resources, info, output, crtc) ? output : None;
            XRRFreeOutputInfo(info);
        }
        XRRFreeScreenResources(resources);
        return lit;
    }

    bool lightOutput(XRRScreenResources *resources, XRROutputInfo *info, RROutput output, RRCrtc crtc)
    {
        // A mode of the output with the area's size, else one of our own.
        RRMode mode = None;
        for (int m = 0; m < info->nmode && mode == None; ++m) {
            for (int r = 0; r < resources->nmode; ++r) {
                const XRRModeInfo &candidate = resources->modes[r];
                if (candidate.id == info->modes[m] && int(candidate.width) == m_area.width()
                    && int(candidate.height) == m_area.height())
                    mode = candidate.id;
            }
        }
        if (mode == None) {
            mode = createMode();
            if (mode == None)
                return false;
            XErrorTrap trap;
            XRRAddOutputMode(m_display, output, mode);
            XSync(m_display, False);
            if (trap.errorCount() > 0)
                return false;
        }
        XErrorTrap trap;
        XRRScreenResources *current = XRRGetScreenResourcesCurrent(m_display, root());
        const Status status = current ? XRRSetCrtcConfig(m_display, current, crtc, CurrentTime, m_area.x(),
                                                         m_area.y(), mode, RR_Rotate_0, &output, 1)
                                      : Status(RRSetConfigFailed);
        if (current)
            XRRFreeScreenResources(current);
        XSync(m_display, False);
        if (status != RRSetConfigSuccess || trap.errorCount() > 0) {
            appLogger().info(QStringLiteral("Virtual display: output %1 cannot be lit; the monitor goes over no "
                                            "output")
                                 .arg(QString::fromLocal8Bit(info->name)));
            removeOurModes();
            return false;
        }
        appLogger().info(QStringLiteral("Virtual display: spare output %1 lit").arg(QString::fromLocal8Bit(info->name)));
        return true;
    }

    // A mode of the area's size at 60 Hz with short blanking, named after
    // the virtual monitor so that a later start-up can find and remove it.
    RRMode createMode()
    {
        const QByteArray name = QStringLiteral("%1-%2x%3")
                                    .arg(QString::fromLatin1(x11::kVirtualMonitorName))
                                    .arg(m_area.width())
                                    .arg(m_area.height())
                                    .toLatin1();
        XRRModeInfo mode{};
        mode.width = unsigned(m_area.width());
        mode.height = unsigned(m_area.height());
        mode.hSyncStart = mode.width + 48;
        mode.hSyncEnd = mode.width + 80;
        mode.hTotal = mode.width + 160;
        mode.vSyncStart = mode.height + 3;
        mode.vSyncEnd = mode.height + 8;
        mode.vTotal = mode.height + 30;
        mode.dotClock = 60UL * mode.hTotal * mode.vTotal;
        mode.modeFlags = RR_HSyncPositive | RR_VSyncNegative;
        mode.name = const_cast<char *>(name.constData());
        mode.nameLength = unsigned(name.size());
        XErrorTrap trap;
        const RRMode id = XRRCreateMode(m_display, root(), &mode);
        XSync(m_display, False);
        return trap.errorCount() > 0 ? None : id;
    }

    // Turns off the outputs under the virtual monitor and removes the modes
    // this program made.
    void turnOffVirtualOutputs()
    {
        const Atom name = XInternAtom(m_display, x11::kVirtualMonitorName, False);
        QList<RROutput> outputs;
        int count = 0;
        XRRMonitorInfo *monitors = XRRGetMonitors(m_display, root(), False, &count);
        for (int i = 0; monitors && i < count; ++i) {
            for (int o = 0; monitors[i].name == name && o < monitors[i].noutput; ++o)
                outputs << monitors[i].outputs[o];
        }
        if (monitors)
            XRRFreeMonitors(monitors);
        XErrorTrap trap;
        XRRScreenResources *resources = XRRGetScreenResourcesCurrent(m_display, root());
        for (const RROutput output : outputs) {
            XRROutputInfo *info = resources ? XRRGetOutputInfo(m_display, resources, output) : nullptr;
            if (info && info->crtc != None)
                XRRSetCrtcConfig(m_display, resources, info->crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
            if (info)
                XRRFreeOutputInfo(info);
        }
        if (resources)
            XRRFreeScreenResources(resources);
        XSync(m_display, False);
        removeOurModes();
    }

    void removeOurModes()
    {
        XErrorTrap trap; // a mode still in use stays; the next start-up retries
        XRRScreenResources *resources = XRRGetScreenResourcesCurrent(m_display, root());
        if (!resources)
            return;
        const QByteArray prefix = QByteArray(x11::kVirtualMonitorName) + '-';
        for (int m = 0; m < resources->nmode; ++m) {
            const XRRModeInfo &mode = resources->modes[m];
            if (!QByteArray(mode.name, int(mode.nameLength)).startsWith(prefix))
                continue;
            for (int i = 0; i < resources->noutput; ++i)
                XRRDeleteOutputMode(m_display, resources->outputs[i], mode.id);
            XRRDestroyMode(m_display, mode.id);
        }
        XRRFreeScreenResources(resources);
        XSync(m_display, False);
    }

    // Turns the monitor's outputs off, deletes the monitor of our name, then
    // shrinks the framebuffer to `before` (when known) but never below what
    // the lit outputs need.
    bool removeMonitorAndShrink(QSize before, QSize millimetres, QString *error)
    {
        turnOffVirtualOutputs();
        {
            XErrorTrap trap; // a monitor already gone is fine
            XRRDeleteMonitor(m_display, root(), XInternAtom(m_display, x11::kVirtualMonitorName, False));
            XSync(m_display, False);
        }
        if (x11::virtualMonitor(m_display)) {
            *error = QStringLiteral("the X server kept the virtual monitor");
            return false;
        }
        const FramebufferSize now = framebuffer();
        QSize target = (before.isEmpty() ? litOutputsExtent() : before).expandedTo(litOutputsExtent());
        if (target.isEmpty())
            target = now.pixels;
        const QSize targetMm = before == target && !millimetres.isEmpty() ? millimetres : scaled(now, target);
        if (target != now.pixels && !setFramebuffer(target, targetMm, error))
            return false;
        deleteState();
        return true;
    }

    std::optional<SavedState> savedState() const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        std::optional<SavedState> state;
        if (XGetWindowProperty(m_display, root(), m_stateAtom, 0, 5, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data)
                == Success
            && type == XA_CARDINAL && format == 32 && count == 5) {
            const auto *values = reinterpret_cast<const long *>(data); // format 32 is long in Xlib
            const auto side = [](long value) { return int(std::clamp(value, 0L, long(kLargestSide) * 4)); };
            state = SavedState{values[0],
                               {QSize(side(values[1]), side(values[2])), QSize(side(values[3]), side(values[4]))}};
        }
        if (data)
            XFree(data);
        return state;
    }

    void saveState(const SavedState &state)
    {
        const long values[5] = {state.owner, state.before.pixels.width(), state.before.pixels.height(),
                                state.before.millimetres.width(), state.before.millimetres.height()};
        XChangeProperty(m_display, root(), m_stateAtom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(values), 5);
        XSync(m_display, False);
    }

    void deleteState()
    {
        XDeleteProperty(m_display, root(), m_stateAtom);
        XSync(m_display, False);
    }

    Display *m_display = nullptr;
    Atom m_stateAtom = None;
    FramebufferSize m_before;
    QRect m_area;
    bool m_grown = false;   // the framebuffer holds our area
    bool m_running = false; // and the monitor is there
};

QVariantMap eventMap(const QString &name, QVariantMap details = {})
{
    details.insert(QStringLiteral("event"), name);
    return details;
}

class RandrVirtualDisplayPlugin final : public IVirtualDisplayPlugin
{
public:
    void invoke(const QString &method, const QVariantMap &arguments, Reply reply) override
    {
        if (method == u"initialize") {
            if (openMonitor())
                m_monitor->removeLeftover();
            reply(VirtualDisplayReply::of(true));
            Q_EMIT event(eventMap(QStringLiteral("virtualDisplayInitialized")));
        } else if (method == u"isSupported") {
            reply(VirtualDisplayReply::of(isSupported()));
        } else if (method == u"startVirtualDisplay") {
            reply(VirtualDisplayReply::of(start(arguments)));
        } else if (method == u"stopVirtualDisplay") {
            stop();
            reply(VirtualDisplayReply::of(QVariant()));
        } else {
            reply(VirtualDisplayReply::failure(QStringLiteral("unknown method \"%1\"").arg(method)));
        }
    }

private:
    // The display's virtual monitor; null (and the stand-in's log line, once)
    // where this desktop cannot have one.
    bool openMonitor()
    {
        if (m_monitor)
            return true;
        QString why;
        m_monitor = RandrVirtualMonitor::open(&why);
        if (!m_monitor && !m_saidUnsupported) {
            m_saidUnsupported = true;
            appLogger().info(QStringLiteral("Virtual display: stand-in (%1), this platform has no virtual-display "
                                            "driver; Screen extension is not offered")
                                 .arg(why));
        }
        return bool(m_monitor);
    }

    bool isSupported()
    {
        if (!openMonitor()) {
            appLogger().info(QStringLiteral("Virtual display: stand-in, \"isSupported\" answers false"));
            return false;
        }
        QString why;
        if (!m_monitor->canGrow(&why)) {
            appLogger().info(QStringLiteral("Virtual display: not supported, ") + why);
            return false;
        }
        return true;
    }

    bool start(const QVariantMap &arguments)
    {
        if (!openMonitor()) {
            appLogger().info(QStringLiteral("Virtual display: stand-in, \"startVirtualDisplay\" answers false"));
            return false;
        }
        bool widthOk = false, heightOk = false;
        const int width = arguments.value(QStringLiteral("pixelWidth")).toInt(&widthOk);
        const int height = arguments.value(QStringLiteral("pixelHeight")).toInt(&heightOk);
        QString error;
        if (!widthOk || !heightOk || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
            error = QStringLiteral("no virtual display of %1 x %2 pixels")
                        .arg(arguments.value(QStringLiteral("pixelWidth")).toString(),
                             arguments.value(QStringLiteral("pixelHeight")).toString());
        else if (m_monitor->grow(QSize(width, height), &error))
            error.clear();
        if (!error.isEmpty()) {
            refuse(error);
            return false;
        }
        appLogger().info(QStringLiteral("Virtual display: the screen grew for a %1x%2 monitor at %3,%4")
                             .arg(width)
                             .arg(height)
                             .arg(m_monitor->area().x())
                             .arg(m_monitor->area().y()));
        // The framebuffer area exists: the display has started. The monitor
        // that makes it a screen of its own follows on the next turn of the
        // event loop, as a new monitor follows a driver's start.
        const QRect area = m_monitor->area();
        Q_EMIT event(eventMap(QStringLiteral("virtualDisplayStarted"),
                              {{QStringLiteral("x"), area.x()},
                               {QStringLiteral("y"), area.y()},
                               {QStringLiteral("width"), area.width()},
                               {QStringLiteral("height"), area.height()}}));
        QPointer<RandrVirtualDisplayPlugin> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->m_monitor || !self->m_monitor->awaitingMonitor())
                return; // stopped meanwhile
            QString error;
            if (self->m_monitor->addMonitor(&error)) {
                appLogger().info(QStringLiteral("Virtual display: monitor %1 added").arg(x11::kVirtualMonitorName));
                return;
            }
            QString ignored;
            self->m_monitor->stop(&ignored);
            self->refuse(error);
        });
        return true;
    }

    void stop()
    {
        if (!m_monitor)
            return;
        const bool wasRunning = m_monitor->running() || m_monitor->awaitingMonitor();
        QString error;
        if (!m_monitor->stop(&error)) {
            refuse(error);
            return;
        }
        if (wasRunning) {
            appLogger().info(QStringLiteral("Virtual display: monitor removed, the screen has its size back"));
            Q_EMIT event(eventMap(QStringLiteral("virtualDisplayStopped")));
        }
    }

    void refuse(const QString &reason)
    {
        appLogger().warning(QStringLiteral("Virtual display refused"), reason);
        Q_EMIT event(eventMap(QStringLiteral("virtualDisplayError"), {{QStringLiteral("error"), reason}}));
    }

    std::unique_ptr<RandrVirtualMonitor> m_monitor;
    bool m_saidUnsupported = false;
};

} // namespace

std::unique_ptr<IVirtualDisplayPlugin> createVirtualDisplayPlugin()
{
    return std::make_unique<RandrVirtualDisplayPlugin>();
}

} // namespace quorvel
