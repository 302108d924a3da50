#include "platform/os/Handler.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "core/async/Clock.h"
#include "platform/os/Looper.h"

namespace Tavro::Platform {

struct Handler::State : std::enable_shared_from_this<Handler::State> {
    struct Entry {
        std::uint64_t id;
        Runnable runnable;
        std::optional<Core::IClock::TimerId> timer;
        // Weak: the clock's timer holds this state until it fires, and a strong reference back
        // would keep both alive for ever (a post still pending when the clock goes).
        std::weak_ptr<Core::IClock> clock;
    };

    std::shared_ptr<Looper> looper;
    mutable std::mutex mutex;
    std::vector<Entry> pending;
    std::uint64_t nextId = 1;
    bool released = false;

    // Queues the entry into the looper; it runs only if still pending then.
    // The queued item keeps the state alive: posts outlive the handler object.
    void Enqueue(std::uint64_t id) {
        auto self = shared_from_this();
        looper->Post([self, id] {
            Runnable work;
            {
                std::lock_guard lock(self->mutex);
                auto it = std::find_if(self->pending.begin(), self->pending.end(),
                                       [id](const Entry& e) { return e.id == id; });
                if (it == self->pending.end()) return;
                work = it->runnable;
                self->pending.erase(it);
            }
            work();
        });
    }

    void CancelTimers(std::vector<Entry>& removed) {
        for (auto& entry : removed) {
            if (!entry.timer) continue;
            if (auto clock = entry.clock.lock()) clock->Cancel(*entry.timer);
        }
    }
};

Handler::Handler() : Handler(Looper::Main()) {}

Handler::Handler(std::shared_ptr<Looper> looper) : m_state(std::make_shared<State>()) {
    m_state->looper = looper ? std::move(looper) : Looper::Main();
}

// Pending posts keep running after the handler object goes, as the loop owns them.
Handler::~Handler() = default;

bool Handler::Post(Runnable runnable) { return PostDelayed(std::move(runnable), std::chrono::milliseconds(0)); }

bool Handler::PostDelayed(Runnable runnable, std::chrono::milliseconds delay) {
    if (!runnable) return false;
    std::uint64_t id;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->released) return false;
        id = m_state->nextId++;
        m_state->pending.push_back({id, std::move(runnable), std::nullopt, {}});
    }
    if (delay <= std::chrono::milliseconds(0)) {
        m_state->Enqueue(id);
        return true;
    }
    auto clock = Core::Clock::Current();
    auto state = m_state;
    // Hold the lock while scheduling so a removal cannot miss the timer id.
    std::lock_guard lock(m_state->mutex);
    auto timer = clock->Schedule(clock->SteadyNow() + delay, [state, id] { state->Enqueue(id); });
    auto it = std::find_if(m_state->pending.begin(), m_state->pending.end(),
                           [id](const State::Entry& e) { return e.id == id; });
    if (it != m_state->pending.end()) {
        it->timer = timer;
        it->clock = clock;
    }
    return true;
}

void Handler::RemoveCallbacks(const Runnable& runnable) {
    std::vector<State::Entry> removed;
    {
        std::lock_guard lock(m_state->mutex);
        auto it = std::stable_partition(m_state->pending.begin(), m_state->pending.end(),
                                        [&](const State::Entry& e) { return !(e.runnable == runnable); });
        removed.assign(std::make_move_iterator(it), std::make_move_iterator(m_state->pending.end()));
        m_state->pending.erase(it, m_state->pending.end());
    }
    m_state->CancelTimers(removed);
}

void Handler::RemoveCallbacksAndMessages() {
    std::vector<State::Entry> removed;
    {
        std::lock_guard lock(m_state->mutex);
        removed.swap(m_state->pending);
    }
    m_state->CancelTimers(removed);
}

void Handler::Release() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
    }
    RemoveCallbacksAndMessages();
}

bool Handler::IsReleased() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->released;
}

std::size_t Handler::PendingCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->pending.size();
}

std::shared_ptr<Looper> Handler::GetLooper() const { return m_state->looper; }

}  // namespace Tavro::Platform
