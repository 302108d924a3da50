/*
 * Covers tasks, completion sources, cancellation, timers, the semaphore, the lazy task and the
 * thread pool. Most tests use the TaskTest fixture, where time moves only when a test advances the
 * manual clock and unobserved failures are counted. Small coroutines at the top await a task and
 * pass on its value, failure or thread id, so that a test can start one, complete its input by
 * hand and look at the outcome. The last two tests run without the fixture and take real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/async/AsyncSemaphore.h"
#include "core/async/ManualClock.h"
#include "core/async/ManualSynchronizationContext.h"
#include "core/async/Task.h"

using namespace Tavro::Core;
using namespace std::chrono_literals;

namespace {

// Installs a manual clock and a handler that counts unobserved failures for one test.
class TaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::SetCurrent(clock);
        UnobservedTaskExceptions::SetHandler([this](std::exception_ptr) { ++unobserved; });
    }
    // Both hooks are global and the handler captures this fixture, so they must be withdrawn
    // before the fixture is destroyed.
    void TearDown() override {
        UnobservedTaskExceptions::SetHandler(nullptr);
        Clock::SetCurrent(nullptr);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualSynchronizationContext> context = std::make_shared<ManualSynchronizationContext>();
    std::atomic<int> unobserved{0};
};

Task<int> Doubled(Task<int> input) {
    const int value = co_await input;
    co_return value * 2;
}

// The gate lets a test decide when the failure happens: the throw comes only after the awaiting
// tasks have been chained to this one.
Task<int> Failing(Task<> gate) {
    co_await gate;
    throw InvalidOperationException("broken");
}

Task<int> PassesOn(Task<int> inner) {
    const int value = co_await inner;
    co_return value + 1;
}

// Reports the thread that runs the code after the await, which shows where the continuation was
// scheduled.
Task<std::thread::id> ResumedThreadAfter(Task<> awaited) {
    co_await awaited;
    co_return std::this_thread::get_id();
}

}  // namespace

TEST_F(TaskTest, ContinuesOnTheCapturedContextAfterCompletionOnAnotherThread) {
    TaskCompletionSource<> source;
    Task<std::thread::id> resumed;
    {
        // The context needs to be current only while the coroutine starts and suspends, since the
        // await captures it then. The completing thread below has no such context.
        SynchronizationContextScope scope(context);
        resumed = ResumedThreadAfter(source.GetTask());
    }
    std::thread([&] { source.SetResult(); }).join();
    // The join guarantees that the source is already completed here. The continuation is merely
    // queued on the context, so nothing has run it yet.
    EXPECT_FALSE(resumed.IsCompleted());
    // RunUntil runs the queued continuation on this thread, which is why the thread ids match
    // below.
    ASSERT_TRUE(context->RunUntil([&] { return resumed.IsCompleted(); }));
    EXPECT_EQ(resumed.Result(), std::this_thread::get_id());
}

TEST_F(TaskTest, WithoutContextContinuesInlineForCoroutinesAndOffTheCallerForSources) {
    TaskCompletionSource<> source;
    auto resumed = ResumedThreadAfter(source.GetTask());
    source.SetResult();
    // A completion source never runs continuations inside the completing call.
    EXPECT_NE(resumed.Result(), std::this_thread::get_id());
}

TEST_F(TaskTest, FailuresTravelThroughChainsOfAwaits) {
    TaskCompletionSource<> gate;
    // The exception thrown in Failing has to cross two awaits, in Doubled and in PassesOn, before
    // Wait rethrows it with its type and text intact.
    auto chain = PassesOn(Doubled(Failing(gate.GetTask())));
    gate.SetResult();
    try {
        chain.Wait();
        FAIL() << "no failure arrived";
    } catch (const InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "broken");
    }
    EXPECT_TRUE(chain.IsFaulted());
}

TEST_F(TaskTest, SeveralAwaitersOfOneTaskAllReceiveTheResult) {
    TaskCompletionSource<int> source;
    auto shared = source.GetTask();
    std::vector<Task<int>> awaiters;
    // All three coroutines suspend on the same task before it has a value; each then doubles 21 on
    // its own.
    for (int i = 0; i < 3; ++i) awaiters.push_back(Doubled(shared));
    source.SetResult(21);
    for (auto& awaiter : awaiters) EXPECT_EQ(awaiter.Result(), 42);
}

TEST_F(TaskTest, FirstCompletionWins) {
    TaskCompletionSource<int> source;
    EXPECT_TRUE(source.TrySetResult(1));
    EXPECT_FALSE(source.TrySetResult(2));
    EXPECT_FALSE(source.TrySetCanceled());
    // The Try forms report a lost race by returning false, while the plain form throws. The value
    // stays 1, from the first call.
    EXPECT_THROW(source.SetResult(3), InvalidOperationException);
    EXPECT_EQ(source.GetTask().Result(), 1);
}

TEST_F(TaskTest, DelayCompletesWhenTheClockReachesItsDueTime) {
    auto delay = Task<>::Delay(200ms);
    clock->Advance(199ms);
    EXPECT_FALSE(delay.IsCompleted());
    // Advances 199 ms and then 1 ms, which lands exactly on the 200 ms due time, so the due moment
    // itself counts as reached.
    clock->Advance(1ms);
    delay.Wait();
    EXPECT_TRUE(delay.IsCompletedSuccessfully());
}

TEST_F(TaskTest, DelayIsCanceledBeforeAndDuringTheWait) {
    CancellationTokenSource before;
    before.Cancel();
    // A token that is cancelled beforehand gives a cancelled task at once, without moving the
    // clock.
    EXPECT_TRUE(Task<>::Delay(1s, before.Token()).IsCanceled());

    CancellationTokenSource during;
    auto delay = Task<>::Delay(1s, during.Token());
    during.Cancel();
    EXPECT_THROW(delay.Wait(), OperationCanceledException);
    EXPECT_TRUE(delay.IsCanceled());
    // Cancelling must also take the timer out of the clock; otherwise an entry would stay behind
    // for a delay nobody waits for.
    EXPECT_EQ(clock->PendingTimers(), 0u);
}

TEST_F(TaskTest, CancelAfterAndLinkedTokens) {
    CancellationTokenSource timeout;
    timeout.CancelAfter(5s);
    CancellationTokenSource other;
    auto linked = CancellationTokenSource::CreateLinkedTokenSource(timeout.Token(), other.Token());
    int callbacks = 0;
    auto registration = linked.Token().Register([&] { ++callbacks; });

    clock->Advance(4999ms);
    EXPECT_FALSE(linked.IsCancellationRequested());
    // The two steps add up to the 5 s timeout. Cancellation flows from the source to the linked
    // token and not sideways, so the other source stays uncancelled.
    clock->Advance(1ms);
    EXPECT_TRUE(timeout.IsCancellationRequested());
    EXPECT_TRUE(linked.IsCancellationRequested());
    EXPECT_FALSE(other.IsCancellationRequested());
    EXPECT_EQ(callbacks, 1);

    // A registration on a cancelled token runs at once.
    auto late = linked.Token().Register([&] { ++callbacks; });
    EXPECT_EQ(callbacks, 2);
}

TEST_F(TaskTest, DisposedRegistrationNeverRuns) {
    CancellationTokenSource source;
    bool ran = false;
    auto registration = source.Token().Register([&] { ran = true; });
    registration.Dispose();
    source.Cancel();
    EXPECT_FALSE(ran);
}

TEST_F(TaskTest, UnobservedFailureIsReportedOnceAndObservedOneNever) {
    {
        auto failed = Task<>::FromException<int>(std::make_exception_ptr(std::runtime_error("lost")));
        // Two handles share one failed task. The count of 1 after the scope shows that the report
        // is made per task and not per handle.
        auto copy = failed;
    }
    EXPECT_EQ(unobserved.load(), 1);
    {
        auto failed = Task<>::FromException<int>(std::make_exception_ptr(std::runtime_error("seen")));
        // Reading the result rethrows the failure, which counts as observing it, so dropping the
        // task afterwards reports nothing.
        EXPECT_THROW(failed.Result(), std::runtime_error);
    }
    {
        // Cancellation is not a failure, so an unobserved cancelled task leaves the count at 1.
        auto canceled = Task<>::FromCanceled<int>();
    }
    EXPECT_EQ(unobserved.load(), 1);
}

TEST_F(TaskTest, WhenAllRethrowsTheFirstFailureAndObservesEveryMember) {
    std::vector<Task<int>> members;
    members.push_back(Task<>::FromResult(1));
    members.push_back(Task<>::FromException<int>(std::make_exception_ptr(std::runtime_error("first"))));
    members.push_back(Task<>::FromException<int>(std::make_exception_ptr(std::logic_error("second"))));
    auto all = Task<>::WhenAll(std::move(members));
    EXPECT_THROW(all.Wait(), std::runtime_error);
    // Failures are reported when the last handle goes, so the combined task is dropped before the
    // count is checked. The second failure was never rethrown to the test, yet it must count as
    // observed.
    all = {};
    EXPECT_EQ(unobserved.load(), 0);

    std::vector<Task<int>> good;
    good.push_back(Task<>::FromResult(1));
    good.push_back(Task<>::FromResult(2));
    // The results keep the order of the members.
    EXPECT_EQ(Task<>::WhenAll(std::move(good)).Result(), (std::vector<int>{1, 2}));
}

TEST_F(TaskTest, WhenAnyYieldsTheFirstCompletedMemberEvenWhenItFailed) {
    TaskCompletionSource<int> slow;
    TaskCompletionSource<int> failing;
    std::vector<Task<int>> members{slow.GetTask(), failing.GetTask()};
    auto any = Task<>::WhenAny(members);
    failing.SetException(std::make_exception_ptr(std::runtime_error("gone")));
    // The outer task succeeds even though the member failed: its result is the member task itself,
    // and the failure appears only when that one is waited for.
    auto first = any.Result();
    EXPECT_TRUE(first.IsFaulted());
    EXPECT_THROW(first.Wait(), std::runtime_error);
    slow.SetResult(5);
}

TEST_F(TaskTest, WaitBlocksUntilPoolWorkFinishes) {
    std::atomic<bool> ran{false};
    auto work = Task<>::Run([&] {
        std::this_thread::sleep_for(20ms);
        ran = true;
        return 7;
    });
    EXPECT_EQ(work.Result(), 7);
    EXPECT_TRUE(ran.load());

    // The work returns a task itself. Run unwraps it, so the result is the inner 9 and not a task.
    auto nested = Task<>::Run([]() -> Task<int> { co_return 9; });
    EXPECT_EQ(nested.Result(), 9);
}

TEST_F(TaskTest, ResumeBackgroundLeavesTheCallerThread) {
    // The lambda object is gone at the end of this statement while its coroutine may still be
    // running. That works because it captures nothing; captured values would be read from a
    // destroyed object.
    auto worker = []() -> Task<std::thread::id> {
        co_await ResumeBackground();
        co_return std::this_thread::get_id();
    }();
    EXPECT_NE(worker.Result(), std::this_thread::get_id());
}

TEST_F(TaskTest, SemaphoreLimitsConcurrencyAndCancelsWaits) {
    AsyncSemaphore semaphore(1);
    // The single permit goes to the first wait at once, and the second and third have to queue.
    auto first = semaphore.WaitAsync();
    EXPECT_TRUE(first.IsCompletedSuccessfully());
    auto second = semaphore.WaitAsync();
    CancellationTokenSource cancel;
    auto third = semaphore.WaitAsync(cancel.Token());
    EXPECT_FALSE(second.IsCompleted());
    cancel.Cancel();
    EXPECT_THROW(third.Wait(), OperationCanceledException);
    // The cancelled third wait must not use up a permit: this release lets the second wait
    // through, and the next one brings the count back to 1.
    semaphore.Release();
    second.Wait();
    semaphore.Release();
    EXPECT_EQ(semaphore.CurrentCount(), 1);
}

TEST_F(TaskTest, LazyTaskIsMadeOnceUnderConcurrentFirstUse) {
    std::atomic<int> made{0};
    // Every thread may be the first to ask, yet the factory must run once and all of them must see
    // its 3.
    AsyncLazy<int> lazy([&] {
        ++made;
        return Task<>::FromResult(3);
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { EXPECT_EQ(lazy.GetAsync().Result(), 3); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(made.load(), 1);
}

TEST(SystemClockTest, CancellingTheNextTimerWhileTheClockWaitsForItIsSafe) {
    // The timer thread waits for the earliest timer; cancelling exactly that one must not leave it
    // waiting on freed state, and later timers still fire.
    for (int i = 0; i < 20; ++i) {
        CancellationTokenSource cancel;
        auto longDelay = Task<>::Delay(10s, cancel.Token());
        // Gives the timer thread a moment to start waiting for the long delay, so that the cancel
        // hits it in that state.
        std::this_thread::sleep_for(1ms);
        cancel.Cancel();
        EXPECT_THROW(longDelay.Wait(), OperationCanceledException);
    }
    EXPECT_TRUE(Task<>::Delay(5ms).Wait(5s));
}

// A program waits for the pool as it ends: the wait covers work that is queued, running, and
// posted by running work, and gives up at its limit when work blocks.
TEST(ThreadPoolTest, WaitForIdleCoversChainedWorkAndGivesUpAtItsLimit) {
    std::atomic<int> done{0};
    ThreadPool::Post([&] {
        std::this_thread::sleep_for(20ms);
        ThreadPool::Post([&] {
            std::this_thread::sleep_for(20ms);
            ++done;
        });
        ++done;
    });
    // The inner work is posted from a running item, before that item ends, so the pool does not
    // become idle between the two. Both increments are therefore done when the wait succeeds.
    EXPECT_TRUE(ThreadPool::WaitForIdle(5s));
    EXPECT_EQ(done.load(), 2);

    // The posted work holds a reference to this local flag, so the test must see the pool idle
    // again before it returns.
    std::atomic<bool> release{false};
    ThreadPool::Post([&] {
        while (!release) std::this_thread::sleep_for(1ms);
    });
    // The work loops until released, so a 50 ms limit has to run out with false.
    EXPECT_FALSE(ThreadPool::WaitForIdle(50ms));
    release = true;
    EXPECT_TRUE(ThreadPool::WaitForIdle(5s));
}
