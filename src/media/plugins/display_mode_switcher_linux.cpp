// The display-mode switch on Linux: a stand-in that logs. A monitor added to
// an X server is part of one extended desktop already; there is no mirrored
// mode to leave.

#include "media/plugins/display_mode_switcher.h"

#include "base/logging.h"

namespace quorvel {
namespace {

class StandInDisplayModeSwitcher final : public DisplayModeSwitcher
{
public:
    void switchDisplayModeToExtend(std::function<void()> done) override
    {
        appLogger().info(QStringLiteral("Display mode switch: stand-in, the X desktop is extended already"));
        if (done)
            done();
    }
};

} // namespace

std::unique_ptr<DisplayModeSwitcher> createDisplayModeSwitcher()
{
    return std::make_unique<StandInDisplayModeSwitcher>();
}

} // namespace quorvel
