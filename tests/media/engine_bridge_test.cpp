// The hand-over from engine threads to the main thread that the sender's
// session and the remote-screen sessions share: work queued from another
// thread runs on the main thread, and none runs once the bridge is closed,
// its guard is gone, or (for an exception) past the dispatch.
#include "log_capture.h"
#include "media/rtc/engine_bridge.h"
#include "test_support.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace quorvel;

namespace {

struct Target {
    int runs = 0;
    QThread *ranOn = nullptr;
};

// Posts one piece of work from a thread of its own and waits for that thread.
void postFromThread(const std::shared_ptr<EngineBridge<Target>> &bridge)
{
    std::thread([bridge] {
        bridge->post([](Target *target) {
            ++target->runs;
            target->ranOn = QThread::currentThread();
        });
    }).join();
}

} // namespace

TEST(EngineBridge, WorkRunsOnTheMainThreadOnlyWhileOpenAndGuarded)
{
    QObject guard;
    Target target;
    auto bridge = std::make_shared<EngineBridge<Target>>(&guard, &target);
    postFromThread(bridge);
    ASSERT_TRUE(test::waitFor([&] { return target.runs == 1; }));
    EXPECT_EQ(target.ranOn, QThread::currentThread());

    // Queued before the close, dropped after it; posts after it are not queued.
    postFromThread(bridge);
    bridge->close();
    postFromThread(bridge);
    QCoreApplication::processEvents();
    EXPECT_EQ(target.runs, 1);

    // A guard deleted while work is queued.
    auto guard2 = std::make_unique<QObject>();
    auto bridge2 = std::make_shared<EngineBridge<Target>>(guard2.get(), &target);
    postFromThread(bridge2);
    guard2.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(target.runs, 1);
}

TEST(EngineBridge, AnExceptionStopsAtTheDispatch)
{
    test::LogCapture logs;
    QObject guard;
    Target target;
    auto bridge = std::make_shared<EngineBridge<Target>>(&guard, &target);
    bridge->post([](Target *) { throw std::runtime_error("broken callback"); });
    bridge->post([](Target *t) { ++t->runs; });
    ASSERT_TRUE(test::waitFor([&] { return target.runs == 1; }));
    EXPECT_TRUE(logs.messages().contains(QStringLiteral("Unhandled exception")))
        << logs.messages().join(u'\n').toStdString();
}
