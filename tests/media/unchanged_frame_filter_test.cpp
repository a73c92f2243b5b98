// The unchanged-frame filter: its rule frame by frame, then in a running
// pipeline, where a still picture comes through at one frame a second of
// stream time and moving content comes through whole. Counted on stream
// time, so the machine's speed does not matter.
#include "media/rtc/unchanged_frame_filter.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace quorvel;

namespace {

constexpr GstClockTime kFrame = GST_SECOND / 30;

struct Frame {
    bool same;
    GstClockTime time;
    bool passNextBefore; // a quality change or a key-frame request just before
    bool dropped;
};

struct Case {
    const char *name;
    std::vector<Frame> frames;
};

const Case kCases[] = {
    {"the first frame passes", {{false, 0, false, false}}},
    {"the first frame passes even when it looks like nothing before it", {{true, 0, false, false}}},
    {"a frame equal to the last one passed is dropped", {{false, 0, false, false}, {true, kFrame, false, true}}},
    {"changed frames all pass",
     {{false, 0, false, false}, {false, kFrame, false, false}, {false, 2 * kFrame, false, false}}},
    {"an unchanged frame passes once a second after the last one passed",
     {{false, 0, false, false},
      {true, kFrame, false, true},
      {true, GST_SECOND - 1, false, true},
      {true, GST_SECOND, false, false},
      {true, GST_SECOND + kFrame, false, true},
      {true, 2 * GST_SECOND, false, false}}},
    {"a change passes at once and restarts the second",
     {{false, 0, false, false},
      {false, 10 * kFrame, false, false},
      {true, GST_SECOND, false, true},
      {true, 10 * kFrame + GST_SECOND, false, false}}},
    {"after a quality change or a key-frame request the next frame passes, only that one",
     {{false, 0, false, false}, {true, kFrame, true, false}, {true, 2 * kFrame, false, true}}},
    {"a time going backwards (a new segment) lets the frame through",
     {{false, 5 * GST_SECOND, false, false}, {true, kFrame, false, false}, {true, 2 * kFrame, false, true}}},
    {"a frame without a time passes", {{false, 0, false, false}, {true, GST_CLOCK_TIME_NONE, false, false}}},
};

void ensureGstreamer()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

// Runs a non-live test pattern of `frames` frames at 30 fps through the
// filter; returns the frames that reached the sink.
int framesThrough(const std::shared_ptr<UnchangedFrameFilter> &filter, const std::string &pattern, int frames)
{
    const std::string description = "videotestsrc name=src num-buffers=" + std::to_string(frames) + " pattern="
        + pattern + " ! video/x-raw,format=BGRx,width=320,height=240,framerate=30/1"
        + " ! fakesink name=sink sync=false signal-handoffs=true";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.c_str(), &error);
    EXPECT_TRUE(pipeline) << (error ? error->message : "");
    g_clear_error(&error);
    if (!pipeline)
        return -1;
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstPad *pad = gst_element_get_static_pad(sink, "sink");
    UnchangedFrameFilter::installOn(pad, filter);
    gst_object_unref(pad);
    int received = 0;
    g_signal_connect(sink, "handoff",
                     G_CALLBACK(+[](GstElement *, GstBuffer *, GstPad *, gpointer data) { ++*static_cast<int *>(data); }),
                     &received);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message =
        gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    EXPECT_TRUE(message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS);
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    EXPECT_EQ(filter->framesSeen(), std::uint64_t(frames));
    return received;
}

// A change hint that answers from a list.
class ScriptedHint final : public CaptureChangeHint
{
public:
    explicit ScriptedHint(std::deque<bool> *answers) : m_answers(answers) {}
    bool mayHaveChanged() override
    {
        const bool answer = m_answers->empty() || m_answers->front();
        if (!m_answers->empty())
            m_answers->pop_front();
        return answer;
    }

private:
    std::deque<bool> *m_answers;
};

// A frame of 64 bytes of one value, at the n-th frame's time.
GstBuffer *frameOf(int value, int n, gsize size = 64)
{
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
    gst_buffer_memset(buffer, 0, guint8(value), size);
    GST_BUFFER_PTS(buffer) = GstClockTime(n) * kFrame;
    return buffer;
}

struct HintedFrame {
    bool hintChanged; // the hint's answer for this frame
    int content;      // the frame's bytes (all of one value)
    bool dropped;
    bool read;        // its bytes were read (hashed)
};

