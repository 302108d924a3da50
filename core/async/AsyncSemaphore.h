/*
 * Throttles coroutines with a counted semaphore, ties a slot to a scope through a lease, and
 * shares one lazily created task. A wait either takes a free slot or joins a first-in, first-out
 * queue; Release serves the front of that queue before it raises the count. Under m_mutex the
 * count is above zero only while the queue is empty. A lease only gives back, so WaitAsync must
 * have been awaited successfully before one is built.
 */
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "core/async/Task.h"

namespace Tavro::Core {

// Limits how many operations run at once; waits are awaitable and cancellable.
class AsyncSemaphore {
public:
    explicit AsyncSemaphore(int initialCount) : m_count(initialCount) {
        if (initialCount < 0) throw ArgumentOutOfRangeException("initialCount");
    }

    Task<> WaitAsync(CancellationToken token = {}) {
        // Tested before the count, so a cancelled caller takes no slot even when one is free.
        if (token.IsCancellationRequested()) return Task<>::FromCanceled<void>();
        std::lock_guard lock(m_mutex);
        if (m_count > 0) {
            --m_count;
            return Task<>::CompletedTask();
        }
        auto waiter = std::make_shared<Waiter>();
        m_waiters.push_back(waiter);
        if (token.CanBeCanceled()) {
            // The waiter owns the registration, so a strong capture here would make a cycle.
            std::weak_ptr<Waiter> weak = waiter;
            waiter->registration = token.Register([this, weak] {
                if (auto w = weak.lock()) {
                    {
                        std::lock_guard inner(m_mutex);
                        std::erase(m_waiters, w);
                    }
                    w->source.TrySetCanceled();
                }
            });
        }
        return waiter->source.GetTask();
    }

    // With two waiters and a count of 0, Release(3) completes both and leaves the count at 1.
    void Release(int count = 1) {
        for (int i = 0; i < count; ++i) {
            std::shared_ptr<Waiter> next;
            {
                std::lock_guard lock(m_mutex);
                if (m_waiters.empty()) {
                    ++m_count;
                    continue;
                }
                next = m_waiters.front();
                m_waiters.pop_front();
            }
            // Done outside the lock: dropping next destroys its registration, which blocks while a
            // cancellation callback runs on another thread, and that callback needs m_mutex.
            next->source.TrySetResult();
        }
    }

    int CurrentCount() const {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    struct Waiter {
        TaskCompletionSource<> source;
        CancellationRegistration registration;
    };

    mutable std::mutex m_mutex;
    int m_count;
    std::deque<std::shared_ptr<Waiter>> m_waiters;
};

// Gives back one slot of a semaphore (taken by an awaited WaitAsync) when it goes out of scope.
class AsyncSemaphoreLease {
public:
    explicit AsyncSemaphoreLease(AsyncSemaphore& semaphore) : m_semaphore(&semaphore) {}
    // Keeps a shared semaphore alive until the slot is given back.
    explicit AsyncSemaphoreLease(std::shared_ptr<AsyncSemaphore> semaphore)
        : m_semaphore(semaphore.get()), m_keep(std::move(semaphore)) {}
    AsyncSemaphoreLease(const AsyncSemaphoreLease&) = delete;
    AsyncSemaphoreLease& operator=(const AsyncSemaphoreLease&) = delete;
    ~AsyncSemaphoreLease() { m_semaphore->Release(); }

private:
    // Must stay declared before m_keep: the shared constructor reads the pointer before it moves
    // from semaphore.
    AsyncSemaphore* m_semaphore;
    std::shared_ptr<AsyncSemaphore> m_keep;
};

// A task made once, on first use, however many threads ask at the same time.
template <class T>
class AsyncLazy {
public:
    explicit AsyncLazy(std::function<Task<T>()> factory) : m_factory(std::move(factory)) {}

    // The factory runs under m_mutex, so it must not call GetAsync on the same thread. If it
    // throws, later callers get the same faulted task, with no retry.
    Task<T> GetAsync() {
        std::lock_guard lock(m_mutex);
        if (!m_task.IsValid()) {
            try {
                m_task = m_factory();
            } catch (...) {
                m_task = Task<T>::template FromException<T>(std::current_exception());
            }
            m_factory = nullptr;
        }
        return m_task;
    }

    bool IsStarted() const {
        std::lock_guard lock(m_mutex);
        return m_task.IsValid();
    }

private:
    mutable std::mutex m_mutex;
    std::function<Task<T>()> m_factory;
    Task<T> m_task;
};

}  // namespace Tavro::Core
