#pragma once
// The debug switches read at start-up from the preference store: the
// program-wide flags from "IceGatheringContinually" and "ShowDebugOverlay",
// and the encoder profile chosen in "SelectedProfile". The debug page changes
// showDebugOverlay while running.

#include <QString>

namespace quorvel {

class Preferences;

extern bool iceGatheringContinually;
extern bool showDebugOverlay;
void loadDebugFlags(Preferences &store);

// "SelectedProfile", "video_quality_first" when absent.
QString selectedProfilePreference(Preferences &store);

} // namespace quorvel
