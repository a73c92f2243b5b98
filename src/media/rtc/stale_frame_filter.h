#pragma once
// A live source that fell behind (a stalled thread, a slow start) may push
// the frames it owes back to back once it runs again; on a fast downstream
// the leaky queues let them all through and the encoder sends the backlog as
// a burst. A frame more than kStaleFrameAge behind the clock that comes
// sooner than one frame's duration after the last frame let through is
// dropped: a source that catches up is thinned out to its own rate, while
// frames on time, and a source that is always late but keeps its pace, pass.

#include <gst/gst.h>

#include <optional>

namespace quorvel {

inline constexpr GstClockTimeDiff kStaleFrameAge = 100 * GST_MSECOND;

// Installed as a buffer probe on the pad the source's frames enter by:
// gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, StaleFrameFilter::onFrame,
//                   new StaleFrameFilter, StaleFrameFilter::free).
struct StaleFrameFilter {
    std::optional<GstClockTime> lastPassed;

    static void free(gpointer data);

    // Returns whether a frame of this age and duration, seen at this clock
    // time, is dropped.
    bool drop(GstClockTimeDiff age, GstClockTime duration, GstClockTime now);

    static GstPadProbeReturn onFrame(GstPad *pad, GstPadProbeInfo *info, gpointer data);
};

} // namespace quorvel
