// A captured window that is minimised, closed or destroyed never ends the
// process, and its loss is reported.

#include "log_capture.h"
#include "media/capture/window_watcher.h"
#include "media/capture/xlib_errors.h"
#include "test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// Last: Xlib defines macros (None, Bool, Status) that clash with the above.
#include "x11_test_window.h"

using namespace quorvel;

namespace {

TEST(WindowLossX11, DestroyedWindowIsReportedOnce)
{
    test::TestWindow window("Watched");
    WindowWatcher watcher(window.window);
    QSignalSpy lost(&watcher, &WindowWatcher::windowLost);
    QTest::qWait(50);
    EXPECT_EQ(lost.count(), 0);

    window.destroy();
    ASSERT_TRUE(test::waitFor([&] { return lost.count() == 1; }));
    EXPECT_EQ(lost.at(0).at(0).value<WindowWatcher::LossReason>(),
              WindowWatcher::LossReason::Destroyed);
    QTest::qWait(200);
    EXPECT_EQ(lost.count(), 1);
}

TEST(WindowLossX11, UnmappedWithoutMinimisingCountsAsClosed)
{
    test::TestWindow window("Closing");
    WindowWatcher watcher(window.window);
    QSignalSpy lost(&watcher, &WindowWatcher::windowLost);
    window.unmap();
    ASSERT_TRUE(test::waitFor([&] { return lost.count() == 1; }));
    EXPECT_EQ(lost.at(0).at(0).value<WindowWatcher::LossReason>(),
              WindowWatcher::LossReason::Closed);
}

TEST(WindowLossX11, MinimisedPausesAndShownAgainResumes)
{
    test::TestWindow window("Minimising");
    WindowWatcher watcher(window.window);
    QSignalSpy minimised(&watcher, &WindowWatcher::minimisedChanged);
    QSignalSpy lost(&watcher, &WindowWatcher::windowLost);

    // A window manager unmaps first and marks the window iconic a moment later.
    window.unmap();
    QTest::qWait(30);
    window.setWmState(IconicState);
    ASSERT_TRUE(test::waitFor([&] { return minimised.count() == 1; }));
    EXPECT_TRUE(minimised.at(0).at(0).toBool());
    EXPECT_TRUE(watcher.isMinimised());

    window.setWmState(NormalState);
    window.map();
    ASSERT_TRUE(test::waitFor([&] { return minimised.count() == 2; }));
    EXPECT_FALSE(minimised.at(1).at(0).toBool());
    QTest::qWait(300);
    EXPECT_EQ(lost.count(), 0);
}

TEST(WindowLossX11, AlreadyGoneWindowIsReportedLost)
{
    Window gone = 0;
    {
        test::TestWindow window("Short-lived");
        gone = window.window;
    }
    WindowWatcher watcher(gone);
    QSignalSpy lost(&watcher, &WindowWatcher::windowLost);
    ASSERT_TRUE(test::waitFor([&] { return lost.count() == 1; }));
}

TEST(WindowLossX11, XErrorsAreLoggedInsteadOfEndingTheProcess)
{
    installXlibErrorHandler();
    test::LogCapture log;
    Window gone = 0;
    {
        test::TestWindow window("Vanishing");
        gone = window.window;
    }
    // Xlib's own handler would exit here.
    Display *display = XOpenDisplay(nullptr);
    XImage *image = XGetImage(display, gone, 0, 0, 10, 10, AllPlanes, ZPixmap);
    EXPECT_EQ(image, nullptr);
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_EQ(log.count(LogLevel::Warning, QStringLiteral("X error")), 1);

    // Expected errors are counted by a trap and kept out of the warnings.
    display = XOpenDisplay(nullptr);
    {
        XErrorTrap trap;
        XMapWindow(display, gone);
        XSync(display, False);
        EXPECT_EQ(trap.errorCount(), 1);
    }
    XCloseDisplay(display);
    EXPECT_EQ(log.count(LogLevel::Warning, QStringLiteral("X error")), 1);
}

} // namespace
