/*
 * Decides, buffer by buffer, whether a late frame goes on. onFrame turns the buffer's timestamp
 * into running time, measures how far that lies behind the element's clock, and hands the age to
 * drop, which weighs it against lastPassed. A buffer that cannot be timed passes and leaves
 * lastPassed as it was.
 */
#include "media/rtc/stale_frame_filter.h"

namespace quorvel {

void StaleFrameFilter::free(gpointer data)
{
    delete static_cast<StaleFrameFilter *>(data);
}

bool StaleFrameFilter::drop(GstClockTimeDiff age, GstClockTime duration, GstClockTime now)
{
    // With 33 ms frames, one 150 ms late and 5 ms after the last pass is dropped, one 40 ms after
    // it passes. A drop leaves lastPassed alone, so a long backlog cannot put off the next pass.
    if (age > kStaleFrameAge && GST_CLOCK_TIME_IS_VALID(duration) && lastPassed && now >= *lastPassed
        && now - *lastPassed < duration)
        return true;
    lastPassed = now;
    return false;
}

GstPadProbeReturn StaleFrameFilter::onFrame(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_PAD_PROBE_OK;
    GstElement *element = gst_pad_get_parent_element(pad);
    if (!element)
        return GST_PAD_PROBE_OK;
    GstClock *clock = gst_element_get_clock(element);
    const GstClockTime base = gst_element_get_base_time(element);
    gst_object_unref(element);
    if (!clock)
        return GST_PAD_PROBE_OK;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    GstEvent *event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!event)
        return GST_PAD_PROBE_OK;
    // Points into the event, which is therefore released only after the conversion.
    const GstSegment *segment = nullptr;
    gst_event_parse_segment(event, &segment);
    guint64 runningTime = 0;
    const int sign =
        gst_segment_to_running_time_full(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer), &runningTime);
    gst_event_unref(event);
    if (sign <= 0 || now < base)
        return GST_PAD_PROBE_OK;
    // Signed, as an early frame has a negative age.
    const GstClockTimeDiff age =
        GstClockTimeDiff(now - base) - (GstClockTimeDiff(runningTime) + gst_pad_get_offset(pad));
    return static_cast<StaleFrameFilter *>(data)->drop(age, GST_BUFFER_DURATION(buffer), now) ? GST_PAD_PROBE_DROP
                                                                                            : GST_PAD_PROBE_OK;
}

} // namespace quorvel
