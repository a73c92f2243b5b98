/*
 * Forwards the source's screen-state changes as the service's own signal, and offers a listener
 * that logs and tracks an event.
 */
#include "app/pc_state/screen_state.h"

#include "base/event_tracking.h"
#include "base/logging.h"

namespace quorvel {

QString screenStateEventName(ScreenStateEvent event)
{
    switch (event) {
    case ScreenStateEvent::sleep:
        return QStringLiteral("sleep");
    case ScreenStateEvent::awaked:
        return QStringLiteral("awaked");
    case ScreenStateEvent::locked:
        return QStringLiteral("locked");
    case ScreenStateEvent::unlocked:
        return QStringLiteral("unlocked");
    }
    return QString();
}

ScreenStateService::ScreenStateService(std::unique_ptr<ScreenStateSource> source, QObject *parent)
    : QObject(parent), m_source(std::move(source))
{
    // Signal to signal, with no filtering in between. Without a source the service is valid but
    // emits nothing.
    if (m_source)
        connect(m_source.get(), &ScreenStateSource::changed, this, &ScreenStateService::event);
}

ScreenStateService::~ScreenStateService() = default;

void onScreenStateEvent(EventTracker &tracker, ScreenStateEvent event)
{
    // One name serves the log and the tracker, so locked appears as "screen_locked" in both.
    const QString name = QStringLiteral("screen_") + screenStateEventName(event);
    appLogger().info(name);
    tracker.trackDiagnosticEvent(name);
}

} // namespace quorvel
