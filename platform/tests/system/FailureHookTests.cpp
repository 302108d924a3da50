/*
 * Checks which failures reach the platform's uncaught exception handler and which source they
 * carry: unobserved task errors, exceptions from Qt event handlers and posted callbacks, and
 * std::terminate. The fixture's handler stores text and source under a lock, as reports can come
 * from other threads, and the tests read a copy taken under the same lock. A test that installs
 * its own handler replaces this one, and the stored list then stops growing.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <thread>

#include "core/async/Task.h"
#include "platform/Platform.h"
#include "platform/os/Handler.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

struct Failure {
    std::string What;
    FailureSource Source;
};

// Rethrowing is how the content of an exception_ptr is reached. What does not derive from
// std::exception becomes "?". The pointer must not be null, since rethrowing a null one is
// undefined.
std::string WhatOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "?";
    }
}

class FailureHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.GetPlatform().SetUncaughtExceptionHandler([this](std::exception_ptr error, FailureSource source) {
            std::lock_guard lock(mutex);
            failures.push_back({WhatOf(error), source});
        });
    }
    // Hands out a copy, so the caller can go through it without the lock while reports still come
    // in.
    std::vector<Failure> Failures() {
        std::lock_guard lock(mutex);
        return failures;
    }
    PlatformHarness harness;
    std::mutex mutex;
    std::vector<Failure> failures;
};

class ThrowingObject : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("event handler failed");
        return QObject::event(e);
    }
};

TEST_F(FailureHookTest, UnobservedTaskFailuresReachTheHandler) {
    {
        // The inner block lets go of the task before the check. While somebody still holds it, the
        // error could yet be looked at, so it is not reported.
        Core::TaskCompletionSource<int> source;
        source.SetException(std::make_exception_ptr(std::runtime_error("nobody looked")));
    }
    auto failures = Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].What, "nobody looked");
    EXPECT_EQ(failures[0].Source, FailureSource::UnobservedTask);

    // An observed failure is not reported.
    {
        Core::TaskCompletionSource<int> source;
        source.SetException(std::make_exception_ptr(std::runtime_error("seen")));
        // Asking for the exception is what counts as observing it, so the total stays at the 1
        // from the first half.
        EXPECT_TRUE(source.GetTask().Exception());
    }
    EXPECT_EQ(Failures().size(), 1u);
}

TEST_F(FailureHookTest, ExceptionsEscapingQtEventHandlersReachTheHandler) {
    ThrowingObject object;
    QEvent sent(QEvent::User);
    // The exception is caught on its way out of the event handler, so sendEvent returns normally,
    // with false.
    EXPECT_FALSE(QCoreApplication::sendEvent(&object, &sent));
    // postEvent takes ownership and deletes the event after delivery, so this one must be on the
    // heap, unlike the one sent directly.
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    harness.RunUntilIdle();

    const auto failures = Failures();
    ASSERT_EQ(failures.size(), 2u);
    for (const auto& failure : failures) {
        EXPECT_EQ(failure.What, "event handler failed");
        EXPECT_EQ(failure.Source, FailureSource::EventHandler);
    }
}

TEST_F(FailureHookTest, TheFirstFailureIsKeptAndCallsNeverOverlap) {
    Handler handler;
    // Goes to the fixture's handler and takes the place of the first failure before a thread
    // starts, so none of the six later reports can claim it.
    handler.Post([] { throw std::runtime_error("first"); });
    harness.RunUntilIdle();

    std::atomic<int> inside{0}, most{0};
    harness.GetPlatform().SetUncaughtExceptionHandler([&](std::exception_ptr, FailureSource) {
        // The result is the number of calls inside the handler at this moment. The sleep of 1 ms
        // keeps each call in there long enough for an overlap to show as 2 or more.
        const int now = ++inside;
        most = std::max(most.load(), now);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --inside;
        // A failure of the handler itself is logged, never handed back to it.
        throw std::runtime_error("handler failed");
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([] {
            Platform::ReportFailure(std::make_exception_ptr(std::runtime_error("later")), FailureSource::UnobservedTask);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(WhatOf(Platform::FirstFailure()), "first");
    // Only the posted failure is here, because the six later ones went to the handler that
    // replaced the fixture's.
    const auto failures = Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Source, FailureSource::Callback);
}

TEST(FailureHookDeathTest, TerminateReportsTheFailureBeforeTheProcessEnds) {
    // The statement starts threads, so the child process runs the test binary afresh instead of
    // going on from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            PlatformHarness harness;
            harness.GetPlatform().SetUncaughtExceptionHandler([](std::exception_ptr error, FailureSource source) {
                if (source == FailureSource::Terminate) std::fprintf(stderr, "reported: %s\n", WhatOf(error).c_str());
            });
            std::thread([] {
                try {
                    throw std::runtime_error("fatal");
                } catch (...) {
                    // Called inside the catch block, where the exception is still the current one,
                    // so its text can be reported.
                    std::terminate();
                }
            }).join();
        },
        "reported: fatal");
}

}  // namespace
}  // namespace Tavro::Platform::Tests
