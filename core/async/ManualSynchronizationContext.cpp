/*
 * Queues posted work under a mutex and runs it, in posting order, on whichever thread pumps. Each
 * item is moved out and run with the mutex released, so it may post more.
 */
#include "core/async/ManualSynchronizationContext.h"

namespace Tavro::Core {

void ManualSynchronizationContext::Post(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    m_posted.notify_all();
}

bool ManualSynchronizationContext::RunOne() {
    std::function<void()> work;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty()) return false;
        work = std::move(m_queue.front());
        m_queue.pop_front();
    }
    work();
    return true;
}

std::size_t ManualSynchronizationContext::RunPending() {
    std::size_t count = 0;
    while (RunOne()) ++count;
    return count;
}

bool ManualSynchronizationContext::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // Real time, not Clock::Current, so a manual clock does not stall the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        RunPending();
        if (done()) return true;
        std::unique_lock lock(m_mutex);
        if (!m_posted.wait_until(lock, deadline, [&] { return !m_queue.empty(); })) {
            lock.unlock();
            RunPending();
            // A condition that became true without any post is noticed only here, after the
            // deadline.
            return done();
        }
    }
}

std::size_t ManualSynchronizationContext::PendingCount() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

}  // namespace Tavro::Core
