#pragma once
// The virtual monitor the program adds for "Screen extension" (a RandR
// monitor over a grown framebuffer, media/plugins/virtual_display_linux.cpp)
// is known by its name: the capture, the touch injection and the display-mode
// switch find it by that name, and a start-up finds one a killed run left.

#include <QRect>

#include <optional>

typedef struct _XDisplay Display;

namespace quorvel::x11 {

inline constexpr char kVirtualMonitorName[] = "QUORVEL-EXTENDED";

struct NamedMonitor {
    int index = 0; // in the order of monitors()
    QRect area;
};

// The program's virtual monitor on that display; none when it is not there.
std::optional<NamedMonitor> virtualMonitor(Display *display);

} // namespace quorvel::x11
