#pragma once
// Small Xlib helpers shared by the source list and the window watcher. Every
// call traps the X errors a vanished window raises.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

typedef struct _XDisplay Display;

namespace quorvel::x11 {

using WindowId = unsigned long;

// _NET_WM_NAME (UTF-8) when set, else WM_NAME; "" when neither is.
QString windowTitle(Display *display, WindowId window);

enum class WindowState {
    Normal,    // mapped and not hidden
    Minimised, // WM_STATE iconic or _NET_WM_STATE hidden
    Withdrawn, // unmapped without being minimised: closed
    Gone,      // destroyed
};
WindowState windowState(Display *display, WindowId window);

// _NET_WM_PID: the process that says it owns the window; none when unset.
std::optional<long> windowProcessId(Display *display, WindowId window);

// The windows the window manager lists in _NET_CLIENT_LIST; none when the
// property is missing (no window manager).
std::optional<QList<WindowId>> managedWindows(Display *display);

// Viewable, named, ordinary (not override-redirect, not input-only) children
// of the root window: the windows of a desktop without a window manager.
QList<WindowId> topLevelWindows(Display *display);

// The monitors of the screen (XRandR), in the server's order; the whole root
// window when XRandR lists none.
QList<QRect> monitors(Display *display);

// A copy of the area of the drawable (the whole drawable when the area is
// empty), scaled down to fit the size; null when it cannot be read.
QImage grab(Display *display, WindowId drawable, QRect area, QSize maxSize);

} // namespace quorvel::x11
