// The Linux virtual-display plug-in on real X servers the tests start
// themselves: Xorg with the dummy video driver, whose screen can grow, and
// Xvfb, whose screen cannot. What the plug-in does is read back from the
// server: its RandR monitors, the framebuffer size, the pointer.

#include "log_capture.h"
#include "test_support.h"
#include "x_server_process.h"

#include "media/capture/desktop_source_list.h"
#include "media/capture/x11_virtual_monitor.h"
#include "media/capture/x11_window_info.h"
#include "media/plugins/display_mode_switcher.h"
#include "media/plugins/virtual_display.h"
#include "media/touchback/input_injector.h"

#include <QProcess>
#include <QRect>

#include <algorithm>

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

using namespace quorvel;
using test::LogCapture;
using test::XServerProcess;

namespace {

// The server as a client sees it, on a connection of the test's own.
class ServerView
{
public:
    explicit ServerView(const QString &display) : m_display(XOpenDisplay(display.toLocal8Bit().constData())) {}
    ~ServerView()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Display *display() const { return m_display; }
    Window root() const { return DefaultRootWindow(m_display); }

    QList<QRect> monitors() const { return x11::monitors(m_display); }
    QSize framebuffer() const
    {
        Window rootReturn = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(m_display, root(), &rootReturn, &x, &y, &width, &height, &border, &depth);
        return QSize(int(width), int(height));
    }
    // Modes the program named after its monitor that the server still has.
    int programModes() const
    {
        XRRScreenResources *resources = XRRGetScreenResourcesCurrent(m_display, root());
        int count = 0;
        for (int m = 0; resources && m < resources->nmode; ++m)
            count += QByteArray(resources->modes[m].name).startsWith(x11::kVirtualMonitorName);
        if (resources)
            XRRFreeScreenResources(resources);
        return count;
    }
    QPoint pointer() const
    {
        Window rootReturn = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(m_display, root(), &rootReturn, &child, &rootX, &rootY, &x, &y, &mask);
        return QPoint(rootX, rootY);
    }

    // What a run killed while it shared leaves: a grown framebuffer, the
    // named monitor and (when `owner` is set) the state property.
    void leaveVirtualMonitor(std::optional<long> owner)
    {
        XRRSetScreenSize(m_display, root(), 3840, 1080, 1016, 286);
        XRRMonitorInfo *monitor = XRRAllocateMonitor(m_display, 0);
        monitor->name = XInternAtom(m_display, x11::kVirtualMonitorName, False);
        monitor->x = 1920;
        monitor->width = 1920;
        monitor->height = 1080;
        monitor->mwidth = 508;
        monitor->mheight = 286;
        XRRSetMonitor(m_display, root(), monitor);
        XRRFreeMonitors(monitor);
        if (owner) {
            const long values[5] = {*owner, 1920, 1080, 508, 286};
            XChangeProperty(m_display, root(), XInternAtom(m_display, "_QUORVEL_VIRTUAL_DISPLAY", False), XA_CARDINAL,
                            32, PropModeReplace, reinterpret_cast<const unsigned char *>(values), 5);
        }
        XSync(m_display, False);
    }

private:
    Display *m_display = nullptr;
};

struct Answer {
    std::optional<bool> value;
    bool answered = false;
};

Answer ask(VirtualDisplay &display, const QString &method, int width = 0, int height = 0)
{
    Answer answer;
    auto done = [&](std::optional<bool> value, const QString &) {
        answer.value = value;
        answer.answered = true;
    };
    if (method == u"initialize")
        display.initialize([&](bool ok, const QString &) { done(ok, {}); });
    else if (method == u"isSupported")
        display.isSupported(done);
    else
        display.startVirtualDisplay(width, height, done);
    return answer;
}

// Every event of the plug-in, by name.
struct EventLog {
    explicit EventLog(VirtualDisplay &display)
    {
        QObject::connect(display.plugin(), &IVirtualDisplayPlugin::event, display.plugin(),
                         [this](const QVariantMap &event) { events << event; });
    }
    QStringList names() const
    {
        QStringList out;
        for (const QVariantMap &event : events)
            out << event.value(QStringLiteral("event")).toString();
        return out;
    }
    QList<QVariantMap> events;
};

class RandrVirtualDisplay : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString error;
        server = XServerProcess::start(XServerProcess::Kind::xorgDummy, &error).release();
        startError = error;
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server) << startError.toStdString();
        qputenv("DISPLAY", server->display().toLocal8Bit());
        view = std::make_unique<ServerView>(server->display());
        ASSERT_TRUE(view->display());
        ASSERT_EQ(view->monitors(), QList<QRect>{QRect(0, 0, 1920, 1080)}) << "a test left a monitor";
    }

    static XServerProcess *server;
    static QString startError;
    std::unique_ptr<ServerView> view;
};

XServerProcess *RandrVirtualDisplay::server = nullptr;
QString RandrVirtualDisplay::startError;

