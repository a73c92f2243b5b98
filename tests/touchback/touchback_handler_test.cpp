// The touchback rules without a peer connection: which messages may inject,
// the smoothing and the 10-pixel move threshold, coordinates from outside,
// and the paused resume and stop areas.
#include "log_capture.h"
#include "media/touchback/touchback_handler.h"
#include "receiver/media/touch_wire.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvel;
using receiver::TouchType;

namespace {

// One recorded injector call. x and y are fractions of the screen, as passed on by the handler,
// not pixels.
struct Injected {
    TouchAction action;
    quint32 id;
    double x, y;
    qint64 screenId;
    bool autoVirtualDisplay;
};

// Takes the place of a real injector and keeps the calls in order, so a test can check both how
// many there were and what each one held.
struct RecordingInjector : InputInjector {
    std::vector<Injected> calls;
    void sendNormalizedTouch(TouchAction action, quint32 id, double x, double y, qint64 screenId,
                             bool autoVirtualDisplay) override
    {
        calls.push_back({action, id, x, y, screenId, autoVirtualDisplay});
    }
};

class Touchback : public ::testing::Test
{
protected:
    // The handler gets its surroundings as callbacks that read this fixture's members when called.
    // A test can therefore change view after construction and the next message sees the change.
    Touchback()
    {
        view.isScreenSource = true;
        view.touchbackEnabled = true;
        view.streamLive = true;
        view.screenId = 1;
        TouchbackHandler::Environment env;
        env.injector = injector;
        env.session = [this] { return view; };
        // Knows screen 1 and no other, which matches view.screenId above. Another index yields no
        // geometry.
        env.screenGeometry = [this](int index) {
            return index == 1 ? std::optional<QRect>(sharedScreen) : std::nullopt;
        };
        env.onTouchCommand = [this](bool resume, bool stop) { commands.push_back({resume, stop}); };
        handler = std::make_unique<TouchbackHandler>(env);
    }

    // Goes through the receiver's writer and the handler's decoder, so these tests also cover the
    // wire format. One message carries one finger.
    void send(TouchType type, quint32 id, float x, float y)
    {
        handler->onTouchMessage(receiver::touchEventMessage(type, {{id, x, y}}));
    }

