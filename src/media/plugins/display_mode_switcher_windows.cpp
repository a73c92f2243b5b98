/*
 * Gives Windows builds the switcher that runs against the real system environment.
 */
#include "media/plugins/display_mode_switcher.h"

namespace quorvel {

std::unique_ptr<DisplayModeSwitcher> createDisplayModeSwitcher()
{
    return std::make_unique<WindowsDisplayModeSwitcher>(DisplaySwitchEnvironment::system());
}

} // namespace quorvel
