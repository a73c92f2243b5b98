// The annotation window as the main window starts it: our own executable as
// "multi_window <id> {"mode":"desktop_canvas"}", under a private X server.
// It shows the "Annotation App" window; a quick re-open after closing all
// secondary windows starts a new window instead of reaching the closing one;
// a child whose main window is gone ends at once.
#include "process_counts.h"
#include "test_support.h"

#include "media/plugins/sub_window_host.h"
#include "media/plugins/window_link.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace quorvel;

namespace {

using quorvel::test::processGone;

const QString kApp = QStringLiteral(QUORVEL_APP_PATH);
const QString kCanvas = QStringLiteral(R"({"mode":"desktop_canvas"})");

std::optional<qint64> create(SubWindowHost &host)
{
    std::optional<std::optional<qint64>> result;
    host.createFullscreenWindow(kCanvas, 0, [&](std::optional<qint64> id, const QString &) { result = id; });
    if (!test::waitFor([&] { return result.has_value(); }, 60000))
        return std::nullopt;
    return *result;
}

// A mapped window of the X server whose name is `title` and whose owner is
// the process `pid` (by _NET_WM_PID).
bool mappedWindowOf(qint64 pid, const char *title, QSize *size = nullptr)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    bool found = false;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (pidAtom != None && XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) != Success || !data)
                continue;
            const qint64 owner = qint64(*reinterpret_cast<unsigned long *>(data));
            XFree(data);
            char *name = nullptr;
            if (owner == pid && XFetchName(display, children[i], &name) && name) {
                found = std::strcmp(name, title) == 0;
                if (found && size)
                    *size = QSize(attributes.width, attributes.height);
                XFree(name);
            }
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

SubWindowHost::Options appOptions()
{
    SubWindowHost::Options options;
    options.program = kApp;
    return options;
}

} // namespace

TEST(AnnotationWindowProcess, ShowsTheCanvasAndReopensFreshAfterCloseAll)
{
    SubWindowHost host(appOptions());
    const auto first = create(host);
    ASSERT_TRUE(first);
    const qint64 firstPid = host.processId(*first);
    host.show(*first);
    QSize size;
    ASSERT_TRUE(test::waitFor([&] { return mappedWindowOf(firstPid, "Annotation App", &size); }, 30000))
        << "the desktop_canvas start shows the annotation window";
    Display *display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const QSize screen(DisplayWidth(display, 0), DisplayHeight(display, 0));
    XCloseDisplay(display);
    EXPECT_EQ(size, screen) << "full screen";

    // Closing all, then opening at once: the closing window is no longer
    // listed, so the main window makes a new one and never shows the old.
    bool closed = false;
    host.closeAllSubWindows([&] { closed = true; });
    EXPECT_TRUE(host.subWindowIds().isEmpty());
    host.show(*first); // ignored: it is closing
    const auto second = create(host);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    EXPECT_EQ(host.subWindowIds(), QList<qint64>{*second});
    EXPECT_TRUE(closed);
    EXPECT_TRUE(test::waitFor([&] { return processGone(firstPid); }, 30000));
    const qint64 secondPid = host.processId(*second);
    EXPECT_TRUE(test::waitFor([&] { return mappedWindowOf(secondPid, "Annotation App"); }, 30000));

    host.close(*second);
    EXPECT_TRUE(test::waitFor([&] { return processGone(secondPid); }, 30000));
}

// Started for a main window that is not its parent (the parent died and the
// child was handed on): it ends at once instead of covering the screen.
TEST(AnnotationWindowProcess, AChildWithoutItsMainWindowEnds)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kWindowLinkNameVariable), QStringLiteral("quorvel-windows-none"));
    env.insert(QLatin1String(kWindowLinkTokenVariable), QStringLiteral("00"));
    env.insert(QLatin1String(kWindowParentVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(kApp, {QStringLiteral("multi_window"), QStringLiteral("4"), kCanvas});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_NE(child.exitCode(), 0);
    EXPECT_TRUE(child.readAllStandardError().contains("the main window is gone"));
}
