/*
 * Finds the program's virtual monitor by comparing the name atoms of the RandR monitors, and
 * returns its index and rectangle.
 */
#include "media/capture/x11_virtual_monitor.h"

#include "media/capture/xlib_errors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace quorvel::x11 {

std::optional<NamedMonitor> virtualMonitor(Display *display)
{
    int eventBase = 0, errorBase = 0;
    if (!display || !XRRQueryExtension(display, &eventBase, &errorBase))
        return std::nullopt;
    // True only looks the atom up without creating it, so a missing name ends the search early.
    const Atom name = XInternAtom(display, kVirtualMonitorName, True);
    if (name == None) // never made on this server
        return std::nullopt;
    XErrorTrap trap;
    int count = 0;
    // Asks for active monitors only, as monitors() does, so the index fits that list.
    XRRMonitorInfo *info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    std::optional<NamedMonitor> found;
    for (int i = 0; info && i < count && !found; ++i) {
        if (info[i].name == name)
            found = NamedMonitor{i, QRect(info[i].x, info[i].y, info[i].width, info[i].height)};
    }
    if (info)
        XRRFreeMonitors(info);
    return found;
}

} // namespace quorvel::x11
