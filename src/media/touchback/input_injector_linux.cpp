// Touch injection on an X11 desktop, with the XTest extension. X11 core input
// has one pointer, so touches become pointer motion and button 1: the first
// finger down drives the pointer until it lifts, and other fingers are
// dropped. A touch lands on the shared screen's pixel in the desktop's
// physical pixels, the screen taken from the same monitor list the capture
// uses.

#include "base/logging.h"
#include "media/capture/x11_virtual_monitor.h"
#include "media/capture/x11_window_info.h"
#include "media/capture/xlib_errors.h"
#include "media/touchback/input_injector.h"

#include <QRect>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvel {

namespace {

// A fraction that is not a finite number counts as 0: the touch is still
// injected, so an end always lifts the button.
int pixelOf(double fraction, int side)
{
    const double unit = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const double pixel = std::trunc(unit * side);
    return std::clamp(int(pixel), 0, std::max(0, side - 1));
}

class XTestInputInjector final : public InputInjector
{
public:
    XTestInputInjector()
    {
        appLogger().info(QStringLiteral(
            "Input injection: an XTest stand-in for the lumen_input_injection plugin "
            "(one pointer: only the first finger down is injected until it lifts)"));
    }

    ~XTestInputInjector() override
    {
        if (m_display) {
            if (m_down)
                XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
            XCloseDisplay(m_display);
        }
    }

    void sendNormalizedTouch(TouchAction action, quint32 id, double x, double y, qint64 screenId,
                             bool autoVirtualDisplay) override
    {
        if (action == TouchAction::start) {
            if (m_down && *m_down != id) {
                appLogger().fine(QStringLiteral("Touch pointer %1 dropped: pointer %2 is down")
                                     .arg(id)
                                     .arg(*m_down));
                return;
            }
            if (!open())
                return;
            const QList<QRect> screens = x11::monitors(m_display);
            // The virtual extended screen is found by its name, wherever
            // the monitor list has put it.
            if (autoVirtualDisplay) {
                if (const auto virtualScreen = x11::virtualMonitor(m_display))
                    screenId = virtualScreen->index;
            }
            if (screenId < 0 || screenId >= screens.size()) {
                appLogger().warning(
                    QStringLiteral("Touch dropped: no screen %1 to inject into").arg(screenId));
                return;
            }
            if (m_down) // the same finger again: lift it first
                XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
            m_screen = screens.at(int(screenId));
            moveTo(x, y);
            XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
            m_down = id;
            XFlush(m_display);
            return;
        }
        if (!m_down || *m_down != id) {
            appLogger().fine(QStringLiteral("Touch pointer %1 dropped: it is not down").arg(id));
            return;
        }
        moveTo(x, y);
        if (action == TouchAction::end) {
            XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
            m_down.reset();
        }
        XFlush(m_display);
    }

private:
    bool open()
    {
        if (m_display)
            return true;
        if (m_failed)
            return false;
        installXlibErrorHandler();
        m_display = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!m_display || !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
            appLogger().warning(QStringLiteral(
                "Input injection unavailable: no X display with the XTest extension"));
            if (m_display)
                XCloseDisplay(m_display);
            m_display = nullptr;
            m_failed = true;
            return false;
        }
        return true;
    }

    void moveTo(double x, double y)
    {
        XTestFakeMotionEvent(m_display, -1, m_screen.x() + pixelOf(x, m_screen.width()),
                             m_screen.y() + pixelOf(y, m_screen.height()), CurrentTime);
    }

    Display *m_display = nullptr;
    bool m_failed = false;
    std::optional<quint32> m_down; // the finger that holds button 1
    QRect m_screen;                // the screen it touches, in desktop pixels
};

} // namespace

std::shared_ptr<InputInjector> createInputInjector()
{
    return std::make_shared<XTestInputInjector>();
}

} // namespace quorvel
