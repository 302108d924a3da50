/*
 * Pins down the rules of Event: handler order, token handling, errors, changes made during a
 * raise, and use from several threads. The single-threaded tests come first. The threaded ones use
 * promises and joins to fix the order of steps, so moving a wait or a join can turn them into a
 * deadlock or an empty check.
 */
#include "core/Event.h"

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Tavro::Core {
namespace {

TEST(EventTests, RaiseCallsHandlersInSubscriptionOrderUntilTheyAreRemoved) {
    Event<const std::string&> event;
    std::vector<std::string> calls;
    auto first = event.Subscribe([&](const std::string& s) { calls.push_back("1:" + s); });
    auto second = event.Subscribe([&](const std::string& s) { calls.push_back("2:" + s); });
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.IsValid());

    event.Raise("a");
    EXPECT_TRUE(event.Unsubscribe(first));
    // Unsubscribe reports whether it removed something, so a spent token and a default-constructed
    // one both give false.
    EXPECT_FALSE(event.Unsubscribe(first));
    EXPECT_FALSE(event.Unsubscribe(EventToken{}));
    event.Raise("b");
    event.Clear();
    event.Raise("c");

    EXPECT_EQ(calls, (std::vector<std::string>{"1:a", "2:a", "2:b"}));
    EXPECT_EQ(event.HandlerCount(), 0u);
}

TEST(EventTests, EmptyHandlerIsRefused) {
    Event<int> event;
    EXPECT_THROW(event.Subscribe({}), ArgumentNullException);
}

TEST(EventTests, FailingHandlerDoesNotStopTheOthersAndItsErrorSurfaces) {
    Event<int> event;
    int reached = 0;
    event.Subscribe([](int) { throw std::runtime_error("boom"); });
    event.Subscribe([&](int v) { reached = v; });
    // Raise calls the remaining handlers before it rethrows, which is why reached is already 7
    // afterwards.
    EXPECT_THROW(event.Raise(7), std::runtime_error);
    EXPECT_EQ(reached, 7);
}

TEST(EventTests, HandlerMayRemoveItselfAndOthersDuringRaise) {
    Event<> event;
    // Both tokens are declared before subscribing because the first handler captures them by
    // reference and reads them only when raised, after both are assigned.
    EventToken self;
    EventToken other;
    int selfCalls = 0;
    int otherCalls = 0;
    self = event.Subscribe([&] {
        ++selfCalls;
        event.Unsubscribe(self);
        event.Unsubscribe(other);
    });
    other = event.Subscribe([&] { ++otherCalls; });
    event.Raise();
    event.Raise();
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(otherCalls, 0);  // removed before its turn came
}

TEST(EventTests, UnsubscribeWaitsForACallRunningOnAnotherThread) {
    Event<> event;
    std::promise<void> entered;
    std::promise<void> release;
    auto releaseFuture = release.get_future().share();
    std::atomic<bool> handlerDone{false};
    auto token = event.Subscribe([&] {
        entered.set_value();
        releaseFuture.wait();
        handlerDone = true;
    });
    std::thread raiser([&] { event.Raise(); });
    // Waits until the handler is really running; otherwise the remover could unsubscribe before
    // the raise and there would be no call to wait for.
    entered.get_future().wait();

    std::atomic<bool> unsubscribed{false};
    std::thread remover([&] {
        event.Unsubscribe(token);
        unsubscribed = true;
        // Once Unsubscribe has returned the handler has finished.
        EXPECT_TRUE(handlerDone.load());
    });
    // Gives the remover time to enter Unsubscribe, which must still be blocked because the handler
    // has not been released.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(unsubscribed.load());
    // Must come before the joins: the handler waits for this promise, and the remover waits for
    // the handler.
    release.set_value();
    remover.join();
    raiser.join();
    EXPECT_TRUE(unsubscribed.load());
}

TEST(EventTests, ConcurrentRaiseSubscribeAndUnsubscribeKeepCounts) {
    Event<int> event;
    std::atomic<long> total{0};
    std::atomic<bool> stop{false};
    auto keep = event.Subscribe([&](int v) { total += v; });
    std::vector<std::thread> raisers;
    std::atomic<long> raised{0};
    for (int i = 0; i < 3; ++i) {
        raisers.emplace_back([&] {
            while (!stop) {
                event.Raise(1);
                ++raised;
            }
        });
    }
    // Changes the handler list 200 times while three threads raise; the permanent handler must not
    // miss or repeat a call.
    for (int i = 0; i < 200; ++i) {
        auto token = event.Subscribe([](int) {});
        event.Unsubscribe(token);
    }
    stop = true;
    for (auto& t : raisers) t.join();
    // Each raise adds 1 to both counters. They are compared only after the joins, since a raiser
    // updates total before raised.
    EXPECT_EQ(total.load(), raised.load());
    EXPECT_TRUE(event.Unsubscribe(keep));
}

}  // namespace
}  // namespace Tavro::Core
