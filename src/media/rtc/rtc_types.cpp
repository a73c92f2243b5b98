/*
 * Default bodies of the keep-awake hook: each writes one info line naming its scene and does
 * nothing else, so a sender without an installed hook still runs while display sleep stays
 * possible.
 */
#include "media/rtc/rtc_types.h"

#include "base/logging.h"

namespace quorvel {

void KeepAwakeHook::rtcPublishing()
{
    appLogger().info(QStringLiteral("Keep-awake stand-in: scene rtcPublishing (display sleep not inhibited)"));
}

void KeepAwakeHook::rtcHangUp()
{
    appLogger().info(QStringLiteral("Keep-awake stand-in: scene rtcHangUp"));
}

void KeepAwakeHook::rtcRemoteScreenDisplaying()
{
    appLogger().info(QStringLiteral("Keep-awake stand-in: scene rtcRemoteScreenDisplaying (display sleep not inhibited)"));
}

void KeepAwakeHook::rtcRemoteScreenHangUp()
{
    appLogger().info(QStringLiteral("Keep-awake stand-in: scene rtcRemoteScreenHangUp"));
}

} // namespace quorvel
