#pragma once
// Small helpers the presentation controller's source files share.

#include "connection/channel/channel_client.h"

#include <QString>
#include <QTimer>

#include <optional>
#include <string_view>

namespace quorvel::presentation_detail {

// A closed channel is deleted a little later, so that its "channel-closed"
// reaches the receiver and none of its own callbacks is on the stack.
inline constexpr int disposeDelayMs = 2000;

inline QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

inline QString closeCodeText(const std::optional<CloseReason> &reason)
{
    return reason ? QStringLiteral("ChannelCloseCode.") + text(closeCodeName(reason->code)) : QString();
}

inline void dispose(ChannelClient *client)
{
    if (!client)
        return;
    client->close(CloseReason{ChannelCloseCode::close, std::nullopt});
    QTimer::singleShot(disposeDelayMs, client, &QObject::deleteLater);
}

} // namespace quorvel::presentation_detail
