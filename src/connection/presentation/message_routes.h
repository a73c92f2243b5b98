#pragma once
// The one table from the action of an incoming control message to the part
// of the presentation that handles it. The controller fills it once; an
// action without a handler is dropped. Receiver input never ends the
// program: a message a handler cannot use (it throws) goes to the
// uncaught-error path (WARNING "Unhandled exception") and is dropped.

#include "common/channel_message.h"

#include <QString>

#include <functional>
#include <map>

namespace quorvel {

class MessageRoutes
{
public:
    // The message and the display code its channel was opened with (empty
    // after a quick connect).
    using Handler = std::function<void(const ChannelMessage &message, const QString &displayCode)>;

    // Replaces any handler of the action.
    void on(ChannelMessageType type, Handler handler);
    // A handler that needs only the message, as its own type.
    template <class Message, class F>
    void on(ChannelMessageType type, F handle)
    {
        on(type, [handle](const ChannelMessage &message, const QString &) { handle(*message.as<Message>()); });
    }
    void dispatch(const ChannelMessage &message, const QString &displayCode) const;

private:
    std::map<ChannelMessageType, Handler> m_handlers;
};

} // namespace quorvel
