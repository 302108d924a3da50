/*
 * Supplies the process clock and two timer implementations, one driven by real time on its own
 * thread and one moved by hand. Both key timers by due time and id, so the first entry is the next
 * to run and equal due times run in scheduling order. Both take an entry out and release their
 * mutex before calling it, so a callback may schedule or cancel timers.
 */
#include "core/async/Clock.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "core/async/ManualClock.h"

namespace Tavro::Core {

namespace {

// The system clock's timers run on one lazily started thread.
class SystemClock final : public IClock {
public:
    ~SystemClock() override {
        {
            std::lock_guard lock(m_mutex);
            // Set under the mutex so that Loop cannot miss it between its check and its wait.
            // Timers still pending are dropped without running.
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    std::chrono::steady_clock::time_point SteadyNow() const override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point WallNow() const override { return std::chrono::system_clock::now(); }

    TimerId Schedule(std::chrono::steady_clock::time_point due, std::function<void()> callback) override {
        TimerId id;
        {
            std::lock_guard lock(m_mutex);
            id = m_nextId++;
            m_timers.emplace(std::make_pair(due, id), std::move(callback));
            if (!m_thread.joinable()) m_thread = std::thread([this] { Loop(); });
        }
        // Makes Loop look at the first entry again: a sleep until +10 s must be cut short by a new
        // timer due at +1 s.
        m_changed.notify_all();
        return id;
    }

    // Scans by id because the map is ordered by due time. False also covers a timer whose callback
    // is running, as Loop has erased it by then.
    bool Cancel(TimerId id) override {
        std::lock_guard lock(m_mutex);
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->first.second == id) {
                m_timers.erase(it);
                return true;
            }
        }
        return false;
    }

private:
    void Loop() {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (m_timers.empty()) {
                m_changed.wait(lock);
                continue;
            }
            auto first = m_timers.begin();
            // A copy: the timer may be cancelled (and its entry freed) while this waits.
            const auto due = first->first.first;
            if (due > std::chrono::steady_clock::now()) {
                // Waking proves nothing, as an earlier timer may have been added or this one
                // cancelled, so the loop starts over.
                m_changed.wait_until(lock, due);
                continue;
            }
            auto callback = std::move(first->second);
            m_timers.erase(first);
            lock.unlock();
            // Runs on the timer thread: a slow callback delays later timers, and one that throws
            // ends the process.
            callback();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<std::pair<std::chrono::steady_clock::time_point, TimerId>, std::function<void()>> m_timers;
    TimerId m_nextId = 1;
    bool m_stopping = false;
    std::thread m_thread;
};

std::mutex g_clockMutex;
std::shared_ptr<IClock>& CurrentSlot() {
    static std::shared_ptr<IClock> slot;
    return slot;
}

}  // namespace

std::shared_ptr<IClock> Clock::System() {
    // Never destroyed: timers may still be pending while static objects go at exit.
    static auto* clock = new std::shared_ptr<IClock>(std::make_shared<SystemClock>());
    return *clock;
}

std::shared_ptr<IClock> Clock::Current() {
    std::lock_guard lock(g_clockMutex);
    auto& slot = CurrentSlot();
    // The caller gets its own reference, so a clock in use survives SetCurrent. A null slot means
    // the system clock.
    return slot ? slot : System();
}

void Clock::SetCurrent(std::shared_ptr<IClock> clock) {
    std::lock_guard lock(g_clockMutex);
    CurrentSlot() = std::move(clock);
}

ManualClock::ManualClock()
    : m_steady(std::chrono::steady_clock::time_point{} + std::chrono::hours(1)),
      m_wall(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}) {}

std::chrono::steady_clock::time_point ManualClock::SteadyNow() const {
    std::lock_guard lock(m_mutex);
    return m_steady;
}

std::chrono::system_clock::time_point ManualClock::WallNow() const {
    std::lock_guard lock(m_mutex);
    return m_wall;
}

IClock::TimerId ManualClock::Schedule(std::chrono::steady_clock::time_point due, std::function<void()> callback) {
    std::lock_guard lock(m_mutex);
    const TimerId id = m_nextId++;
    // A due time already past is not run here; it waits for the next Advance, even one of zero.
    m_timers.emplace(std::make_pair(due, id), std::move(callback));
    return id;
}

bool ManualClock::Cancel(TimerId id) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->first.second == id) {
            m_timers.erase(it);
            return true;
        }
    }
    return false;
}

// With timers at +1 s and +3 s, Advance(2 s) stops at +1 s to run the first, then ends at +2 s. If
// that callback adds a timer for +1.5 s, it runs in the same call, since the first entry is read
// afresh each round.
void ManualClock::Advance(std::chrono::nanoseconds by) {
    std::unique_lock lock(m_mutex);
    const auto target = m_steady + std::chrono::duration_cast<std::chrono::steady_clock::duration>(by);
    while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
        auto first = m_timers.begin();
        // An overdue timer runs at the present time, so the clock does not step back for it.
        const auto due = std::max(first->first.first, m_steady);
        // The wall time moves by the same step rather than being set, which keeps the offset
        // SetWallNow gave it.
        m_wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(due - m_steady);
        m_steady = due;
        auto callback = std::move(first->second);
        m_timers.erase(first);
        lock.unlock();
        callback();
        lock.lock();
    }
    m_wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(target - m_steady);
    m_steady = target;
}

void ManualClock::SetWallNow(std::chrono::system_clock::time_point now) {
    std::lock_guard lock(m_mutex);
    m_wall = now;
}

std::size_t ManualClock::PendingTimers() const {
    std::lock_guard lock(m_mutex);
    return m_timers.size();
}

std::optional<std::chrono::steady_clock::time_point> ManualClock::NextDue() const {
    std::lock_guard lock(m_mutex);
    if (m_timers.empty()) return std::nullopt;
    return m_timers.begin()->first.first;
}

}  // namespace Tavro::Core