    std::shared_ptr<RecordingInjector> injector = std::make_shared<RecordingInjector>();
    TouchbackSessionView view;
    // Starts at x 1920 on the desktop, while the pause buttons are hit-tested relative to the
    // screen itself. Adding this offset to a touch would make it miss them.
    QRect sharedScreen{1920, 0, 1920, 1080}; // the second monitor
    std::vector<std::pair<bool, bool>> commands;
    // Declared last, so it is destroyed before the view, screen and command list that its
    // callbacks reach through this.
    std::unique_ptr<TouchbackHandler> handler;
};

TEST_F(Touchback, InjectsOnlyWhileALiveScreenIsSharedWithTouchbackOn)
{
    // The lambdas below capture nothing, so they convert to the plain function pointer in change.
    struct Case {
        const char *name;
        void (*change)(TouchbackSessionView &);
        bool injected;
    };
    const Case cases[] = {
        {"on, screen, live", [](TouchbackSessionView &) {}, true},
        {"touchback off", [](TouchbackSessionView &v) { v.touchbackEnabled = false; }, false},
        {"window shared", [](TouchbackSessionView &v) { v.isScreenSource = false; }, false},
        {"after stop", [](TouchbackSessionView &v) { v.streamLive = false; }, false},
        {"paused", [](TouchbackSessionView &v) { v.paused = true; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Back to a view that permits injection before each case, so a case differs from it in one
        // condition alone.
        view = {};
        view.isScreenSource = view.touchbackEnabled = view.streamLive = true;
        view.screenId = 1;
        c.change(view);
        injector->calls.clear();
        send(TouchType::start, 1, 0.5f, 0.5f);
        EXPECT_EQ(!injector->calls.empty(), c.injected);
        // Holds for the paused case too: its view has no resume or stop rectangle that the touch
        // could hit.
        EXPECT_TRUE(commands.empty());
    }
}

// A new point weighs 0.35 and the previous smoothed one 0.65: 0.35 * 0.502 + 0.65 * 0.5 = 0.5007.
// The threshold counts from the last injected point, not from the last message. The three moves
// advance by about 1.5, 7 and 4.6 pixels, none of them 10 alone, but together they pass it.
TEST_F(Touchback, SmoothsMovesAndInjectsThemFromTenPixels)
{
    // 3840 x 2160 until a paused touch measures the screen.
    send(TouchType::start, 7, 0.5f, 0.5f);
    send(TouchType::move, 7, 0.5f, 0.502f); // smoothed 0.5007: 1.5 px
    send(TouchType::move, 7, 0.5f, 0.51f);  // smoothed 0.504: 8.7 px
    ASSERT_EQ(injector->calls.size(), 1u);
    send(TouchType::move, 7, 0.5f, 0.51f); // smoothed 0.5062: 13.4 px
    ASSERT_EQ(injector->calls.size(), 2u);
    const Injected &move = injector->calls[1];
    EXPECT_EQ(move.action, TouchAction::move);
    EXPECT_EQ(move.id, 7u);
    // The smoothing written out, oldest message innermost. The two moves that were held back still
    // count towards the result, about 0.50607.
    EXPECT_NEAR(move.y, 0.35 * 0.51 + 0.65 * (0.35 * 0.51 + 0.65 * (0.35 * 0.502 + 0.65 * 0.5)),
                1e-6);
    EXPECT_NEAR(move.x, 0.5, 1e-6);
    EXPECT_EQ(move.screenId, 1);

    // The end is injected at once, at the smoothed point, and ends the state.
    send(TouchType::end, 7, 0.5f, 0.6f);
    ASSERT_EQ(injector->calls.size(), 3u);
    EXPECT_EQ(injector->calls[2].action, TouchAction::end);
    // No 10-pixel test applies to an end. The expected value is 0.35 * 0.6 + 0.65 * 0.50607, about
    // 0.5389, so the finger lifts short of the 0.6 that was sent.
    EXPECT_NEAR(injector->calls[2].y, 0.35 * 0.6 + 0.65 * move.y, 1e-6);
    EXPECT_TRUE(handler->touchStates().empty());
}

TEST_F(Touchback, OutsideCoordinatesAndEventTypes)
{
    // No action means that nothing may be injected; the expected coordinates are then not looked
    // at.
    struct Case {
        const char *name;
        TouchType type;
        float x, y;
        std::optional<TouchAction> action;
        double injectedX, injectedY;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Plus infinity tells the two steps apart: replaced by 0 first it gives 0.0, whereas clamping
    // alone would give 1.0.
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"start clamped", TouchType::start, 0.2f, 1.7f, TouchAction::start, 0.2, 1.0},
        {"below zero", TouchType::start, -3.f, 0.4f, TouchAction::start, 0.0, 0.4},
        {"cancel starts", TouchType::cancel, 0.3f, 0.3f, TouchAction::start, 0.3, 0.3},
        {"undefined starts", TouchType::undefined, 0.3f, 0.3f, TouchAction::start, 0.3, 0.3},
        // Not finite: 0, then clamped, and injected like any other touch.
        {"not a number", TouchType::start, nan, 1.7f, TouchAction::start, 0.0, 1.0},
        {"infinite", TouchType::start, 0.5f, -inf, TouchAction::start, 0.5, 0.0},
        {"plus infinity", TouchType::start, inf, 0.5f, TouchAction::start, 0.0, 0.5},
        // Never started: starts from its own position, so no jump is injected.
        {"unknown finger moves", TouchType::move, 0.9f, 0.9f, std::nullopt, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        injector->calls.clear();
        send(c.type, 40, c.x, c.y);
        ASSERT_EQ(injector->calls.size(), c.action ? 1u : 0u);
        if (c.action) {
            EXPECT_EQ(injector->calls[0].action, *c.action);
            // The coordinates travel as 32-bit floats, so 0.2f comes back slightly off the double
            // 0.2; hence a tolerance instead of equality.
            EXPECT_NEAR(injector->calls[0].x, c.injectedX, 1e-6);
            EXPECT_NEAR(injector->calls[0].y, c.injectedY, 1e-6);
        }
        // Every case uses finger 40, so its state must not reach the next one; the last case
        // depends on the finger being unknown. The ends injected here are removed by the clear at
        // the top of the loop.
        handler->releaseFingers();
    }
}

// Dropping such an end would leave the finger pressed. The coordinates count as 0 and are smoothed
// as usual: 0.35 * 0 + 0.65 * 0.5 = 0.325.
TEST_F(Touchback, AnEndWithANonFiniteCoordinateStillLiftsTheFinger)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    send(TouchType::start, 3, 0.5f, 0.5f);
    send(TouchType::end, 3, nan, nan);
    ASSERT_EQ(injector->calls.size(), 2u);
    EXPECT_EQ(injector->calls[1].action, TouchAction::end);
    EXPECT_EQ(injector->calls[1].id, 3u);
    EXPECT_NEAR(injector->calls[1].x, 0.65 * 0.5, 1e-6);
    EXPECT_NEAR(injector->calls[1].y, 0.65 * 0.5, 1e-6);
    EXPECT_TRUE(handler->touchStates().empty());
}

TEST_F(Touchback, MalformedAndEmptyMessagesAreLoggedAndDropped)
{
    test::LogCapture logs;
    // The touch event announces 16 bytes, but three follow.
    handler->onTouchMessage(QByteArray::fromHex("3210080212")); // cut short
    // Well formed, but with an empty list of points: this one leads to the second warning below.
    handler->onTouchMessage(receiver::touchEventMessage(TouchType::start, {}));
    handler->onTouchMessage(receiver::keyEventMessage(true, 4)); // no touch: nothing to do
    EXPECT_TRUE(injector->calls.empty());
    EXPECT_TRUE(test::waitFor([&] {
        // contains() on a list compares whole entries, so the log texts must match exactly.
        const QStringList lines = logs.messages(LogLevel::Warning);
        return lines.contains(QStringLiteral("onTouchMessage")) &&
               lines.contains(QStringLiteral("Touch event missing or has no touch points"));
    }));
}

TEST_F(Touchback, PausedTouchesResumeOrStopOnTheButtons)
{
    // Physical pixels of the shared screen (1920 x 1080 here).
    view.paused = true;
    // Covers the pixels 100 to 155 across and 200 to 255 down. The right and bottom edges, 156 and
    // 256, are already outside.
    view.resumeRect = QRect(100, 200, 56, 56);
    view.stopRect = QRect(300, 214, 28, 28);
    struct Case {
        const char *name;
        // Pixel within the shared screen, counted from its own top-left corner.
        int px, py;
        std::optional<std::pair<bool, bool>> command;
    };
    const Case cases[] = {
        {"resume, top-left corner", 100, 200, std::pair{true, false}},
        {"resume, last pixel", 155, 255, std::pair{true, false}},
        {"resume's right edge", 156, 230, std::nullopt},
        {"resume's bottom edge", 120, 256, std::nullopt},
        {"stop", 310, 220, std::pair{false, true}},
        {"stop's right edge", 328, 220, std::nullopt},
        {"elsewhere", 900, 500, std::nullopt},
    };
    test::LogCapture logs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        commands.clear();
        // The middle of the pixel, as a fraction of the shared screen.
        send(TouchType::start, 1, float((c.px + 0.5) / 1920.0), float((c.py + 0.5) / 1080.0));
        if (c.command) {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0], *c.command);
        } else {
            EXPECT_TRUE(commands.empty());
        }
    }
    // The recorder is never cleared in this test, so this covers every case above, hits and misses
    // alike.
    EXPECT_TRUE(injector->calls.empty());
    // The paused touches made the handler ask for the geometry of screen 1, which replaced the
    // 3840 x 2160 it assumes before.
    EXPECT_EQ(handler->screenWidth(), 1920.0);
    EXPECT_EQ(handler->screenHeight(), 1080.0);
    EXPECT_TRUE(test::waitFor([&] {
        return logs.messages(LogLevel::Info)
            .contains(QStringLiteral("Touch event ignored due to paused state"));
    }));
}

// Unset rectangles must contain no point, not even (0, 0), or a touch in the corner would resume
// or stop the presentation.
TEST_F(Touchback, PausedTouchWithoutRectanglesOnlyLogs)
{
    view.paused = true;
    send(TouchType::start, 1, 0.f, 0.f);
    send(TouchType::end, 1, 0.999f, 0.999f);
    EXPECT_TRUE(commands.empty());
    EXPECT_FALSE(handler->hitsResumeArea(QPoint(0, 0)));
}

TEST_F(Touchback, ReleasingLiftsEveryFingerDown)
{
    send(TouchType::start, 1, 0.1f, 0.1f);
    send(TouchType::start, 2, 0.2f, 0.2f);
    handler->releaseFingers();
    // Two starts and two ends. The order in which the fingers are lifted is left open.
    ASSERT_EQ(injector->calls.size(), 4u);
    EXPECT_EQ(injector->calls[2].action, TouchAction::end);
    EXPECT_EQ(injector->calls[3].action, TouchAction::end);
    EXPECT_TRUE(handler->touchStates().empty());
    handler->releaseFingers();
    // The first release emptied the states, so a repeated one injects no second end.
    EXPECT_EQ(injector->calls.size(), 4u);
}

} // namespace
