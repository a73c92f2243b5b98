/*
 * Turns stored preferences into plain values for the start-up, with the defaults from
 * preference_keys.h for absent keys. The results are copies, so a later change in the store does
 * not reach flags that were already loaded.
 */
#include "base/debug_switches.h"

#include "base/preferences.h"

namespace quorvel {

namespace {
QString key(const char *name) { return QString::fromLatin1(name); }
} // namespace

DebugFlags loadDebugFlags(Preferences &store)
{
    DebugFlags flags;
    flags.iceGatheringContinually = store.boolValue(key(prefkeys::kIceGatheringContinually),
                                                    prefkeys::kIceGatheringContinuallyDefault);
    flags.showDebugOverlay =
        store.boolValue(key(prefkeys::kShowDebugOverlay), prefkeys::kShowDebugOverlayDefault);
    return flags;
}

QString selectedProfilePreference(Preferences &store)
{
    return store.stringValue(key(prefkeys::kSelectedProfile),
                             QString::fromLatin1(prefkeys::kSelectedProfileDefault));
}

} // namespace quorvel