struct HintedCase {
    const char *name;
    std::vector<HintedFrame> frames;
};

const HintedCase kHintedCases[] = {
    {"frames the hint vouches for are dropped without reading them",
     {{true, 1, false, true}, {true, 1, true, true}, {false, 1, true, true}, {false, 1, true, false},
      {false, 1, true, false}}},
    {"a change the hint saw passes",
     {{true, 1, false, true}, {false, 1, true, true}, {false, 1, true, false}, {true, 2, false, true}}},
    {"a change drawn after the grab it was reported with passes with the next frame",
     {{true, 1, false, true}, {false, 1, true, true}, {false, 1, true, false},
      {true, 1, true, true},  // reported now, not in this frame yet
      {false, 2, false, true}, // shows now: compared, passes
      {false, 2, true, false}}},
    {"a redraw of the same pixels is dropped after a comparison",
     {{true, 1, false, true}, {true, 1, true, true}, {true, 1, true, true}, {false, 1, true, true},
      {false, 1, true, false}}},
};

} // namespace

TEST(UnchangedFrameFilter, ChangeHintSparesTheComparisonNeverAChange)
{
    ensureGstreamer();
    for (const HintedCase &c : kHintedCases) {
        std::deque<bool> answers;
        for (const HintedFrame &frame : c.frames)
            answers.push_back(frame.hintChanged);
        UnchangedFrameFilter filter;
        filter.setChangeHint(std::make_unique<ScriptedHint>(&answers));
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const std::uint64_t readBefore = filter.framesRead();
            GstBuffer *buffer = frameOf(c.frames[i].content, int(i));
            EXPECT_EQ(filter.onBuffer(buffer), c.frames[i].dropped) << c.name << ", frame " << i;
            EXPECT_EQ(filter.framesRead() > readBefore, c.frames[i].read) << c.name << ", frame " << i;
            gst_buffer_unref(buffer);
        }
        filter.stop();
    }

    // A frame of another size is compared whatever the hint says.
    std::deque<bool> answers{true, false, false, false};
    UnchangedFrameFilter filter;
    filter.setChangeHint(std::make_unique<ScriptedHint>(&answers));
    GstBuffer *first = frameOf(1, 0), *same = frameOf(1, 1), *larger = frameOf(1, 2, 128);
    EXPECT_FALSE(filter.onBuffer(first));
    EXPECT_TRUE(filter.onBuffer(same));
    EXPECT_FALSE(filter.onBuffer(larger));
    filter.stop();
    for (GstBuffer *buffer : {first, same, larger})
        gst_buffer_unref(buffer);
}

// The screen changes at random moments: before a grab, between a grab and the
// hint's answer for it, or not at all. The hint answers exactly what changed
// since its last answer. A frame that differs from the last frame let
// through is never dropped.
TEST(UnchangedFrameFilter, ChangedFrameAlwaysPassesWithAnExactHint)
{
    ensureGstreamer();
    struct ExactHint final : CaptureChangeHint {
        bool *changedSinceAnswer;
        bool mayHaveChanged() override { return std::exchange(*changedSinceAnswer, false); }
    };
    std::mt19937 random(19);
    bool changedSinceAnswer = true;
    auto hint = std::make_unique<ExactHint>();
    hint->changedSinceAnswer = &changedSinceAnswer;
    UnchangedFrameFilter filter;
    filter.setChangeHint(std::move(hint));
    int screen = 0, lastPassed = -1, drops = 0, changedFrames = 0;
    for (int n = 0; n < 20000; ++n) {
        const int when = int(random() % 6); // 0: before the grab, 1: after it, else no change
        if (when == 0) {
            screen = (screen + 1) % 251;
            changedSinceAnswer = true;
        }
        GstBuffer *buffer = frameOf(screen, n);
        if (when == 1) {
            screen = (screen + 1) % 251;
            changedSinceAnswer = true;
        }
        guint8 value = 0;
        gst_buffer_extract(buffer, 0, &value, 1);
        const bool changed = int(value) != lastPassed;
        changedFrames += changed ? 1 : 0;
        if (filter.onBuffer(buffer)) {
            ASSERT_FALSE(changed) << "frame " << n << " differs from the last one let through but was dropped";
            ++drops;
        } else {
            lastPassed = value;
        }
        gst_buffer_unref(buffer);
    }
    filter.stop();
    EXPECT_GT(drops, 5000);        // the still stretches were dropped
    EXPECT_GT(changedFrames, 3000); // and there were plenty of changes
    EXPECT_LT(filter.framesRead(), filter.framesSeen() * 3 / 4); // most drops without reading
}

