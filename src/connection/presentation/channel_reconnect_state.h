#pragma once
// Reconnect state of a connection, shown by the pages as toasts: held for the
// control channel by the presentation controller and for the WebRTC
// connection by the RTC sender.

#include <QString>

namespace quorvel {

enum class ChannelReconnectState { idle, reconnecting, success, fail };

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