TEST_F(RandrVirtualDisplay, StartAddsOneMonitorToTheRightThatCaptureTouchAndSwitchFindAndStopRemovesIt)
{
    LogCapture log;
    VirtualDisplay display(createVirtualDisplayPlugin());
    EventLog events(display);
    ASSERT_EQ(ask(display, QStringLiteral("initialize")).value, true);
    ASSERT_EQ(ask(display, QStringLiteral("isSupported")).value, true);
    createDisplayModeSwitcher()->switchDisplayModeToExtend({});
    EXPECT_EQ(log.messages(LogLevel::Warning), QStringList{"Virtual monitor not found; skipping display mode switch."});

    ASSERT_EQ(ask(display, QStringLiteral("start"), 1600, 900).value, true);
    ASSERT_EQ(events.names(), (QStringList{"virtualDisplayInitialized", "virtualDisplayStarted"}));
    EXPECT_EQ(events.events.last().value("x").toInt(), 1920);
    ASSERT_TRUE(test::waitFor([&] { return view->monitors().size() == 2; }, 5000));
    EXPECT_EQ(view->monitors(), (QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1600, 900)}));
    EXPECT_EQ(view->framebuffer(), QSize(3520, 1080));

    // Exactly one at a time.
    EXPECT_EQ(ask(display, QStringLiteral("start"), 800, 600).value, false);
    EXPECT_EQ(events.names().last(), "virtualDisplayError");
    EXPECT_EQ(view->monitors().size(), 2);

    // The capture lists it as a screen of its own.
    const auto sources = createDesktopSourceList()->enumerate(nullptr);
    ASSERT_TRUE(sources);
    EXPECT_EQ(std::count_if(sources->begin(), sources->end(), [](const DesktopSource &s) { return s.isScreen(); }), 2);

    // The display switch finds it extending the desktop.
    bool switched = false;
    createDisplayModeSwitcher()->switchDisplayModeToExtend([&] { switched = true; });
    EXPECT_TRUE(switched);
    EXPECT_EQ(log.linesStartingWith("Display mode is extend: virtual monitor 1600x900+1920+0").size(), 1)
        << log.messages().join('\n').toStdString();

    // A touch on the extended screen lands in its area, whatever screen
    // index the session names.
    auto injector = createInputInjector();
    injector->sendNormalizedTouch(TouchAction::start, 1, 0.5, 0.5, 0, true);
    EXPECT_TRUE(test::waitFor([&] { return view->pointer() == QPoint(1920 + 800, 450); }, 5000))
        << view->pointer().x() << "," << view->pointer().y();
    injector->sendNormalizedTouch(TouchAction::end, 1, 0.5, 0.5, 0, true);

    display.stopVirtualDisplay();
    EXPECT_EQ(events.names().last(), "virtualDisplayStopped");
    EXPECT_EQ(view->monitors(), QList<QRect>{QRect(0, 0, 1920, 1080)});
    EXPECT_EQ(view->framebuffer(), QSize(1920, 1080));

    // A second presentation makes it again.
    ASSERT_EQ(ask(display, QStringLiteral("start"), 1920, 1080).value, true);
    ASSERT_TRUE(test::waitFor([&] { return view->monitors().size() == 2; }, 5000));
    display.stopVirtualDisplay();
    EXPECT_EQ(view->framebuffer(), QSize(1920, 1080));
}

TEST_F(RandrVirtualDisplay, ProgramExitAndAStopBeforeTheMonitorCameLeaveTheLayoutAsItWas)
{
    {
        VirtualDisplay display(createVirtualDisplayPlugin());
        ASSERT_EQ(ask(display, QStringLiteral("initialize")).value, true);
        ASSERT_EQ(ask(display, QStringLiteral("start"), 1280, 720).value, true);
        ASSERT_TRUE(test::waitFor([&] { return view->monitors().size() == 2; }, 5000));
    } // the program ends while sharing
    EXPECT_EQ(view->monitors(), QList<QRect>{QRect(0, 0, 1920, 1080)});
    EXPECT_EQ(view->framebuffer(), QSize(1920, 1080));

    VirtualDisplay display(createVirtualDisplayPlugin());
    EventLog events(display);
    ASSERT_EQ(ask(display, QStringLiteral("initialize")).value, true);
    ASSERT_EQ(ask(display, QStringLiteral("start"), 1280, 720).value, true);
    display.stopVirtualDisplay(); // before the event loop added the monitor
    QTest::qWait(100);
    EXPECT_EQ(view->monitors(), QList<QRect>{QRect(0, 0, 1920, 1080)});
    EXPECT_EQ(view->framebuffer(), QSize(1920, 1080));
    EXPECT_EQ(events.names(), (QStringList{"virtualDisplayInitialized", "virtualDisplayStarted",
                                           "virtualDisplayStopped"}));
}

