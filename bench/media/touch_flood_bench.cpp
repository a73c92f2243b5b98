// A touch flood from the receiver (ten fingers moving, thousands of messages
// a second) and what it costs the main thread, where touches are injected,
// and the engine's thread, where they arrive:
//   BM_TouchPerMessageOnTheMainThread   the whole message handled where it
//                                       is injected (decode, smoothing,
//                                       injection): what every message cost
//                                       the main thread before the inbox
//   BM_TouchOfferOnTheEngineThread      decode and merge into the inbox
//   BM_TouchBatchOnTheMainThread/N      the main thread's share of N
//                                       messages that gathered between two
//                                       of its turns (take, then inject what
//                                       is left after merging); the counter
//                                       main_time_per_message is per message
//   BM_TouchOfferWhileOff               a message while touchback is off
//   BM_TouchMadeUpFingerIds             a receiver inventing a finger id per
//                                       message: fingers tracked and resident
//                                       memory growth after a million ids
// The injector does nothing (the X server's share is the same either way).
#include "media/touchback/touch_inbox.h"
#include "media/touchback/touchback_handler.h"
#include "receiver/media/touch_wire.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

#include <unistd.h>

using namespace quorvel;
using receiver::TouchType;

namespace {

struct NullInjector : InputInjector {
    void sendNormalizedTouch(TouchAction, quint32, double, double, qint64, bool) override {}
};

TouchbackHandler makeHandler()
{
    TouchbackSessionView view;
    view.isScreenSource = view.touchbackEnabled = view.streamLive = true;
    TouchbackHandler::Environment env;
    env.injector = std::make_shared<NullInjector>();
    env.session = [view] { return view; };
    return TouchbackHandler(env);
}

// Ten fingers sweeping across the screen: moves, each finger in turn.
std::vector<QByteArray> flood(int count)
{
    std::vector<QByteArray> messages;
    messages.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const quint32 finger = quint32(i % 10);
        const float t = float(i % 997) / 997.f;
        messages.push_back(receiver::touchEventMessage(TouchType::move, {{finger, t, 0.1f * float(finger)}}));
    }
    return messages;
}

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_TouchPerMessageOnTheMainThread(benchmark::State &state)
{
    TouchbackHandler handler = makeHandler();
    const std::vector<QByteArray> messages = flood(10000);
    size_t i = 0;
    for (auto _ : state) {
        handler.onTouchMessage(messages[i]);
        i = (i + 1) % messages.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TouchPerMessageOnTheMainThread);

void BM_TouchOfferOnTheEngineThread(benchmark::State &state)
{
    TouchInbox inbox;
    const std::vector<QByteArray> messages = flood(10000);
    size_t i = 0;
    for (auto _ : state) {
        inbox.offer(messages[i]);
        i = (i + 1) % messages.size();
        if (i == 0) {
            state.PauseTiming();
            inbox.take();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TouchOfferOnTheEngineThread);

void BM_TouchBatchOnTheMainThread(benchmark::State &state)
{
    TouchbackHandler handler = makeHandler();
    TouchInbox inbox;
    const int batch = int(state.range(0));
    const std::vector<QByteArray> messages = flood(batch);
    for (auto _ : state) {
        state.PauseTiming();
        for (const QByteArray &message : messages)
            inbox.offer(message);
        state.ResumeTiming();
        handler.onTouchInputs(inbox.take());
    }
    // Seconds of the main thread per message.
    state.counters["main_time_per_message"] =
        benchmark::Counter(double(state.iterations()) * batch, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TouchBatchOnTheMainThread)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

void BM_TouchOfferWhileOff(benchmark::State &state)
{
    TouchInbox inbox;
    inbox.setAccepting(false);
    const std::vector<QByteArray> messages = flood(1000);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(inbox.offer(messages[i]));
        i = (i + 1) % messages.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TouchOfferWhileOff);

void BM_TouchMadeUpFingerIds(benchmark::State &state)
{
    for (auto _ : state) {
        TouchbackHandler handler = makeHandler();
        TouchInbox inbox;
        const long before = residentKiB();
        for (quint32 id = 0; id < 1000000; ++id) {
            inbox.offer(receiver::touchEventMessage(TouchType::start, {{id, 0.5f, 0.5f}}));
            if (id % 100 == 99)
                handler.onTouchInputs(inbox.take());
        }
        handler.onTouchInputs(inbox.take());
        state.counters["fingers_tracked"] = double(handler.touchStates().size());
        state.counters["resident_growth_KiB"] = double(residentKiB() - before);
    }
}
BENCHMARK(BM_TouchMadeUpFingerIds)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
