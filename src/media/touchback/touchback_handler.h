#pragma once
// Touchback on the sender: the receiver's user controls the PC by touching
// the receiver's display. Each touch arrives as an EventMessage on "pc-dc";
// the handler smooths the finger's path, drops moves shorter than 10 pixels
// and hands the touch to the input injector. While the presentation is
// paused nothing is injected: a touch on the sharing page's resume or stop
// button (whose rectangles the pause stored, in physical pixels of the shared
// screen) resumes or stops the presentation through the controller.
//
// At most kMaxFingers fingers are tracked: a new one beyond them lifts the
// one that went down first, so a receiver making up finger ids cannot grow
// the handler's memory.
//
// No engine types here: the session feeds it the bytes (or the inputs its
// TouchInbox decoded and merged off the main thread) and a view of its
// state, so the rules are tested without a peer connection.

#include "media/touchback/input_injector.h"
#include "media/touchback/touch_inbox.h"
#include "media/touchback/touch_input.pb.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quorvel {

// One finger's path, as fractions 0 to 1 of the shared screen.
struct TouchSmoothingState {
    double smoothedX = 0;
    double smoothedY = 0;
    double sentX = 0; // the last injected position
    double sentY = 0;
    quint64 order = 0; // when the finger was first seen: the oldest goes first
};

// What the handler reads of its session at each message.
struct TouchbackSessionView {
    bool isScreenSource = false;
    bool touchbackEnabled = false;
    // The shared video is being sent: the call is published and its media
    // neither dropped nor hung up.
    bool streamLive = false;
    bool paused = false;
    QRect resumeRect; // physical pixels of the shared screen; empty when unset
    QRect stopRect;
    qint64 screenId = 0; // the shared screen's monitor index
    bool useScreenExtension = false;
};

class TouchbackHandler
{
public:
    struct Environment {
        std::shared_ptr<InputInjector> injector;
        // The session's state, read at each message.
        std::function<TouchbackSessionView()> session;
        // The desktop rectangle of the screen with that monitor index, in
        // physical pixels; none for an unknown screen.
        std::function<std::optional<QRect>(int)> screenGeometry;
        // The controller's callback: a paused touch on resume or stop.
        std::function<void(bool resume, bool stop)> onTouchCommand;
    };

    static constexpr double kSmoothingWeight = 0.35; // of the new position
    static constexpr double kMoveThresholdPixels = 10.0;
    static constexpr std::size_t kMaxFingers = 10;

    explicit TouchbackHandler(Environment environment);

    // Only when a screen is shared live with touchback on.
    static bool canInjectTouch(const TouchbackSessionView &session);
    bool canInjectTouch() const;

    // A binary message of "pc-dc". Dropped without a log when touches cannot
    // be injected; a malformed message is logged and dropped.
    void onTouchMessage(const QByteArray &bytes);
    void handleTouchEvent(const remoting::protocol::EventMessage &message);
    // What a TouchInbox took, in order; dropped as a whole when touches
    // cannot be injected.
    void onTouchInputs(const TouchInbox::Taken &taken);

    // Left and top edges inclusive, right and bottom exclusive; false while
    // the rectangle is unset.
    bool hitsResumeArea(QPoint pixel) const;
    bool hitsStopArea(QPoint pixel) const;
    // The shared screen's size in physical pixels, when it can be found.
    void refreshScreenSize();

    // Lifts every finger still down (the injection stops: pause, touchback
    // off, hang-up), so no button stays pressed on the PC.
    void releaseFingers();

    double screenWidth() const { return m_screenWidth; }
    double screenHeight() const { return m_screenHeight; }
    const std::map<quint32, TouchSmoothingState> &touchStates() const { return m_touchStates; }

private:
    void handleTouch(const TouchInput &input);
    // The finger's state, made for a finger not seen before (lifting the
    // oldest when kMaxFingers are down).
    TouchSmoothingState &fingerState(quint32 id, double x, double y, const TouchbackSessionView &session);
    void inject(TouchAction action, quint32 id, double x, double y,
                const TouchbackSessionView &session);
    void handlePausedTouch(double x, double y, const TouchbackSessionView &session);

    Environment m_env;
    std::map<quint32, TouchSmoothingState> m_touchStates;
    quint64 m_nextOrder = 0;
    // The threshold uses these until the first touch while paused measures
    // the shared screen.
    double m_screenWidth = 3840.0;
    double m_screenHeight = 2160.0;
};

} // namespace quorvel
