#pragma once
// The session's touchback: whether the receiver's user may control the PC
// (on at the start of every session), the pause with the rectangles of the
// sharing page's resume and stop buttons, and the handler that injects the
// touches arriving on "pc-dc". Main thread only, but for its inbox, which the
// data channel fills from the engine's thread: off, touchback lets the inbox
// drop messages before they are decoded.

#include "media/touchback/touchback_handler.h"

#include <QRect>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// What touchback reads of the rest of the session at each message.
struct TouchStreamFacts {
    bool isScreenSource = false;
    // Published, its media neither dropped nor hung up.
    bool streamLive = false;
    qint64 screenId = 0;
    bool useScreenExtension = false;
};

class SessionTouch
{
public:
    struct Parts {
        std::shared_ptr<InputInjector> injector; // none: touches are dropped
        std::function<std::optional<QRect>(int)> screenGeometry;
        std::function<void(bool resume, bool stop)> onTouchCommand;
        std::function<TouchStreamFacts()> stream;
    };

    explicit SessionTouch(Parts parts);

    bool enabled() const { return m_enabled; }
    // False when nothing changed; switching it off lifts a finger that is down.
    bool setEnabled(bool enabled);

    void pause(const QRect &resumeRect, const QRect &stopRect);
    void resume();
    // Leaves the paused state; the rectangles stay.
    void clearPaused() { m_paused = false; }
    bool paused() const { return m_paused; }

    bool canInjectTouch() const { return m_handler.canInjectTouch(); }
    void onTouchMessage(const QByteArray &bytes) { m_handler.onTouchMessage(bytes); }
    // Where "pc-dc" puts its messages; drained by takeTouches().
    const std::shared_ptr<TouchInbox> &inbox() const { return m_inbox; }
    // Injects what the inbox holds.
    void takeTouches();
    // Lifts every finger still down.
    void releaseFingers() { m_handler.releaseFingers(); }

private:
    TouchbackSessionView view() const;

    std::function<TouchStreamFacts()> m_stream;
    std::shared_ptr<TouchInbox> m_inbox = std::make_shared<TouchInbox>();
    bool m_enabled = true;
    bool m_paused = false;
    QRect m_resumeRect, m_stopRect;
    TouchbackHandler m_handler;
};

} // namespace quorvel
