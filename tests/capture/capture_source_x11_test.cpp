// Screen and window capture on a private X server.

#include "capture_pipeline.h"
#include "media/capture/x11_capture_source.h"
#include "test_support.h"

#include <gtest/gtest.h>

// Last: Xlib defines macros (None, Bool, Status) that clash with the above.
#include "x11_test_window.h"

using namespace quorvel;

namespace {

// The name is arbitrary: the tests tell windows apart by id.
DesktopSource windowSource(const test::TestWindow &window)
{
    return {window.id(), QStringLiteral("test"), SourceKind::Window, {}};
}

// A failure is recorded with the source's own message. The element returned is meant for a
// CapturePipeline, whose bin takes it over.
GstElement *videoOf(CaptureSource &source)
{
    QString error;
    GstElement *element = source.createVideoSource(&error);
    EXPECT_TRUE(element) << error.toStdString();
    return element;
}

TEST(CaptureSourceX11, ScreenCaptureShowsWhatTheScreenShows)
{
    test::TestWindow window("Red", 0xff0000);
    auto source = createDesktopCaptureSource({QStringLiteral("0"), {}, SourceKind::Screen, {}},
                                             std::nullopt);
    EXPECT_EQ(source->nativeSize(), QSize(1920, 1080));
    EXPECT_FALSE(source->hasAudio());
    test::CapturePipeline pipeline(videoOf(*source), test::CapturePipeline::Media::Video);
    // Waits for a few frames, not just one, before looking at the picture.
    ASSERT_TRUE(test::waitFor([&] { return pipeline.buffers() >= 3; }, 10000));
    const QImage frame = pipeline.lastFrame();
    EXPECT_EQ(frame.size(), QSize(1920, 1080));
    EXPECT_EQ(frame.pixel(100, 100), qRgb(255, 0, 0)); // inside the window at (10, 10)
}

// An unknown screen still gives a source object; the refusal comes when the video element is asked
// for, as a null result with a message.
TEST(CaptureSourceX11, UnknownScreenIsRefused)
{
    auto source = createDesktopCaptureSource({QStringLiteral("7"), {}, SourceKind::Screen, {}},
                                             std::nullopt);
    QString error;
    EXPECT_EQ(source->createVideoSource(&error), nullptr);
    EXPECT_EQ(error, QStringLiteral("no screen 7"));
}

TEST(CaptureSourceX11, WindowCaptureShowsTheWindowAndPausesWhileMinimised)
{
    test::TestWindow window("Green", 0x00ff00);
    // A sound device is passed on purpose, to show that a window source disregards it.
    auto source = createDesktopCaptureSource(windowSource(window), QStringLiteral("ignored.monitor"));
    EXPECT_FALSE(source->hasAudio()); // a window never carries sound
    EXPECT_EQ(source->nativeSize(), QSize(320, 240));
    int errors = 0;
    // Set before the element is created and played, so an early error would be counted too.
    source->setErrorHandler([&](const QString &) { ++errors; });
    test::CapturePipeline pipeline(videoOf(*source), test::CapturePipeline::Media::Video);
    ASSERT_TRUE(test::waitFor([&] { return pipeline.buffers() >= 3; }, 10000));
    const QImage frame = pipeline.lastFrame();
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(frame.pixel(160, 120), qRgb(0, 255, 0));

    // The cast gives access to isPaused(). It is unchecked, so it relies on the factory having
    // made an X11CaptureSource.
    auto &x11Source = static_cast<X11CaptureSource &>(*source);
    // The test does a window manager's part here: it takes the window off the screen and marks it
    // iconic.
    window.unmap();
    window.setWmState(IconicState);
    ASSERT_TRUE(test::waitFor([&] { return x11Source.isPaused(); }));
    // Lets frames already on their way arrive before the count is noted. At 30 frames a second the
    // next 300 ms would bring about nine more if the capture were not held.
    QTest::qWait(100);
    const int held = pipeline.buffers();
    QTest::qWait(300);
    EXPECT_EQ(pipeline.buffers(), held);

    // The reverse of minimising. More than three new frames must then follow, which shows that the
    // capture really runs again and did not just deliver one leftover.
    window.setWmState(NormalState);
    window.map();
    ASSERT_TRUE(test::waitFor([&] { return !x11Source.isPaused(); }));
    EXPECT_TRUE(test::waitFor([&] { return pipeline.buffers() > held + 3; }));
    // Being minimised is a pause, not a failure.
    EXPECT_EQ(errors, 0);
}

TEST(CaptureSourceX11, ClosingTheCapturedWindowIsReportedAndTheProcessLives)
{
    test::TestWindow window("Closing", 0x0000ff);
    auto source = createDesktopCaptureSource(windowSource(window), std::nullopt);
    QStringList errors;
    source->setErrorHandler([&](const QString &message) { errors << message; });
    test::CapturePipeline pipeline(videoOf(*source), test::CapturePipeline::Media::Video);
    ASSERT_TRUE(test::waitFor([&] { return pipeline.buffers() >= 3; }, 10000));

    window.destroy();
    ASSERT_TRUE(test::waitFor([&] { return !errors.isEmpty(); }));
    // The source keeps trying to grab the vanished window for a while.
    QTest::qWait(500);
    // Comparing the whole list checks the wording and also that the loss was reported once,
    // however many grabs failed meanwhile.
    EXPECT_EQ(errors, QStringList{QStringLiteral("The captured window was destroyed")});
}

} // namespace
