// The stale-frame filter's rule, frame by frame: late frames that come back
// to back are dropped, frames on time and a late source that keeps its pace
// pass.
#include "media/rtc/stale_frame_filter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quorvel;

namespace {

// Whole nanoseconds: 1,000,000,000 / 30 = 33,333,333, so a frame lasts just over 33 ms.
constexpr GstClockTime kFrame = GST_SECOND / 30;
// The cases hold only while kLate lies above kStaleFrameAge and kOnTime doesn't.
constexpr GstClockTimeDiff kLate = 300 * GST_MSECOND;
constexpr GstClockTimeDiff kOnTime = 10 * GST_MSECOND;

// The first three fields are the arguments of one drop() call, in order; the last is the answer
// expected from it.
struct Frame {
    GstClockTimeDiff age;
    GstClockTime duration;
    GstClockTime now;
    bool dropped;
};

struct Case {
    const char *name;
    std::vector<Frame> frames;
};

// Well above zero, because GstClockTime is unsigned and one case goes a millisecond back from
// here.
const GstClockTime t0 = 10 * GST_SECOND;

// In the backlog case the frames at 20 and 30 ms come within 33.3 ms of the one passed at 0 and
// are dropped, and the one at 40 ms passes. The count then restarts there: 60 ms is only 20 ms
// later and is dropped, 80 ms is 40 ms later and passes. Counted from the last dropped frame, 40
// ms would be just 10 ms after 30 ms and would be dropped too.
const Case kCases[] = {
    {"the first frame passes however late", {{kLate, kFrame, t0, false}}},
    {"a late frame sooner than a frame after the last one is dropped",
     {{kLate, kFrame, t0, false}, {kLate, kFrame, t0 + GST_MSECOND, true}}},
    {"a late frame a frame's duration after the last one passes",
     {{kLate, kFrame, t0, false}, {kLate, kFrame, t0 + kFrame, false}}},
    {"a late source that keeps its pace passes",
     {{kLate, kFrame, t0, false},
      {kLate, kFrame, t0 + kFrame, false},
      {kLate, kFrame, t0 + 2 * kFrame, false}}},
    {"frames on time pass back to back",
     {{kOnTime, kFrame, t0, false}, {kOnTime, kFrame, t0 + GST_MSECOND, false}}},
    {"a frame just at the age limit is not stale",
     {{kLate, kFrame, t0, false}, {kStaleFrameAge, kFrame, t0 + GST_MSECOND, false}}},
    {"without a duration nothing is dropped",
     {{kLate, GST_CLOCK_TIME_NONE, t0, false},
      {kLate, GST_CLOCK_TIME_NONE, t0 + GST_MSECOND, false}}},
    {"a clock behind the last frame passed drops nothing",
     {{kLate, kFrame, t0, false}, {kLate, kFrame, t0 - GST_MSECOND, false}}},
    // The pace counts from the last frame let through, not the last dropped.
    {"a backlog is thinned out to the source's rate",
     {{kLate, kFrame, t0, false},
      {kLate, kFrame, t0 + 20 * GST_MSECOND, true},
      {kLate, kFrame, t0 + 30 * GST_MSECOND, true},
      {kLate, kFrame, t0 + 40 * GST_MSECOND, false},
      {kLate, kFrame, t0 + 60 * GST_MSECOND, true},
      {kLate, kFrame, t0 + 80 * GST_MSECOND, false}}},
};

} // namespace

TEST(StaleFrameFilter, DropsLateFramesThatComeBackToBack)
{
    for (const Case &c : kCases) {
        // A new filter for each case, since the time of the last frame passed carries over from
        // one call to the next.
        StaleFrameFilter filter;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const Frame &frame = c.frames[i];
            EXPECT_EQ(filter.drop(frame.age, frame.duration, frame.now), frame.dropped)
                << c.name << ", frame " << i;
        }
    }
}
