/*
 * Turns decoded touches into smoothed injector calls, or into resume and stop commands while the
 * session is paused. Raw bytes and batches from the inbox enter by separate methods, pass the same
 * canInjectTouch gate and meet in handleTouch. There the session's state and the finger's entry in
 * m_touchStates decide what is sent. An entry lasts from the finger's first unpaused start or move
 * until its end, its eviction or releaseFingers. No lock guards this state, so calls must not
 * overlap.
 */
#include "media/touchback/touchback_handler.h"

#include "base/logging.h"
#include "media/touchback/touch_message.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

double clampUnit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// The pixel of a fraction on a side of that many pixels: the integer part,
// kept on the screen.
int pixelOf(double fraction, double side)
{
    // The last pixel is side - 1: on a side of 1920, fraction 1.0 gives 1920 and is held to 1919,
    // while 0.5 gives 960. A side of 0 leaves only pixel 0.
    const double limit = std::max(0.0, std::ceil(side) - 1.0);
    const double pixel = std::isfinite(fraction * side) ? std::trunc(fraction * side) : 0.0;
    return int(std::clamp(pixel, 0.0, limit));
}

bool contains(const QRect &rect, QPoint pixel)
{
    // Adds the width to x because QRect::right() is one less than that sum: x 100 and width 50
    // cover pixels 100 to 149.
    return !rect.isEmpty() && pixel.x() >= rect.x() && pixel.x() < rect.x() + rect.width() &&
           pixel.y() >= rect.y() && pixel.y() < rect.y() + rect.height();
}

} // namespace

TouchbackHandler::TouchbackHandler(Environment environment) : m_env(std::move(environment)) {}

bool TouchbackHandler::canInjectTouch(const TouchbackSessionView &session)
{
    // The paused flag is left out on purpose of this test: paused touches must pass it to reach
    // the resume and stop buttons.
    return session.isScreenSource && session.touchbackEnabled && session.streamLive;
}

bool TouchbackHandler::canInjectTouch() const
{
    return m_env.session && canInjectTouch(m_env.session());
}

void TouchbackHandler::onTouchMessage(const QByteArray &bytes)
{
    if (!canInjectTouch())
        return;
    QString error;
    const auto message = decodeEventMessage(bytes, &error);
    if (!message) {
        appLogger().warning(QStringLiteral("onTouchMessage"), error);
        return;
    }
    // Messages without a touch event, such as key events, end here silently; handleTouchEvent
    // would log a warning for them.
    if (message->has_touch_event())
        handleTouchEvent(*message);
}

void TouchbackHandler::handleTouchEvent(const remoting::protocol::EventMessage &message)
{
    const std::optional<TouchInput> input = touchInputOf(message);
    if (!input) {
        appLogger().warning(QStringLiteral("Touch event missing or has no touch points"));
        return;
    }
    handleTouch(*input);
}

void TouchbackHandler::onTouchInputs(const TouchInbox::Taken &taken)
{
    // Tested once for the whole batch, whereas handleTouch reads the session again for each input,
    // so a pause that begins or ends within the batch applies to the inputs after it.
    if (!canInjectTouch())
        return;
    if (taken.dropped > 0)
        appLogger().warning(QStringLiteral("Touch messages dropped"),
                            QStringLiteral("%1 messages came faster than they could be injected").arg(taken.dropped));
    for (const TouchInput &input : taken.inputs)
        handleTouch(input);
}