TEST(UnchangedFrameFilter, DropsUnchangedFramesButOneASecond)
{
    for (const Case &c : kCases) {
        UnchangedFrameFilter filter;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const Frame &frame = c.frames[i];
            if (frame.passNextBefore)
                filter.passNext();
            EXPECT_EQ(filter.drop(frame.same, frame.time), frame.dropped) << c.name << ", frame " << i;
        }
    }
}

TEST(UnchangedFrameFilter, StillPictureComesThroughOnceASecondMovingContentWhole)
{
    ensureGstreamer();
    struct Scene {
        const char *pattern;
        int frames;
        int expected; // frames that reach the encoder's side
    };
    // 150 frames are five seconds of stream time at 30 fps.
    const Scene scenes[] = {
        {"colors", 150, 5},       // a still picture: frames at 0, 1, 2, 3 and 4 s
        {"black", 150, 5},
        {"snow", 150, 150},       // every frame differs
        {"smpte", 150, 150},      // still bars beside a patch of noise: a change is a change
        {"ball motion=sweep", 150, 150},
    };
    for (const Scene &scene : scenes) {
        auto filter = std::make_shared<UnchangedFrameFilter>();
        EXPECT_EQ(framesThrough(filter, scene.pattern, scene.frames), scene.expected) << scene.pattern;
        EXPECT_EQ(filter->framesPassed(), std::uint64_t(scene.expected)) << scene.pattern;
    }
}

// Only a fingerprint of the last frame let through is kept: the capture's
// image goes back to it at once, even on a still screen.
TEST(UnchangedFrameFilter, HoldsNoFrame)
{
    ensureGstreamer();
    GstBuffer *frame = frameOf(1, 0);
    GstBuffer *copy = gst_buffer_copy_deep(frame);
    GST_BUFFER_PTS(copy) = kFrame;
    UnchangedFrameFilter filter;
    EXPECT_FALSE(filter.onBuffer(frame));
    EXPECT_EQ(GST_MINI_OBJECT_REFCOUNT_VALUE(frame), 1); // not held
    EXPECT_TRUE(filter.onBuffer(copy));                  // same bytes
    filter.stop();
    EXPECT_FALSE(filter.onBuffer(copy)); // everything passes now
    gst_buffer_unref(frame);
    gst_buffer_unref(copy);
}

TEST(UnchangedFrameFilter, FingerprintTellsFramesApart)
{
    ensureGstreamer();
    const gsize size = 1920 * 1080 * 4;
    GstBuffer *a = gst_buffer_new_allocate(nullptr, size, nullptr);
    gst_buffer_memset(a, 0, 7, size);
    const auto fingerprint = [](GstBuffer *buffer) { return *fingerprintOf(buffer); };
    const FrameFingerprint original = fingerprint(a);
    GstBuffer *copy = gst_buffer_copy_deep(a);
    EXPECT_EQ(fingerprint(copy), original);
    // One byte changed anywhere (first, middle, last), or one byte fewer.
    for (const gsize offset : {gsize(0), size / 2 + 3, size - 1}) {
        GstBuffer *changed = gst_buffer_copy_deep(a);
        gst_buffer_memset(changed, offset, 8, 1);
        EXPECT_FALSE(fingerprint(changed) == original) << "byte " << offset;
        gst_buffer_unref(changed);
    }
    GstBuffer *shorter = gst_buffer_copy_region(a, GST_BUFFER_COPY_MEMORY, 0, size - 1);
    EXPECT_FALSE(fingerprint(shorter) == original);
    // Two pixels swapped: same bytes, other places.
    GstBuffer *swapped = gst_buffer_copy_deep(a);
    gst_buffer_memset(swapped, 0, 1, 4);
    GstBuffer *swappedBack = gst_buffer_copy_deep(a);
    gst_buffer_memset(swappedBack, 4, 1, 4);
    EXPECT_FALSE(fingerprint(swapped) == fingerprint(swappedBack));
    for (GstBuffer *buffer : {a, copy, shorter, swapped, swappedBack})
        gst_buffer_unref(buffer);
}
