#pragma once
// The debug switches read at start-up from the preference store: the flags
// from "IceGatheringContinually" and "ShowDebugOverlay", and the encoder
// profile chosen in "SelectedProfile". The start-up loads the flags once and
// the composition root hands them on: continual ICE gathering to the RTC
// sender and the remote screens, both flags to the debug page's state, which
// owns the overlay switch while the program runs.

#include "base/preference_keys.h"

#include <QString>

namespace quorvel {

class Preferences;

struct DebugFlags {
    bool iceGatheringContinually = prefkeys::kIceGatheringContinuallyDefault;
    bool showDebugOverlay = prefkeys::kShowDebugOverlayDefault;
};

DebugFlags loadDebugFlags(Preferences &store);

// "SelectedProfile", "video_quality_first" when absent.
QString selectedProfilePreference(Preferences &store);

} // namespace quorvel
