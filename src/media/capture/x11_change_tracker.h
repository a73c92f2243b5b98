#pragma once
// Whether a captured X11 screen or window may have changed between two
// frames, from the X server's own account of drawing (the DAMAGE extension)
// and of the pointer, which the capture draws into the frame: its position,
// its motion (XInput 2 raw motion, when the server has it) and its shape
// (XFixes cursor notifications). On a still screen this replaces comparing
// every frame's bytes with the last one sent by three small round trips to
// the X server.
//
// Why an answer of "unchanged" is certain: the tracker is asked on the
// capture's streaming thread after the grab's reply arrived, so the X server
// handled the grab before the tracker's requests. Each call takes (and
// clears) everything drawn since the previous call and reads the events
// queued before its last reply. Drawing between the previous call and the
// grab is therefore in this call's answer; drawing between the grab and this
// call is in this answer too (it shows only in the next frame, which the
// unchanged-frame filter accounts for by keeping one answer of "changed" for
// the next frame as well).
//
// The tracker uses its own X connection, from one thread at a time.

#include "media/capture/capture_source.h"

#include <QRect>

#include <memory>
#include <optional>

namespace quorvel {

class X11ChangeTracker final : public CaptureChangeHint
{
public:
    // Tracks `drawable` (a window id; 0 = the root window), or only `area`
    // of it (root coordinates) when given. Null when the display cannot be
    // opened or lacks DAMAGE or XFIXES.
    static std::unique_ptr<X11ChangeTracker> create(unsigned long drawable, std::optional<QRect> area);
    ~X11ChangeTracker() override;
    X11ChangeTracker(const X11ChangeTracker &) = delete;
    X11ChangeTracker &operator=(const X11ChangeTracker &) = delete;

    bool mayHaveChanged() override;

    // Whether pointer motion comes as XInput 2 raw events (else only the
    // position at each call is compared).
    bool watchesRawMotion() const { return m_xiOpcode != 0; }

private:
    struct State;
    explicit X11ChangeTracker(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
    int m_xiOpcode = 0;
};

} // namespace quorvel
