/*
 * Answers whether the X server drew anything, or the pointer moved or changed shape, since the
 * previous question. create() opens a connection of its own and sets up a damage object, a region
 * and the event selections, or returns null if the server lacks or refuses them. mayHaveChanged()
 * then moves the gathered damage into the region, compares the pointer position and drains the
 * event queue. Once a request has failed it answers true for good, so an error never hides a
 * change.
 */
#include "media/capture/x11_change_tracker.h"

#include "base/logging.h"
#include "media/capture/xlib_errors.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

namespace quorvel {

struct X11ChangeTracker::State {
    Display *display = nullptr;
    Window root = 0;
    Damage damage = 0;
    XserverRegion region = 0;
    int fixesEventBase = 0;
    // Without an area, drawing anywhere in the drawable counts.
    std::optional<QRect> area;
    int pointerX = -1, pointerY = -1;
    bool first = true;
    // Set when the tracked window went away or the server refused a request:
    // from then on every frame may have changed.
    bool broken = false;

    ~State()
    {
        if (!display)
            return;
        // The server destroys the damage object together with its window, so destroying it here
        // can fail. XSync brings such an error in while the trap is still active.
        XErrorTrap trap;
        if (damage)
            XDamageDestroy(display, damage);
        if (region)
            XFixesDestroyRegion(display, region);
        XSync(display, False);
        XCloseDisplay(display);
    }
};

X11ChangeTracker::X11ChangeTracker(std::unique_ptr<State> state) : m_state(std::move(state)) {}

X11ChangeTracker::~X11ChangeTracker() = default;

std::unique_ptr<X11ChangeTracker> X11ChangeTracker::create(unsigned long drawable, std::optional<QRect> area)
{
    installXlibErrorHandler();
    // From here on an early return destroys the State, which frees what was created so far and
    // closes the display.
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(nullptr);
    if (!state->display)
        return nullptr;
    Display *display = state->display;
    int damageEvents = 0, damageErrors = 0, fixesErrors = 0;
    if (!XDamageQueryExtension(display, &damageEvents, &damageErrors)
        || !XFixesQueryExtension(display, &state->fixesEventBase, &fixesErrors)) {
        appLogger().info(QStringLiteral("Capture change tracking: the X server lacks DAMAGE or XFIXES; frames are compared"));
        return nullptr;
    }
    state->root = DefaultRootWindow(display);
    state->area = area;
    XErrorTrap trap;
    // One event when the damage becomes non-empty; the region itself is
    // read and cleared at each call.
    state->damage = XDamageCreate(display, drawable ? Window(drawable) : state->root, XDamageReportNonEmpty);
    state->region = XFixesCreateRegion(display, nullptr, 0);
    XFixesSelectCursorInput(display, state->root, XFixesDisplayCursorNotifyMask);
    int xiOpcode = 0, event = 0, error = 0, major = 2, minor = 0;
    if (XQueryExtension(display, "XInputExtension", &xiOpcode, &event, &error)
        && XIQueryVersion(display, &major, &minor) == Success) {
        // XI_RawMotion is 17, so the mask needs 17 / 8 + 1 = 3 bytes, and the event is bit 1 of
        // the last one.
        unsigned char bits[XIMaskLen(XI_RawMotion)] = {};
        XISetMask(bits, XI_RawMotion);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(display, state->root, &mask, 1);
    } else {
        // XQueryExtension may have filled in the opcode although the version was refused. Zero is
        // what watchesRawMotion() and the event loop take as no raw motion.
        xiOpcode = 0;
    }
    // The create and select requests have no reply, so their errors arrive later. This round trip
    // collects them before the count is read.
    XSync(display, False);
    if (trap.errorCount() > 0) {
        appLogger().info(QStringLiteral("Capture change tracking: the X server refused it; frames are compared"));
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<X11ChangeTracker> tracker(new X11ChangeTracker(std::move(state)));
    tracker->m_xiOpcode = xiOpcode;
    return tracker;
}

bool X11ChangeTracker::mayHaveChanged()
{
    State &s = *m_state;
    if (s.broken)
        return true;
    Display *display = s.display;
    XErrorTrap trap;
    // Takes what was drawn since the last call and clears it, in one request.
    XDamageSubtract(display, s.damage, None, s.region);
    int count = 0;
    XRectangle bounds{};
    XRectangle *rectangles = XFixesFetchRegionAndBounds(display, s.region, &count, &bounds);
    bool changed = false;
    for (int i = 0; i < count && !changed; ++i) {
        const QRect drawn(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
        // Damage is reported relative to the drawable, so comparing it with an area in root
        // coordinates holds only when the root window is tracked.
        changed = !s.area || s.area->intersects(drawn);
    }
    if (rectangles)
        XFree(rectangles);
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    XQueryPointer(display, s.root, &root, &child, &x, &y, &windowX, &windowY, &buttons);
    if (x != s.pointerX || y != s.pointerY)
        changed = true;
    // Stored even when something else already counted as a change; otherwise the next call would
    // report the same move again.
    s.pointerX = x;
    s.pointerY = y;
    // Events sent before the last reply are queued by now: the pointer's
    // motion and shape changes since the last call.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Damage notifications match neither branch. They are only taken off the queue, since the
        // region has already told what was drawn.
        if (event.type == s.fixesEventBase + XFixesCursorNotify)
            changed = true;
        else if (event.type == GenericEvent && m_xiOpcode && event.xcookie.extension == m_xiOpcode)
            changed = true;
    }
    // Read last, after the replies above have brought in the errors of the earlier requests. What
    // was gathered in this call cannot be relied on after an error.
    if (trap.errorCount() > 0) {
        appLogger().fine(QStringLiteral("Capture change tracking stopped (the window went away?); frames are compared"));
        s.broken = true;
        return true;
    }
    // The first call has no earlier frame to compare with. It returns only here, so that the
    // damage, position and events up to now are used up and the second call starts from a known
    // point.
    if (s.first) {
        s.first = false;
        return true;
    }
    return changed;
}

} // namespace quorvel
