// The shareable screens and windows of an X11 desktop.

#include "base/logging.h"
#include "media/capture/desktop_source_list.h"
#include "media/capture/x11_connection.h"
#include "media/capture/x11_window_info.h"
#include "media/capture/xlib_errors.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace quorvel {

namespace {

// The parent process of a process, from /proc; 0 when it cannot be read.
long parentProcessId(long pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const QByteArray line = stat.readLine(4096);
    // Splitting after the last ")" keeps odd names from shifting the fields: "42 (a) b) S 7 1"
    // leaves "S 7 1", whose field 1 is the parent, 7.
    const qsizetype nameEnd = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() : 0;
}

// The program's own windows (the main window and the windows of the child
// processes it starts) are not offered for sharing.
bool isOwnWindow(Display *display, x11::WindowId window)
{
    const std::optional<long> pid = x11::windowProcessId(display, window);
    // A window that names no process counts as foreign and stays on offer.
    if (!pid || *pid <= 0)
        return false;
    const long self = long(::getpid());
    // One level of parentage is checked, so a grandchild's window is not recognised. An unreadable
    // parent comes back as 0, which never equals this process's id.
    return *pid == self || parentProcessId(*pid) == self;
}

// Turns X events on one connection into changed() and answers enumerate() from fresh queries.
// Screen thumbnails use the monitors stored by the last enumerate(), so that has to run before
// grabThumbnail() can serve a screen. Without a display m_connection stays null, and both calls
// check for it.
class X11DesktopSourceList final : public DesktopSourceList
{
public:
    X11DesktopSourceList()
    {
        m_connection = X11Connection::open();
        if (!m_connection) {
            appLogger().warning(QStringLiteral("No X display: screens and windows cannot be listed"));
            return;
        }
        Display *display = m_connection->display();
        const Window root = DefaultRootWindow(display);
        m_clientListAtom = XInternAtom(display, "_NET_CLIENT_LIST", False);
        m_netNameAtom = XInternAtom(display, "_NET_WM_NAME", False);
        m_nameAtom = XInternAtom(display, "WM_NAME", False);
        // The root window reports a new _NET_CLIENT_LIST (property change) as well as children
        // created, destroyed, mapped, unmapped or reparented (substructure).
        XSelectInput(display, root, PropertyChangeMask | SubstructureNotifyMask);
        int errorBase = 0;
        if (XRRQueryExtension(display, &m_randrEventBase, &errorBase)) {
            XRRSelectInput(display, root,
                           RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask
                               | RROutputChangeNotifyMask);
        } else {
            // -1 switches off the RandR test in onEvent().
            m_randrEventBase = -1;
        }
        m_connection->setEventHandler([this](const void *event) {
            onEvent(*static_cast<const XEvent *>(event));
        });
        XFlush(display);
    }

    std::optional<QList<DesktopSource>> enumerate(QString *error) override
    {
        if (!m_connection) {
            if (error)
                *error = QStringLiteral("no connection to the X display");
            return std::nullopt;
        }
        QList<DesktopSource> sources;
        Display *display = m_connection->display();
        // Screen ids are positions in this list: the first monitor gets id "0" and the name
        // "Screen 1", and grabThumbnail() looks the id up here again.
        m_monitors = x11::monitors(display);
        for (int i = 0; i < m_monitors.size(); ++i) {
            sources.append({QString::number(i), QStringLiteral("Screen %1").arg(i + 1),
                            SourceKind::Screen, {}});
        }

        const auto managed = x11::managedWindows(display);
        const QList<x11::WindowId> windows = managed ? *managed : x11::topLevelWindows(display);
        QSet<x11::WindowId> listed;
        for (const x11::WindowId window : windows) {
            const QString title = x11::windowTitle(display, window);
            if (title.isEmpty() || listed.contains(window) || isOwnWindow(display, window))
                continue;
            listed.insert(window);
            sources.append({QString::number(window), title, SourceKind::Window, {}});
            // A window watched since the previous round keeps its selection. A new one may vanish
            // before the server handles the request, which then fails with an X error, hence the
            // trap.
            if (!m_watched.contains(window)) {
                // Title changes and destruction of a listed window.
                XErrorTrap trap;
                XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
            }
        }
        // Replacing the set, rather than adding to it, forgets windows no longer listed, so an id
        // that comes back is selected again.
        m_watched = listed;
        XFlush(display);
        return sources;
    }

    QImage grabThumbnail(const DesktopSource &source, QSize maxSize) override
    {
        if (!m_connection)
            return {};
        Display *display = m_connection->display();
        bool ok = false;
        if (source.isScreen()) {
            const int index = source.id.toInt(&ok);
            // The id may stem from an earlier listing with more monitors, so the index is checked
            // against the current one.
            if (!ok || index < 0 || index >= m_monitors.size())
                return {};
            return x11::grab(display, DefaultRootWindow(display), m_monitors.at(index), maxSize);
        }
        const x11::WindowId window = source.id.toULong(&ok);
        return ok ? x11::grab(display, window, {}, maxSize) : QImage();
    }

private:
    void onEvent(const XEvent &event)
    {
        switch (event.type) {
        case PropertyNotify:
            // Windows change many other properties; reacting to just the client list and the two
            // name atoms avoids needless listings.
            if (event.xproperty.atom == m_clientListAtom || event.xproperty.atom == m_netNameAtom
                || event.xproperty.atom == m_nameAtom)
                Q_EMIT changed();
            return;
        case CreateNotify:
        case DestroyNotify:
        case MapNotify:
        case UnmapNotify:
        case ReparentNotify:
            Q_EMIT changed();
            return;
        default:
            // RandR numbers its events from a base given at run time: screen changes at base + 0,
            // and RRNotify at base + 1 for CRTC and output changes. A base of 89 accepts 89 and
            // 90. ConfigureNotify, sent when windows move or resize, falls outside and is ignored.
            if (m_randrEventBase >= 0 && event.type >= m_randrEventBase
                && event.type <= m_randrEventBase + RRNotify)
                Q_EMIT changed();
            return;
        }
    }

    std::unique_ptr<X11Connection> m_connection;
    QList<QRect> m_monitors;
    QSet<x11::WindowId> m_watched;
    Atom m_clientListAtom = 0;
    Atom m_netNameAtom = 0;
    Atom m_nameAtom = 0;
    int m_randrEventBase = -1;
};

} // namespace

namespace {

// One connection for every geometry query, opened by the first and kept: the
// pause asks from the window's thread while capture runs, and waiting there
// on a new connection's set-up could hold the window still.
Display *geometryDisplay()
{
    // A function-local static is initialised once even when threads race for it. A failed open is
    // kept too: later calls get null without another attempt.
    static Display *const display = [] {
        installXlibErrorHandler();
        return XOpenDisplay(nullptr);
    }();
    return display;
}

} // namespace

std::optional<QRect> screenGeometry(int index)
{
    Display *display = geometryDisplay();
    if (!display)
        return std::nullopt;
    // Queried anew on each call, so the index refers to the present layout, not to the monitors a
    // DesktopSourceList stored at its last enumerate().
    const QList<QRect> monitors = x11::monitors(display);
    if (index < 0 || index >= monitors.size())
        return std::nullopt;
    return monitors.at(index);
}

std::unique_ptr<DesktopSourceList> createDesktopSourceList()
{
    return std::make_unique<X11DesktopSourceList>();
}

} // namespace quorvel
