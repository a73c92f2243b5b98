#pragma once
// The name of a ChannelReconnectState (the type is shared with the RTC
// sender, which holds one for the WebRTC connection).

#include "media/rtc/rtc_types.h" // ChannelReconnectState

#include <QString>

namespace quorvel {

inline QString channelReconnectStateName(ChannelReconnectState state)
{
    switch (state) {
    case ChannelReconnectState::idle:
        return QStringLiteral("idle");
    case ChannelReconnectState::reconnecting:
        return QStringLiteral("reconnecting");
    case ChannelReconnectState::success:
        return QStringLiteral("success");
    case ChannelReconnectState::fail:
        return QStringLiteral("fail");
    }
    return {};
}

} // namespace quorvel