TEST_F(RandrVirtualDisplay, StartsOfNoSensibleSizeAreRefusedWithTheReason)
{
    const struct {
        int width, height;
        const char *reason;
    } cases[] = {
        {16385, 1080, "no virtual display of 16385 x 1080 pixels"},
        {0, 1080, "no virtual display of 0 x 1080 pixels"},
        {1920, -5, "no virtual display of 1920 x -5 pixels"},
    };
    VirtualDisplay display(createVirtualDisplayPlugin());
    EventLog events(display);
    ASSERT_EQ(ask(display, QStringLiteral("initialize")).value, true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        events.events.clear();
        EXPECT_EQ(ask(display, QStringLiteral("start"), c.width, c.height).value, false);
        ASSERT_EQ(events.names(), QStringList{"virtualDisplayError"});
        EXPECT_TRUE(events.events[0].value("error").toString().startsWith(c.reason))
            << events.events[0].value("error").toString().toStdString();
        EXPECT_EQ(view->monitors(), QList<QRect>{QRect(0, 0, 1920, 1080)});
        EXPECT_EQ(view->framebuffer(), QSize(1920, 1080));
    }
}

TEST_F(RandrVirtualDisplay, AStartUpRemovesWhatAKilledRunLeftButNotALiveRunsMonitor)
{
    QProcess finished; // a process id that no longer runs
    finished.start(QStringLiteral("true"));
    ASSERT_TRUE(finished.waitForFinished(5000));
    const long deadPid = finished.processId() ? long(finished.processId()) : 999999;
    const struct {
        const char *name;
        std::optional<long> owner;
        bool removed;
    } cases[] = {
        {"state of a process that is gone", deadPid > 0 ? deadPid : 999999, true},
        {"monitor without state", std::nullopt, true},
        {"a live process runs it", 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view->leaveVirtualMonitor(c.owner);
        ASSERT_EQ(view->monitors().size(), 2);
        {
            VirtualDisplay display(createVirtualDisplayPlugin());
            ASSERT_EQ(ask(display, QStringLiteral("initialize")).value, true);
        }
        if (c.removed) {
            EXPECT_EQ(view->monitors(), QList<QRect>{QRect(0, 0, 1920, 1080)});
            EXPECT_EQ(view->framebuffer(), QSize(1920, 1080));
        } else {
            EXPECT_EQ(view->monitors().size(), 2);
            view->leaveVirtualMonitor(deadPid); // handed back for the next start-up to clean
            VirtualDisplay display(createVirtualDisplayPlugin());
            ASSERT_EQ(ask(display, QStringLiteral("initialize")).value, true);
            EXPECT_EQ(view->monitors().size(), 1);
        }
    }

    // A run that ends without a stop while it shares (as a kill ends it)
    // leaves a lit spare output with a mode of its own: the next start-up
    // turns it off and removes the mode.
    auto killed = std::make_unique<VirtualDisplay>(createVirtualDisplayPlugin());
    ASSERT_EQ(ask(*killed, QStringLiteral("initialize")).value, true);
    ASSERT_EQ(ask(*killed, QStringLiteral("start"), 1600, 900).value, true);
    ASSERT_TRUE(test::waitFor([&] { return view->monitors().size() == 2; }, 5000));
    ASSERT_EQ(view->programModes(), 1);
    killed.release(); // never cleaned up, like a killed program's
    {
        VirtualDisplay display(createVirtualDisplayPlugin());
        ASSERT_EQ(ask(display, QStringLiteral("initialize")).value, true);
    }
    EXPECT_EQ(view->monitors(), QList<QRect>{QRect(0, 0, 1920, 1080)});
    EXPECT_EQ(view->framebuffer(), QSize(1920, 1080));
    EXPECT_EQ(view->programModes(), 0);
}

// Where the desktop cannot have a virtual monitor the plug-in answers "not
// supported", as the stand-in did, and says why.
TEST(VirtualDisplayNotSupported, OnAScreenThatCannotGrowOrWithoutAnXDisplay)
{
    QString error;
    const std::unique_ptr<XServerProcess> xvfb = XServerProcess::start(XServerProcess::Kind::xvfb, &error);
    ASSERT_TRUE(xvfb) << error.toStdString();
    const struct {
        const char *name;
        QByteArray display;
        const char *logLine;
    } cases[] = {
        {"Xvfb", xvfb->display().toLocal8Bit(), "Virtual display: not supported, the screen cannot grow"},
        {"no X display", QByteArray(), "Virtual display: stand-in (no X display)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("DISPLAY", c.display);
        LogCapture log;
        VirtualDisplay display(createVirtualDisplayPlugin());
        EXPECT_EQ(ask(display, QStringLiteral("initialize")).value, true);
        EXPECT_EQ(ask(display, QStringLiteral("isSupported")).value, false);
        EXPECT_EQ(log.linesStartingWith(c.logLine).size(), 1) << log.messages().join('\n').toStdString();
        // A start anyway is refused; where there is a server, it says why.
        EventLog events(display);
        EXPECT_EQ(ask(display, QStringLiteral("start"), 1920, 1080).value, false);
        if (!c.display.isEmpty()) {
            ASSERT_EQ(events.names(), QStringList{"virtualDisplayError"});
            EXPECT_EQ(events.events[0].value("error").toString(),
                      "the screen cannot grow to 3840x1080 (at most 1920x1080)");
        }
    }
    qunsetenv("DISPLAY");
}

} // namespace
