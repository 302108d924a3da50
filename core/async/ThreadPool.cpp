/*
 * Runs posted callables on a process-wide set of detached threads. A posted item enters a locked
 * queue, and one waiting worker takes it from the front and runs it outside the lock, handing an
 * escaping exception to UnobservedTaskExceptions. The queue and the running count share one mutex,
 * so a caller waiting for idleness sees them change together.
 */
#include "core/async/ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/async/UnobservedTaskExceptions.h"

namespace Tavro::Core {

namespace {

class Pool {
public:
    explicit Pool(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            std::thread([this] { Loop(); }).detach();
        }
        m_count = count;
    }

    void Post(std::function<void()> work) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(work));
        }
        m_ready.notify_one();
    }

    unsigned Count() const { return m_count; }

    bool WaitForIdle(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, timeout, [this] { return m_queue.empty() && m_running == 0; });
    }

private:
    void Loop() {
        while (true) {
            std::function<void()> work;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_queue.empty(); });
                work = std::move(m_queue.front());
                m_queue.pop_front();
                // Counted under the same lock that removed the item; otherwise WaitForIdle could
                // see an empty queue and zero running while the item was in hand.
                ++m_running;
            }
            try {
                work();
            } catch (...) {
                UnobservedTaskExceptions::Report(std::current_exception());
            }
            work = nullptr;  // what the work held goes before it counts as done
            std::lock_guard lock(m_mutex);
            // Work posted by the item was queued before this decrement, so until it finishes it
            // still shows in the queue or the count.
            if (--m_running == 0 && m_queue.empty()) m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_idle;
    unsigned m_running = 0;
    std::deque<std::function<void()>> m_queue;
    unsigned m_count = 0;
};

// The first call starts the workers. hardware_concurrency may return 0 when unknown, which becomes
// 4 here; 16 stays 16.
Pool& Shared() {
    // Never destroyed: detached workers may still run while static objects go at exit.
    static Pool* pool = new Pool(std::max(4u, std::thread::hardware_concurrency()));
    return *pool;
}

}  // namespace

void ThreadPool::Post(std::function<void()> work) { Shared().Post(std::move(work)); }

unsigned ThreadPool::WorkerCount() { return Shared().Count(); }

bool ThreadPool::WaitForIdle(std::chrono::milliseconds timeout) { return Shared().WaitForIdle(timeout); }

}  // namespace Tavro::Core
