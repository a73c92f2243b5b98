// The capture's change tracking on a private X server: what it reports, and,
// with the real screen capture and the unchanged-frame filter, that a frame
// which differs from the last one let through is never dropped while a
// drawer paints, moves and warps the pointer at random moments.
#include "media/capture/x11_change_tracker.h"
#include "media/rtc/unchanged_frame_filter.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that clash with the above.
#include "x11_test_window.h"
#include <X11/extensions/XTest.h>

using namespace quorvel;

namespace {

void movePointer(Display *display, int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XSync(display, False);
}

void warpPointer(Display *display, int x, int y)
{
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
}

std::uint64_t hashOf(GstBuffer *buffer)
{
    GstMapInfo map;
    std::uint64_t hash = 1469598103934665603ull;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return 0;
    for (gsize i = 0; i < map.size; ++i)
        hash = (hash ^ map.data[i]) * 1099511628211ull;
    gst_buffer_unmap(buffer, &map);
    return hash;
}

} // namespace

TEST(ChangeTrackerX11, ReportsDrawingInItsAreaAndThePointer)
{
    test::TestWindow window("Still", 0x336699);
    movePointer(window.display, 600, 500);
    auto tracker = X11ChangeTracker::create(0, QRect(0, 0, 400, 300));
    ASSERT_TRUE(tracker);
    EXPECT_TRUE(tracker->mayHaveChanged()); // the first answer
    EXPECT_FALSE(tracker->mayHaveChanged());

    GC gc = XCreateGC(window.display, window.window, 0, nullptr);
    XSetForeground(window.display, gc, 0xffffff);
    XFillRectangle(window.display, window.window, gc, 5, 5, 3, 3);
    XSync(window.display, False);
    EXPECT_TRUE(tracker->mayHaveChanged());
    EXPECT_FALSE(tracker->mayHaveChanged());

    // Drawing outside the area is none of its business.
    const Window far = XCreateSimpleWindow(window.display, DefaultRootWindow(window.display), 1200, 700, 100,
                                           100, 0, 0, 0xff0000);
    XMapWindow(window.display, far);
    XFillRectangle(window.display, far, gc, 0, 0, 50, 50);
    XSync(window.display, False);
    EXPECT_FALSE(tracker->mayHaveChanged());

    movePointer(window.display, 610, 505); // the pointer is drawn into the frame wherever it is
    EXPECT_TRUE(tracker->mayHaveChanged());
    EXPECT_FALSE(tracker->mayHaveChanged());
    warpPointer(window.display, 100, 100);
    EXPECT_TRUE(tracker->mayHaveChanged());
    EXPECT_FALSE(tracker->mayHaveChanged());

    XDestroyWindow(window.display, far);
    XFreeGC(window.display, gc);
    XSync(window.display, False);
}

TEST(ChangeTrackerX11, WindowTrackingSurvivesTheWindowGoingAway)
{
    test::TestWindow window("Going", 0x00ff00);
    auto tracker = X11ChangeTracker::create(window.window, std::nullopt);
    ASSERT_TRUE(tracker);
    EXPECT_TRUE(tracker->mayHaveChanged());
    EXPECT_FALSE(tracker->mayHaveChanged());
    window.destroy();
    // From now on every frame may have changed (the bytes decide).
    EXPECT_TRUE(tracker->mayHaveChanged());
    EXPECT_TRUE(tracker->mayHaveChanged());
}

TEST(ChangeTrackerX11, ChangedFrameIsNeverDroppedFromARealScreen)
{
    gst_init(nullptr, nullptr);
    test::TestWindow window("Drawn", 0x202020);
    movePointer(window.display, 150, 120);
    // A small corner of the screen keeps the hashing cheap: the tracker
    // looks at that corner only, the capture grabs only it.
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(
        "ximagesrc use-damage=false show-pointer=true startx=0 starty=0 endx=319 endy=239"
        " ! video/x-raw,framerate=30/1 ! fakesink name=sink sync=false",
        &error);
    ASSERT_TRUE(pipeline) << (error ? error->message : "");
    auto filter = std::make_shared<UnchangedFrameFilter>();
    auto tracker = X11ChangeTracker::create(0, QRect(0, 0, 320, 240));
    ASSERT_TRUE(tracker);
    filter->setChangeHint(std::move(tracker));

    struct Seen {
        std::uint64_t hash;
        bool dropped;
    };
    struct Probe {
        std::shared_ptr<UnchangedFrameFilter> filter;
        std::mutex lock;
        std::vector<Seen> frames;
    } probe{filter, {}, {}};
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstPad *pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *info, gpointer data) {
            auto *p = static_cast<Probe *>(data);
            GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            // The filter first: its hint must follow the grab at once.
            const bool dropped = p->filter->onBuffer(buffer);
            const std::uint64_t hash = hashOf(buffer);
            std::lock_guard<std::mutex> guard(p->lock);
            p->frames.push_back({hash, dropped});
            return dropped ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        },
        &probe, nullptr);
    gst_object_unref(pad);
    gst_object_unref(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    ASSERT_TRUE(test::waitFor([&] { return filter->framesSeen() >= 3; }, 20000));

    // Paints, pointer moves and warps at random moments, with still
    // stretches between them.
    std::mt19937 random(7);
    GC gc = XCreateGC(window.display, window.window, 0, nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int actions = 0;
    while (std::chrono::steady_clock::now() < until) {
        switch (random() % 5) {
        case 0:
        case 1:
            XSetForeground(window.display, gc, random() & 0xffffff);
            XFillRectangle(window.display, window.window, gc, int(random() % 300), int(random() % 220), 4, 4);
            XSync(window.display, False);
            break;
        case 2:
            movePointer(window.display, int(random() % 320), int(random() % 240));
            break;
        case 3:
            warpPointer(window.display, int(random() % 320), int(random() % 240));
            break;
        default:
            std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 200));
            break;
        }
        ++actions;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    }
    // A still stretch at the end.
    const std::uint64_t seenBefore = filter->framesSeen();
    ASSERT_TRUE(test::waitFor([&] { return filter->framesSeen() >= seenBefore + 10; }, 30000));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    filter->stop();
    gst_object_unref(pipeline);
    XFreeGC(window.display, gc);

    std::lock_guard<std::mutex> guard(probe.lock);
    ASSERT_GT(probe.frames.size(), 20u);
    std::uint64_t lastPassed = 0;
    int drops = 0, passes = 0;
    for (std::size_t i = 0; i < probe.frames.size(); ++i) {
        const Seen &frame = probe.frames[i];
        if (frame.dropped) {
            ASSERT_EQ(frame.hash, lastPassed) << "frame " << i << " changed but was dropped";
            ++drops;
        } else {
            lastPassed = frame.hash;
            ++passes;
        }
    }
    EXPECT_GT(actions, 20);
    EXPECT_GT(drops, 5);  // the still stretches were dropped
    EXPECT_GT(passes, 5); // and the changes came through
    EXPECT_LT(filter->framesRead(), filter->framesSeen()); // some without reading their bytes
}
