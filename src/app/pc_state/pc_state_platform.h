#pragma once
// The platform's screen-state, connectivity and keep-awake facilities, one
// implementation file per platform (*_linux.cpp here).

#include "app/pc_state/connectivity.h"
#include "app/pc_state/keep_awake.h"
#include "app/pc_state/screen_state.h"

#include <memory>

namespace quorvel {

std::unique_ptr<ScreenStateSource> createPlatformScreenStateSource();
std::unique_ptr<ConnectivitySource> createPlatformConnectivitySource();
std::unique_ptr<DisplayInhibitor> createPlatformDisplayInhibitor();

} // namespace quorvel
