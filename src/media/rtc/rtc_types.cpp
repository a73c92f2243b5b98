#include "media/rtc/rtc_types.h"

#include "app/logging.h"

namespace quorvel {

QString peerConnectionStateName(PeerConnectionState state)
{
    static const char *names[] = {"New", "Connecting", "Connected", "Disconnected", "Failed", "Closed"};
    return QStringLiteral("RTCPeerConnectionState") + QLatin1String(names[int(state)]);
}

void KeepAwakeHook::rtcPublishing()
{
    appLogger().info(QStringLiteral("Keep-awake stand-in: scene rtcPublishing (display sleep not inhibited)"));
}

void KeepAwakeHook::rtcHangUp()
{
    appLogger().info(QStringLiteral("Keep-awake stand-in: scene rtcHangUp"));
}

} // namespace quorvel
