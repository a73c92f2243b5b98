// A touch flood between the engine's thread and the main thread: moves of a
// finger merged between takes, downs and ups kept in order, one wake-up per
// batch, nothing decoded while touchback is off, the bounds on what waits and
// on the fingers the handler tracks.
#include "media/touchback/touch_inbox.h"
#include "media/touchback/touch_message.h"
#include "media/touchback/touchback_handler.h"
#include "receiver/media/touch_wire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

using namespace quorvel;
using receiver::TouchType;

namespace {

// Sends encoded touch messages through TouchInbox and TouchbackHandler and checks what comes out
// and in which order. Messages are built with the receiver's own encoder; offer queues them, take
// empties the queue as one batch, and onTouchInputs passes that batch to the handler, which calls
// the injector. Inbox results are compared as short strings, handler results as recorded calls.
// One test offers and takes on two threads; the others stay on one.
QByteArray touch(TouchType type, quint32 id, float x = 0.5f, float y = 0.5f)
{
    return receiver::touchEventMessage(type, {{id, x, y}});
}

// "S1" start of finger 1, "M2" a move of finger 2, "E1" an end; "?" a
// problem. Moves carry their x so the kept one can be told.
std::string describe(const std::vector<TouchInput> &inputs)
{
    std::string out;
    for (const TouchInput &input : inputs) {
        if (!out.empty())
            out += ' ';
        // Problems are told first and by their repeat count alone: two merged ones give "?2".
        if (input.kind == TouchInput::Kind::problem) {
            out += "?" + std::to_string(input.repeats);
            continue;
        }
        out += input.action == TouchAction::start ? 'S' : input.action == TouchAction::move ? 'M' : 'E';
        out += std::to_string(input.id);
        // Rounds rather than truncates, since 0.7f lies just under 0.7 and could otherwise print
        // as 6.
        if (input.action == TouchAction::move)
            out += "@" + std::to_string(int(std::lround(input.x * 10)));
    }
    return out;
}

TEST(TouchInbox, MergesEachFingersMovesAndKeepsDownsAndUpsInOrder)
{
    struct Step {
        TouchType type;
        quint32 id;
        float x;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        std::string taken;
    };
    const auto S = TouchType::start, M = TouchType::move, E = TouchType::end;
    // The last case shows that merging does not need neighbouring moves: the move to .6 replaces
    // finger 1's waiting move where it stands, ahead of finger 2's down. What ends merging is the
    // same finger's up, as in "M1@1 E1 M1@7".
    const Case cases[] = {
        {"one finger's moves: the latest", {{S, 1, .5f}, {M, 1, .1f}, {M, 1, .2f}, {M, 1, .3f}}, "S1 M1@3"},
        {"moves before the up", {{S, 1, .5f}, {M, 1, .1f}, {M, 1, .4f}, {E, 1, .5f}}, "S1 M1@4 E1"},
        {"taps are never merged", {{S, 1, .5f}, {E, 1, .5f}, {S, 1, .5f}, {E, 1, .5f}}, "S1 E1 S1 E1"},
        {"a move after an up is new", {{M, 1, .1f}, {E, 1, .5f}, {M, 1, .2f}, {M, 1, .7f}}, "M1@1 E1 M1@7"},
        {"two fingers",
         {{S, 1, .5f}, {S, 2, .5f}, {M, 1, .1f}, {M, 2, .2f}, {M, 1, .3f}, {M, 2, .4f}, {E, 2, .5f}},
         "S1 S2 M1@3 M2@4 E2"},
        {"another finger's down between moves", {{S, 1, .5f}, {M, 1, .1f}, {S, 2, .5f}, {M, 1, .6f}},
         "S1 M1@6 S2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TouchInbox inbox;
        for (const Step &step : c.steps)
            inbox.offer(touch(step.type, step.id, step.x));
        const TouchInbox::Taken taken = inbox.take();
        EXPECT_EQ(describe(taken.inputs), c.taken);
        EXPECT_EQ(taken.dropped, 0u);
        EXPECT_EQ(inbox.pendingCount(), 0u);
    }
}

TEST(TouchInbox, WakesTheConsumerOncePerBatchAndMergesRepeatedProblems)
{
    TouchInbox inbox;
    // The return value is the wake-up: true for the offer that finds nothing waiting, false for
    // those that join the batch.
    EXPECT_TRUE(inbox.offer(touch(TouchType::start, 1)));
    EXPECT_FALSE(inbox.offer(touch(TouchType::move, 1)));
    // A message that cannot be decoded is kept as a problem entry, and an identical one after it
    // raises the count instead of adding an entry.
    EXPECT_FALSE(inbox.offer(QByteArray::fromHex("3210080212"))); // cut short
    EXPECT_FALSE(inbox.offer(QByteArray::fromHex("3210080212")));
    EXPECT_FALSE(inbox.offer(receiver::keyEventMessage(true, 4))); // no touch: nothing kept
    EXPECT_EQ(describe(inbox.take().inputs), "S1 M1@5 ?2");
    // The take above emptied the inbox, so the next offer has to wake the consumer again, even for
    // an up.
    EXPECT_TRUE(inbox.offer(touch(TouchType::end, 1)));
}

TEST(TouchInbox, OffDropsMessagesWithoutDecodingThem)
{
    std::atomic<int> decoded{0};
    // Counts each call and then decodes as usual, so the inbox behaves normally while the test
    // sees whether decoding happened.
    TouchInbox inbox([&](const QByteArray &bytes, QString *error) {
        ++decoded;
        return decodeEventMessage(bytes, error);
    });
    inbox.setAccepting(false);
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(inbox.offer(touch(TouchType::move, 1)));
    EXPECT_EQ(decoded, 0);
    EXPECT_EQ(inbox.pendingCount(), 0u);
    inbox.setAccepting(true);
    inbox.offer(touch(TouchType::start, 1));
    // One offer after switching on gives exactly one decode, which proves that the zero above came
    // from the switch and not from an unused decoder.
    EXPECT_EQ(decoded, 1);
}

TEST(TouchInbox, WhatWaitsIsBoundedAndTheDropsAreCounted)
{
    TouchInbox inbox;
    // Downs of ever new fingers: nothing to merge.
    for (quint32 id = 0; id < TouchInbox::kMaxPending + 5; ++id)
        inbox.offer(touch(TouchType::start, id));
    const TouchInbox::Taken taken = inbox.take();
    EXPECT_EQ(taken.inputs.size(), TouchInbox::kMaxPending);
    EXPECT_EQ(taken.dropped, 5u);
    // The newest are dropped, not the oldest: ids count from 0, so the last one kept is
    // kMaxPending - 1 and the five after it are lost.
    EXPECT_EQ(taken.inputs.back().id, quint32(TouchInbox::kMaxPending - 1));
}

// The engine's thread offers while the main thread takes: every finger's
// down comes before its moves and its up, each exactly once.
TEST(TouchInbox, AProducerAndAConsumerOnTwoThreads)
{
    TouchInbox inbox;
    constexpr quint32 fingers = 200;
    // Each finger sends 52 messages, one after another, with no overlap between fingers. The
    // checks at the end rely on that order.
    std::thread producer([&] {
        for (quint32 id = 0; id < fingers; ++id) {
            inbox.offer(touch(TouchType::start, id));
            for (int i = 0; i < 50; ++i)
                inbox.offer(touch(TouchType::move, id, float(i) / 50));
            inbox.offer(touch(TouchType::end, id));
        }
    });
    std::vector<TouchInput> all;
    bool done = false;
    while (!done) {
        // The size test comes first and keeps back() off an empty vector; 400 is the least that
        // 200 downs and 200 ups can give. It is evaluated before the take, so one more take
        // follows after the last up is seen.
        done = all.size() >= 2 * fingers && all.back().action == TouchAction::end && all.back().id == fingers - 1;
        auto taken = inbox.take();
        // How much waits depends on scheduling, but merging leaves at most a down, one move and an
        // up per finger: 600 entries if the consumer never ran. A kMaxPending below that could
        // make this check fail by chance.
        EXPECT_EQ(taken.dropped, 0u);
        all.insert(all.end(), taken.inputs.begin(), taken.inputs.end());
        if (!done)
            std::this_thread::yield();
    }
    producer.join();
    auto rest = inbox.take();
    all.insert(all.end(), rest.inputs.begin(), rest.inputs.end());
    // The id all inputs must carry now; it advances on an up alone. A late move, a repeated up or
    // a finger out of turn therefore fails the id check, and a second down fails on the flag.
    quint32 expected = 0;
    bool down = false;
    for (const TouchInput &input : all) {
        ASSERT_EQ(input.id, expected);
        if (input.action == TouchAction::start) {
            EXPECT_FALSE(down);
            down = true;
        } else if (input.action == TouchAction::move) {
            EXPECT_TRUE(down);
        } else {
            EXPECT_TRUE(down);
            down = false;
            ++expected;
        }
    }
    EXPECT_EQ(expected, fingers);
}

// Keeps the action and the finger and ignores position and the rest, so expected calls can be
// written as plain pairs.
struct RecordingInjector : InputInjector {
    std::vector<std::pair<TouchAction, quint32>> calls;
    void sendNormalizedTouch(TouchAction action, quint32 id, double, double, qint64, bool) override
    {
        calls.emplace_back(action, id);
    }
};

TEST(TouchbackFingers, AtMostTenAreTrackedAndTheOldestIsLifted)
{
    auto injector = std::make_shared<RecordingInjector>();
    TouchbackSessionView view;
    // All three flags are set so that touches get injected; the session callback below copies the
    // view, which stays fixed for this test.
    view.isScreenSource = view.touchbackEnabled = view.streamLive = true;
    TouchbackHandler::Environment env;
    env.injector = injector;
    env.session = [view] { return view; };
    TouchbackHandler handler(env);

    for (quint32 id = 1; id <= 12; ++id)
        handler.onTouchMessage(touch(TouchType::start, id));
    // With ten as the limit, finger 11 pushes out 1 and finger 12 pushes out 2, leaving 3 to 12.
    EXPECT_EQ(handler.touchStates().size(), TouchbackHandler::kMaxFingers);
    EXPECT_FALSE(handler.touchStates().contains(1));
    EXPECT_FALSE(handler.touchStates().contains(2));
    EXPECT_TRUE(handler.touchStates().contains(12));
    // The 11th went down after finger 1 was lifted, the 12th after finger 2.
    const std::vector<std::pair<TouchAction, quint32>> around11{
        {TouchAction::start, 10}, {TouchAction::end, 1}, {TouchAction::start, 11}, {TouchAction::end, 2},
        {TouchAction::start, 12}};
    // Twelve downs and two lifts. The lift is injected before the new finger's down, so the
    // injector never holds more than ten either.
    ASSERT_EQ(injector->calls.size(), 14u);
    EXPECT_EQ(std::vector(injector->calls.end() - 5, injector->calls.end()), around11);

    // A receiver making up ids: a move of each new one tracks it, and still
    // no more than ten.
    TouchInbox inbox;
    // 100000 ids, handed over at each multiple of 1000; the last 99 are left for the take after
    // the loop.
    for (quint32 id = 100; id < 100100; ++id) {
        inbox.offer(touch(TouchType::move, id));
        if (id % 1000 == 0)
            handler.onTouchInputs(inbox.take());
    }
    handler.onTouchInputs(inbox.take());
    EXPECT_EQ(handler.touchStates().size(), TouchbackHandler::kMaxFingers);
    // An end of a finger no longer tracked is still injected, with no other.
    injector->calls.clear();
    handler.onTouchMessage(touch(TouchType::end, 1));
    EXPECT_EQ(injector->calls, (std::vector<std::pair<TouchAction, quint32>>{{TouchAction::end, 1}}));
}

TEST(TouchbackFingers, TakenInputsAreDroppedWhileTouchesCannotBeInjected)
{
    auto injector = std::make_shared<RecordingInjector>();
    TouchbackSessionView view;
    view.isScreenSource = view.streamLive = true;
    view.touchbackEnabled = false;
    TouchbackHandler::Environment env;
    env.injector = injector;
    // Captured by reference, unlike in the test above, so that changing the flag below reaches the
    // handler without building a new one.
    env.session = [&view] { return view; };
    TouchbackHandler handler(env);
    TouchInbox inbox;
    inbox.offer(touch(TouchType::start, 1));
    // The batch has left the inbox by now, so a handler that ignores it loses it for good.
    handler.onTouchInputs(inbox.take());
    EXPECT_TRUE(injector->calls.empty());
    view.touchbackEnabled = true;
    inbox.offer(touch(TouchType::start, 1));
    inbox.offer(touch(TouchType::end, 1));
    handler.onTouchInputs(inbox.take());
    // Just the new down and up: three calls would mean that the down from before was held back and
    // replayed.
    EXPECT_EQ(injector->calls.size(), 2u);
}

} // namespace
