// The display-mode switch on Linux. An X server has no mirrored mode to leave
// for a RandR monitor: a monitor extends the desktop when its area is its
// own. The switch makes sure the virtual monitor is placed so (it overlaps no
// other monitor) and logs the outcome; it reports nothing back.

#include "base/logging.h"
#include "media/capture/x11_virtual_monitor.h"
#include "media/capture/x11_window_info.h"
#include "media/capture/xlib_errors.h"
#include "media/plugins/display_mode_switcher.h"

#include <X11/Xlib.h>

namespace quorvel {
namespace {

QString describe(const QRect &area)
{
    return QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
}

class X11DisplayModeSwitcher final : public DisplayModeSwitcher
{
public:
    void switchDisplayModeToExtend(std::function<void()> done) override
    {
        check();
        if (done)
            done();
    }

private:
    static void check()
    {
        installXlibErrorHandler();
        Display *display = XOpenDisplay(nullptr);
        if (!display) {
            appLogger().warning(QStringLiteral("No X display; skipping display mode switch."));
            return;
        }
        const std::optional<x11::NamedMonitor> virtualScreen = x11::virtualMonitor(display);
        const QList<QRect> monitors = x11::monitors(display);
        XCloseDisplay(display);
        if (!virtualScreen) {
            appLogger().warning(QStringLiteral("Virtual monitor not found; skipping display mode switch."));
            return;
        }
        for (int i = 0; i < monitors.size(); ++i) {
            if (i != virtualScreen->index && monitors.at(i).intersects(virtualScreen->area)) {
                appLogger().warning(QStringLiteral("Virtual monitor %1 mirrors screen %2 (%3); the desktop is not "
                                                   "extended.")
                                        .arg(describe(virtualScreen->area))
                                        .arg(i + 1)
                                        .arg(describe(monitors.at(i))));
                return;
            }
        }
        appLogger().info(QStringLiteral("Display mode is extend: virtual monitor %1 is screen %2 of %3")
                             .arg(describe(virtualScreen->area))
                             .arg(virtualScreen->index + 1)
                             .arg(monitors.size()));
    }
};

} // namespace

std::unique_ptr<DisplayModeSwitcher> createDisplayModeSwitcher()
{
    return std::make_unique<X11DisplayModeSwitcher>();
}

} // namespace quorvel
