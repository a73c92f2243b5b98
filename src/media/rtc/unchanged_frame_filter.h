#pragma once
// A still screen (a slide, a document) captured 30 times a second would be
// converted and encoded 30 times a second for nothing. A captured frame whose
// bytes equal the last frame let through is dropped before the colour
// conversion, except that:
//   - one frame a second still passes, so the stream never stalls and the
//     encoder's rate control and the receiver's liveness keep their pace;
//   - the first frame after a quality change passes (the encoder needs one to
//     send the new size);
//   - the first frame after a key-frame request passes, so a request (the
//     receiver's, or the session's own when the transport connects) is
//     answered at once instead of at the next frame a second later.
// Only a fingerprint of the frame let through is kept (its size and a 128-bit
// hash of its bytes), not the frame: holding a screen image would keep one
// more of the capture's shared-memory images (8 MB at 1080p) for as long as
// the screen stays still. With a change hint from the capture (the X
// server's account of drawing and of the pointer), a frame the hint vouches
// for is taken as unchanged without reading its bytes, which is what a still
// screen costs least with; the bytes are hashed only when the hint says
// something may have changed. The hint must be released before the source
// stops (stop()).

#include "media/capture/capture_source.h"

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <xxhash.h>

namespace quorvel {

inline constexpr GstClockTime kUnchangedFrameInterval = GST_SECOND;

// What a frame's bytes are known by: their number and their hash. Two
// frames with equal fingerprints are taken to be the same picture.
struct FrameFingerprint {
    gsize size = 0;
    XXH128_hash_t hash{};
    bool operator==(const FrameFingerprint &other) const
    {
        return size == other.size && XXH128_isEqual(hash, other.hash);
    }
};

// The fingerprint of a buffer's bytes; none when they cannot be read.
std::optional<FrameFingerprint> fingerprintOf(GstBuffer *buffer);

class UnchangedFrameFilter
{
public:
    UnchangedFrameFilter() = default;
    ~UnchangedFrameFilter();
    UnchangedFrameFilter(const UnchangedFrameFilter &) = delete;
    UnchangedFrameFilter &operator=(const UnchangedFrameFilter &) = delete;

    // Installs the filter as a buffer probe on the pad the captured frames
    // enter by; the probe holds a reference to the filter.
    static void installOn(GstPad *pad, const std::shared_ptr<UnchangedFrameFilter> &filter);
    // Installs, on the encoder's source pad, a watch that lets the next frame
    // through whenever a key frame is asked for there.
    static void watchKeyFrameRequests(GstPad *encoderSource, const std::shared_ptr<UnchangedFrameFilter> &filter);

    // The next frame passes whatever it holds. Safe from any thread.
    void passNext() { m_passNext.store(true); }
    // From now on every frame passes; the change hint is released. Safe
    // from any thread; call before the source stops.
    void stop();

    // The rule: whether a frame at this stream time, equal (or not) to the
    // last frame let through, is dropped. Called on the streaming thread.
    bool drop(bool sameAsLast, GstClockTime time);

    // Frames seen, let through and read (hashed) so far. Safe from any
    // thread.
    std::uint64_t framesSeen() const { return m_seen.load(); }
    std::uint64_t framesPassed() const { return m_passed.load(); }
    std::uint64_t framesRead() const { return m_read.load(); }

    // Installs the capture's change hint (called once per frame from then
    // on, on the streaming thread); before the frames flow.
    void setChangeHint(std::unique_ptr<CaptureChangeHint> hint);

    // Compares a frame with the last one let through and keeps its
    // fingerprint when it passes; true when it is dropped. Called on the
    // streaming thread.
    bool onBuffer(GstBuffer *buffer);

private:
    std::atomic<bool> m_passNext{true};
    std::atomic<std::uint64_t> m_seen{0}, m_passed{0}, m_read{0};
    std::optional<GstClockTime> m_lastPassedTime;
    std::mutex m_lock; // guards the four below
    std::optional<FrameFingerprint> m_last;
    bool m_stopped = false;
    std::unique_ptr<CaptureChangeHint> m_hint;
    // The hint's last answer covered the time after its frame was grabbed
    // too: a change it saw may show only in the next frame.
    bool m_hintChangedLast = false;
};


} // namespace quorvel