void TouchbackHandler::handleTouch(const TouchInput &input)
{
    // Problems are logged before the paused check, so they appear in either state.
    if (input.kind == TouchInput::Kind::problem) {
        const QString details = input.repeats > 1
                                    ? input.details + QStringLiteral(" (%1 messages in a row)").arg(input.repeats)
                                    : input.details;
        if (details.isEmpty())
            appLogger().warning(input.message);
        else
            appLogger().warning(input.message, details);
        return;
    }
    const TouchAction action = input.action;
    // A coordinate that is not a finite number counts as 0, so every event,
    // an end above all, is injected: no finger can stay down.
    const double x = clampUnit(finiteOrZero(input.x));
    const double y = clampUnit(finiteOrZero(input.y));
    const quint32 id = input.id;
    const TouchbackSessionView session = m_env.session ? m_env.session() : TouchbackSessionView{};

    // Returns before any smoothing, so a paused touch neither creates nor changes a finger's
    // entry.
    if (session.paused) {
        handlePausedTouch(x, y, session);
        return;
    }
    if (action == TouchAction::start) {
        TouchSmoothingState &state = fingerState(id, x, y, session);
        // Restarts the path at the touch point, which also resets a finger that was already
        // tracked. Its order is kept, so a repeated start does not make it younger for eviction.
        state = TouchSmoothingState{x, y, x, y, state.order};
        inject(TouchAction::start, id, x, y, session);
        return;
    }
    const auto found = m_touchStates.find(id);
    if (action == TouchAction::end) {
        // A finger not down (or already lifted) still gets its end.
        double endX = x;
        double endY = y;
        // The end is blended like a move but skips the distance threshold, so the last position is
        // always sent: smoothed 0.5 and a lift at 0.6 give 0.35 * 0.6 + 0.65 * 0.5 = 0.535.
        if (found != m_touchStates.end()) {
            const TouchSmoothingState &state = found->second;
            endX = clampUnit(kSmoothingWeight * x + (1 - kSmoothingWeight) * state.smoothedX);
            endY = clampUnit(kSmoothingWeight * y + (1 - kSmoothingWeight) * state.smoothedY);
            m_touchStates.erase(found);
        }
        inject(TouchAction::end, id, endX, endY, session);
        return;
    }
    // A move from an untracked finger starts its entry at this very point, so the distance below
    // is about zero and this first move is not injected.
    TouchSmoothingState &state = found != m_touchStates.end() ? found->second : fingerState(id, x, y, session);
    state.smoothedX = kSmoothingWeight * x + (1 - kSmoothingWeight) * state.smoothedX;
    state.smoothedY = kSmoothingWeight * y + (1 - kSmoothingWeight) * state.smoothedY;
    const double width = finiteOrZero(m_screenWidth);
    const double height = finiteOrZero(m_screenHeight);
    const double dx = std::abs(state.smoothedX - state.sentX) * width;
    const double dy = std::abs(state.smoothedY - state.sentY) * height;
    const double distance = std::sqrt(dx * dx + dy * dy);
    // Distance is measured from the last sent position, not the last received one, so small moves
    // add up. With 0.5 sent, width 3840 and y unchanged, a move to 0.505 smooths to 0.50175, 6.72
    // pixels away, and is held back; the same move again gives 0.5028875, 11.09 pixels, and is
    // sent.
    if (distance >= kMoveThresholdPixels || std::isnan(distance)) {
        state.sentX = clampUnit(state.smoothedX);
        state.sentY = clampUnit(state.smoothedY);
        inject(TouchAction::move, id, state.sentX, state.sentY, session);
    }
}

TouchSmoothingState &TouchbackHandler::fingerState(quint32 id, double x, double y,
                                                  const TouchbackSessionView &session)
{
    // A tracked finger is returned first, so it never causes an eviction, even with ten fingers
    // down.
    if (const auto found = m_touchStates.find(id); found != m_touchStates.end())
        return found->second;
    if (m_touchStates.size() >= kMaxFingers) {
        const auto oldest = std::min_element(m_touchStates.begin(), m_touchStates.end(), [](const auto &a, const auto &b) {
            return a.second.order < b.second.order;
        });
        // Copies the entry, because erase destroys the original and the end still needs its id and
        // last sent position.
        const auto [oldId, oldState] = *oldest;
        m_touchStates.erase(oldest);
        inject(TouchAction::end, oldId, oldState.sentX, oldState.sentY, session);
    }
    return m_touchStates.emplace(id, TouchSmoothingState{x, y, x, y, m_nextOrder++}).first->second;
}

void TouchbackHandler::handlePausedTouch(double x, double y, const TouchbackSessionView &session)
{
    // Comes before the pixel is computed, since the button rectangles are in the shared screen's
    // real pixels.
    refreshScreenSize();
    const double width = finiteOrZero(m_screenWidth);
    const double height = finiteOrZero(m_screenHeight);
    const QPoint pixel(pixelOf(x, width), pixelOf(y, height));
    // Resume is tested first and wins where the two rectangles overlap.
    if (contains(session.resumeRect, pixel)) {
        if (m_env.onTouchCommand)
            m_env.onTouchCommand(true, false);
    } else if (contains(session.stopRect, pixel)) {
        if (m_env.onTouchCommand)
            m_env.onTouchCommand(false, true);
    } else {
        appLogger().info(QStringLiteral("Touch event ignored due to paused state"));
    }
}

bool TouchbackHandler::hitsResumeArea(QPoint pixel) const
{
    return m_env.session && contains(m_env.session().resumeRect, pixel);
}

bool TouchbackHandler::hitsStopArea(QPoint pixel) const
{
    return m_env.session && contains(m_env.session().stopRect, pixel);
}

void TouchbackHandler::refreshScreenSize()
{
    if (!m_env.screenGeometry || !m_env.session)
        return;
    const auto screen = m_env.screenGeometry(int(m_env.session().screenId));
    // An unknown or empty screen keeps the previous size, so the threshold and the paused hit test
    // still have one to work with.
    if (!screen || screen->isEmpty())
        return;
    m_screenWidth = screen->width();
    m_screenHeight = screen->height();
}

void TouchbackHandler::releaseFingers()
{
    const TouchbackSessionView session = m_env.session ? m_env.session() : TouchbackSessionView{};
    // The exchange empties the map before the first end is injected, so a second call finds no
    // fingers to lift. Each end goes to the last sent position, without smoothing.
    for (const auto &[id, state] : std::exchange(m_touchStates, {}))
        inject(TouchAction::end, id, state.sentX, state.sentY, session);
}

void TouchbackHandler::inject(TouchAction action, quint32 id, double x, double y,
                              const TouchbackSessionView &session)
{
    // Without an injector the touch is discarded, but the finger's entry has been updated all the
    // same.
    if (m_env.injector)
        m_env.injector->sendNormalizedTouch(action, id, x, y, session.screenId,
                                            session.useScreenExtension);
}

} // namespace quorvel
