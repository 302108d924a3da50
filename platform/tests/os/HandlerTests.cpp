/*
 * Checks how posted work is ordered, delayed, cancelled and brought back to the main thread. Time
 * is simulated: the harness's Advance moves the clock and runs what has become due, whereas
 * advancing its clock alone fires timers and leaves their work queued until the loop is run. The
 * last tests cover a looper that ends on another thread and coroutines that resume through the
 * main loop. Tests with a Handler create the harness first, so that the handler meets the
 * simulated clock and loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <memory>
#include <thread>

#include "core/async/Clock.h"
#include "core/async/Task.h"
#include "platform/os/Handler.h"
#include "platform/os/Looper.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::Platform::Tests {
namespace {

using namespace std::chrono_literals;
using Testing::PlatformHarness;

TEST(HandlerTest, DelayedPostRunsAtItsTimeNotBefore) {
    PlatformHarness harness;
    Handler handler;
    int runs = 0;
    handler.PostDelayed([&] { ++runs; }, 200ms);
    // 199 ms and then 1 ms reach the due time of 200 ms exactly; the further second shows that the
    // post does not repeat.
    harness.Advance(199ms);
    EXPECT_EQ(runs, 0);
    harness.Advance(1ms);
    EXPECT_EQ(runs, 1);
    harness.Advance(1000ms);
    EXPECT_EQ(runs, 1);
}

TEST(HandlerTest, PendingPostsOutliveTheHandlerObject) {
    PlatformHarness harness;
    int runs = 0;
    {
        // The handler is destroyed before either post has run. Destruction cancels nothing, unlike
        // Release.
        Handler handler;
        handler.PostDelayed([&] { ++runs; }, 100ms);
        handler.Post([&] { ++runs; });
    }
    harness.Advance(100ms);
    EXPECT_EQ(runs, 2);
}

// A post still pending when everything goes (the long-press timer of a key still held) must not
// keep its clock alive: the clock's timer holds the post until it fires.
TEST(HandlerTest, APendingDelayedPostKeepsNoClockAlive) {
    std::weak_ptr<Core::IClock> clock;
    {
        PlatformHarness harness;
        // Held weakly, so that the test itself does not keep the clock alive.
        clock = Core::Clock::Current();
        Handler handler;
        handler.PostDelayed([] {}, 1000ms);
    }
    EXPECT_TRUE(clock.expired()) << "the clock and the pending post keep each other alive";
}

TEST(HandlerTest, PostsRunInTimeOrderThenPostOrder) {
    PlatformHarness harness;
    Handler handler;
    std::vector<std::string> order;
    // Posted out of time order on purpose. The two 200 ms posts tie and must keep their posting
    // order, and a single Advance crosses all the due times.
    handler.PostDelayed([&] { order.push_back("1000"); }, 1000ms);
    handler.PostDelayed([&] { order.push_back("200"); }, 200ms);
    handler.Post([&] { order.push_back("now-1"); });
    handler.Post([&] { order.push_back("now-2"); });
    handler.PostDelayed([&] { order.push_back("200b"); }, 200ms);
    harness.Advance(1500ms);
    EXPECT_EQ(order, (std::vector<std::string>{"now-1", "now-2", "200", "200b", "1000"}));
}

TEST(HandlerTest, RemovedCallbacksNeverRunAndOthersStay) {
    PlatformHarness harness;
    Handler handler;
    int removed = 0, kept = 0;
    // A named Runnable is needed because removal goes by its identity. It is posted twice, once
    // delayed and once not, and one RemoveCallbacks drops both: the count goes from 3 to 1.
    Runnable tick([&] { ++removed; });
    handler.PostDelayed(tick, 100ms);
    handler.Post(tick);
    handler.PostDelayed([&] { ++kept; }, 100ms);
    EXPECT_EQ(handler.PendingCount(), 3u);
    handler.RemoveCallbacks(tick);
    EXPECT_EQ(handler.PendingCount(), 1u);
    harness.Advance(500ms);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(kept, 1);
}

TEST(HandlerTest, RemovingAfterTheTimerFiredStillStopsIt) {
    PlatformHarness harness;
    Handler handler;
    int runs = 0;
    Runnable r([&] { ++runs; });
    handler.PostDelayed(r, 50ms);
    harness.Clock().Advance(50ms);  // the timer fired and queued the work, nothing ran yet
    // Removal has to reach work already moved from the timer to the queue. The harness's Advance
    // would have run that work, which is why only the clock is moved above.
    handler.RemoveCallbacks(r);
    harness.RunUntilIdle();
    EXPECT_EQ(runs, 0);
}

TEST(HandlerTest, ReleaseDropsPendingAndRefusesLaterPosts) {
    PlatformHarness harness;
    Handler handler;
    int runs = 0;
    handler.PostDelayed([&] { ++runs; }, 10ms);
    handler.Release();
    // After Release a post is refused with false instead of being kept.
    EXPECT_FALSE(handler.Post([&] { ++runs; }));
    harness.Advance(100ms);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(handler.IsReleased());
}

TEST(HandlerTest, NestedPostsRunOneTurnEach) {
    PlatformHarness harness;
    Handler handler;
    std::vector<int> order;
    handler.Post([&] {
        order.push_back(1);
        handler.Post([&] {
            order.push_back(2);
            handler.Post([&] { order.push_back(3); });
        });
    });
    // A post made inside a callback goes to the queue rather than running in place, so one turn
    // yields {1} and it takes three turns to reach {1, 2, 3}.
    EXPECT_TRUE(harness.RunOne());
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_TRUE(harness.RunOne());
    EXPECT_TRUE(harness.RunOne());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(HandlerTest, PostsFromOtherThreadsArriveOnTheMainLoop) {
    PlatformHarness harness;
    Handler handler;
    std::thread::id ranOn;
    std::thread worker([&] { handler.Post([&] { ranOn = std::this_thread::get_id(); }); });
    // Joining first guarantees that the post is queued before the loop runs; the main thread then
    // writes ranOn, so the two threads do not compete for it.
    worker.join();
    harness.RunUntilIdle();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(HandlerTest, ExceptionsInCallbacksReachTheHandlerAndTheLoopGoesOn) {
    PlatformHarness harness;
    std::vector<std::string> errors;
    // The handler receives an exception_ptr, so it has to rethrow to read the message.
    harness.GetPlatform().SetUncaughtExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& error) {
            errors.push_back(error.what());
        }
    });
    Handler handler;
    bool after = false;
    handler.Post([] { throw std::runtime_error("boom"); });
    handler.Post([&] { after = true; });
    harness.RunUntilIdle();
    EXPECT_EQ(errors, std::vector<std::string>{"boom"});
    EXPECT_TRUE(after);
}

// A pool thread that posts a continuation may hold the last reference to a looper that is
// going away, so the looper can end on that thread while its wake event is being delivered
// here. A freed looper reached by its wake event crashes or hangs this test.
TEST(LooperTest, ALooperEndingOnAnotherThreadWhileItsWakeIsDeliveredIsNotReached) {
    PlatformHarness harness;
    // The delay sweeps through 100 steps of 200 ns and starts again, so 5000 rounds make 50
    // sweeps. Round 250, for example, waits 50 * 200 ns = 10 µs.
    for (int round = 0; round < 5000; ++round) {
        auto looper = std::make_shared<Looper>();
        std::atomic<bool> posted{false};
        // The worker drops its reference 0–20 µs after posting, spread over the delivery.
        const auto drop = std::chrono::nanoseconds((round % 100) * 200);
        // The worker owns a reference of its own, and the lambda is mutable so that it can give
        // that reference up at a chosen moment.
        std::thread worker([held = looper, &posted, drop]() mutable {
            held->Post([] {});
            posted = true;
            // Spins instead of sleeping, because a sleep is too coarse for waits of a few
            // microseconds.
            for (auto until = std::chrono::steady_clock::now() + drop; std::chrono::steady_clock::now() < until;) {
            }
            held.reset();
        });
        // From here the worker holds the last reference, so the looper ends on its thread.
        looper.reset();
        while (!posted) std::this_thread::yield();
        // Runs while the worker may be dropping the looper, which is the overlap under test. The
        // second call, after the join, handles whatever arrived too late for this one.
        QCoreApplication::processEvents();
        worker.join();
        QCoreApplication::processEvents();
    }
    // Delivered explicitly, since processEvents called without a running event loop leaves
    // deferred deletions pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Returns the id of the thread on which the coroutine resumed, so the tests can compare it with
// their own.
Core::Task<std::thread::id> ContinueAfterAsync(Core::Task<int> work) {
    co_await work;
    co_return std::this_thread::get_id();
}

TEST(MainSynchronizationContextTest, AwaitsContinueOnTheMainLoop) {
    PlatformHarness harness;
    Core::TaskCompletionSource<int> source;
    auto task = ContinueAfterAsync(source.GetTask());
    std::thread worker([&] { source.SetResult(1); });
    // After the join the result is certainly set, so an unfinished task below means that the
    // continuation was queued and not merely late.
    worker.join();
    EXPECT_FALSE(task.IsCompleted());  // the continuation waits for the loop
    harness.RunUntilIdle();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), std::this_thread::get_id());
}

TEST(MainSynchronizationContextTest, PoolWorkComesBackToTheMainThread) {
    PlatformHarness harness;
    // The work finishes on a pool thread at an unknown moment, and one RunUntilIdle may find the
    // queue still empty, hence the loop until the task completes.
    auto task = ContinueAfterAsync(Core::Task<>::Run([] { return 3; }));
    while (!task.IsCompleted()) harness.RunUntilIdle();
    EXPECT_EQ(task.Result(), std::this_thread::get_id());
}

}  // namespace
}  // namespace Tavro::Platform::Tests
