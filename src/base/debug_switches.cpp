#include "base/debug_switches.h"

#include "base/preference_keys.h"
#include "base/preferences.h"

namespace quorvel {

bool iceGatheringContinually = prefkeys::kIceGatheringContinuallyDefault;
bool showDebugOverlay = prefkeys::kShowDebugOverlayDefault;

namespace {
QString key(const char *name) { return QString::fromLatin1(name); }
} // namespace

void loadDebugFlags(Preferences &store)
{
    iceGatheringContinually = store.boolValue(key(prefkeys::kIceGatheringContinually),
                                              prefkeys::kIceGatheringContinuallyDefault);
    showDebugOverlay =
        store.boolValue(key(prefkeys::kShowDebugOverlay), prefkeys::kShowDebugOverlayDefault);
}

QString selectedProfilePreference(Preferences &store)
{
    return store.stringValue(key(prefkeys::kSelectedProfile),
                             QString::fromLatin1(prefkeys::kSelectedProfileDefault));
}

} // namespace quorvel
