#include "media/rtc/unchanged_frame_filter.h"

#include <gst/video/video.h>

#include <utility>

namespace quorvel {

namespace {

using FilterRef = std::shared_ptr<UnchangedFrameFilter>;

void freeFilterRef(gpointer data)
{
    delete static_cast<FilterRef *>(data);
}

GstPadProbeReturn onFrame(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer)
        return GST_PAD_PROBE_OK;
    return (*static_cast<FilterRef *>(data))->onBuffer(buffer) ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

GstPadProbeReturn onUpstreamEvent(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event && gst_video_event_is_force_key_unit(event))
        (*static_cast<FilterRef *>(data))->passNext();
    return GST_PAD_PROBE_OK;
}

} // namespace

UnchangedFrameFilter::~UnchangedFrameFilter() = default;

void UnchangedFrameFilter::installOn(GstPad *pad, const std::shared_ptr<UnchangedFrameFilter> &filter)
{
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onFrame, new FilterRef(filter), freeFilterRef);
}

void UnchangedFrameFilter::watchKeyFrameRequests(GstPad *encoderSource,
                                                 const std::shared_ptr<UnchangedFrameFilter> &filter)
{
    gst_pad_add_probe(encoderSource, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, onUpstreamEvent, new FilterRef(filter),
                      freeFilterRef);
}

bool UnchangedFrameFilter::drop(bool sameAsLast, GstClockTime time)
{
    ++m_seen;
    const bool forced = m_passNext.exchange(false);
    // A time going backwards (a new segment) starts the pace afresh.
    const bool due = !m_lastPassedTime || !GST_CLOCK_TIME_IS_VALID(time) || time < *m_lastPassedTime
        || time - *m_lastPassedTime >= kUnchangedFrameInterval;
    if (sameAsLast && !forced && !due)
        return true;
    m_lastPassedTime = time;
    ++m_passed;
    return false;
}

void UnchangedFrameFilter::setChangeHint(std::unique_ptr<CaptureChangeHint> hint)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_stopped)
        m_hint = std::move(hint);
}

void UnchangedFrameFilter::stop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopped = true;
    m_last.reset();
    m_hint.reset();
}

bool UnchangedFrameFilter::onBuffer(GstBuffer *buffer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_stopped)
        return false;
    // Every frame seen equals the last one let through or is let through, so
    // a frame equals the last one let through when nothing changed since the
    // frame before it was grabbed: not in this answer of the hint, not in
    // the previous one (which ran after that frame's grab).
    bool vouched = false;
    if (m_hint) {
        const bool changed = m_hint->mayHaveChanged();
        vouched = !changed && !m_hintChangedLast;
        m_hintChangedLast = changed;
    }
    // A frame the hint vouches for keeps the last fingerprint; any other is
    // read. The first frame is read too, to have a fingerprint to keep.
    std::optional<FrameFingerprint> fingerprint;
    bool same = false;
    if (m_last && vouched && m_last->size == gst_buffer_get_size(buffer)) {
        same = true;
    } else {
        ++m_read;
        fingerprint = fingerprintOf(buffer);
        same = m_last && fingerprint && *fingerprint == *m_last;
    }
    if (drop(same, GST_BUFFER_PTS(buffer)))
        return true;
    if (!same)
        m_last = fingerprint; // none when unreadable: the next frame passes
    return false;
}

std::optional<FrameFingerprint> fingerprintOf(GstBuffer *buffer)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return std::nullopt;
    FrameFingerprint fingerprint{map.size, XXH3_128bits(map.data, map.size)};
    gst_buffer_unmap(buffer, &map);
    return fingerprint;
}

} // namespace quorvel
