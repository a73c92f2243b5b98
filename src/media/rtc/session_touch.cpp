/*
 * Keeps a session's touchback state and feeds touches to the handler. Messages wait in the inbox
 * until takeTouches() passes them on in one batch, and the handler gets the current state through
 * view(). Switching off and pausing both lift fingers; resuming only clears the pause.
 */
#include "media/rtc/session_touch.h"

#include "base/logging.h"

namespace quorvel {

// m_handler is declared last, so the members view() reads exist before the handler that calls it.
SessionTouch::SessionTouch(Parts parts)
    : m_stream(std::move(parts.stream)),
      m_handler(TouchbackHandler::Environment{std::move(parts.injector), [this] { return view(); },
                                              std::move(parts.screenGeometry), std::move(parts.onTouchCommand)})
{
}

bool SessionTouch::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return false;
    // Fingers are lifted while view() still reports touchback on; the inbox stops accepting only
    // afterwards.
    if (!enabled)
        m_handler.releaseFingers();
    m_enabled = enabled;
    m_inbox->setAccepting(enabled);
    appLogger().info(QStringLiteral("Touchback ") + (enabled ? QStringLiteral("on") : QStringLiteral("off")));
    return true;
}

void SessionTouch::takeTouches()
{
    const TouchInbox::Taken taken = m_inbox->take();
    appLogger().fine(QStringLiteral("Touch inputs taken: %1").arg(taken.inputs.size()));
    m_handler.onTouchInputs(taken);
}

void SessionTouch::pause(const QRect &resumeRect, const QRect &stopRect)
{
    m_paused = true;
    m_resumeRect = resumeRect;
    m_stopRect = stopRect;
    m_handler.releaseFingers();
}

void SessionTouch::resume()
{
    m_paused = false;
    m_resumeRect = {};
    m_stopRect = {};
}

TouchbackSessionView SessionTouch::view() const
{
    // Without a stream source the defaults report no live stream.
    const TouchStreamFacts stream = m_stream ? m_stream() : TouchStreamFacts{};
    TouchbackSessionView view;
    view.isScreenSource = stream.isScreenSource;
    view.touchbackEnabled = m_enabled;
    view.streamLive = stream.streamLive;
    view.paused = m_paused;
    view.resumeRect = m_resumeRect;
    view.stopRect = m_stopRect;
    view.screenId = stream.screenId;
    view.useScreenExtension = stream.useScreenExtension;
    return view;
}

} // namespace quorvel
