/*
 * Reduces incoming messages to pending inputs that a consumer collects in batches. offer decodes
 * and converts before it takes the mutex, then add merges the input into m_pending, appends it or
 * counts it as dropped. take empties that state under the same mutex. The indices in m_lastMove
 * point into m_pending, so the two must change together.
 */
#include "media/touchback/touch_inbox.h"

#include "media/touchback/touch_message.h"

#include <utility>

namespace quorvel {

namespace {

using remoting::protocol::TouchEventType;

TouchAction actionOf(TouchEventType type)
{
    switch (type) {
    case remoting::protocol::TOUCH_POINT_MOVE:
        return TouchAction::move;
    case remoting::protocol::TOUCH_POINT_END:
        return TouchAction::end;
    default:
        // Start, and also undefined and cancel.
        return TouchAction::start;
    }
}

} // namespace

TouchInput TouchInput::problem(QString message, QString details)
{
    TouchInput input;
    input.kind = Kind::problem;
    input.message = std::move(message);
    input.details = std::move(details);
    return input;
}

std::optional<TouchInput> touchInputOf(const remoting::protocol::EventMessage &message)
{
    if (!message.has_touch_event())
        return std::nullopt;
    const auto &touch = message.touch_event();
    if (touch.touch_points_size() == 0)
        return TouchInput::problem(QStringLiteral("Touch event missing or has no touch points"));
    // Further points in the same event are ignored.
    const auto &point = touch.touch_points(0);
    TouchInput input;
    input.action = actionOf(touch.event_type());
    input.id = point.id();
    input.x = point.x();
    input.y = point.y();
    return input;
}

TouchInbox::TouchInbox(Decoder decoder)
    : m_decode(decoder ? std::move(decoder) : Decoder([](const QByteArray &bytes, QString *error) {
          return decodeEventMessage(bytes, error);
      }))
{
}

bool TouchInbox::offer(const QByteArray &bytes)
{
    if (!accepting())
        return false;
    QString error;
    const auto message = m_decode(bytes, &error);
    // The decoder's error text becomes the problem's details, so only failures with equal text
    // merge in add.
    std::optional<TouchInput> input =
        message ? touchInputOf(*message) : std::optional(TouchInput::problem(QStringLiteral("onTouchMessage"), error));
    if (!input)
        return false;
    std::lock_guard lock(m_mutex);
    // Read before add, which fills the inbox and would make this false every time.
    const bool wasEmpty = m_pending.empty() && m_dropped == 0;
    add(std::move(*input));
    return wasEmpty;
}

void TouchInbox::add(TouchInput input)
{
    if (input.kind == TouchInput::Kind::touch && input.action == TouchAction::move) {
        const auto found = m_lastMove.find(input.id);
        if (found != m_lastMove.end()) {
            m_pending[found->second] = std::move(input);
            return;
        }
    }
    if (input.kind == TouchInput::Kind::problem && !m_pending.empty()) {
        TouchInput &last = m_pending.back();
        if (last.kind == TouchInput::Kind::problem && last.message == input.message && last.details == input.details) {
            ++last.repeats;
            return;
        }
    }
    // Checked after both merges, so a repeated move or problem is still taken in when the inbox is
    // full.
    if (m_pending.size() >= kMaxPending) {
        ++m_dropped;
        return;
    }
    // For start, move, move, end of one finger the entries are start at 0, the second move at 1
    // and end at 2; the end removes the index, so a later move gets a new entry.
    if (input.kind == TouchInput::Kind::touch) {
        if (input.action == TouchAction::move)
            m_lastMove[input.id] = m_pending.size();
        else
            m_lastMove.erase(input.id);
    }
    m_pending.push_back(std::move(input));
}

TouchInbox::Taken TouchInbox::take()
{
    std::lock_guard lock(m_mutex);
    Taken taken{std::exchange(m_pending, {}), std::exchange(m_dropped, 0)};
    // These indices belong to the vector just handed out; a stale one would make add write outside
    // the new, empty vector.
    m_lastMove.clear();
    return taken;
}

std::size_t TouchInbox::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}

} // namespace quorvel
