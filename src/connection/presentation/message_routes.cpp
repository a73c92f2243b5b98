/*
 * Registration stores handlers in a map by message type; dispatch uses find, so an unrouted type
 * adds no entry, and calls inside runGuarded.
 */
#include "connection/presentation/message_routes.h"

#include "base/uncaught_errors.h"

namespace quorvel {

void MessageRoutes::on(ChannelMessageType type, Handler handler) { m_handlers[type] = std::move(handler); }

void MessageRoutes::dispatch(const ChannelMessage &message, const QString &displayCode) const
{
    const auto found = m_handlers.find(message.type());
    if (found == m_handlers.end())
        return;
    runGuarded([&] { found->second(message, displayCode); });
}

} // namespace quorvel
