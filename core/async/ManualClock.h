#pragma once

#include <map>
#include <optional>
#include <mutex>
#include <utility>

#include "core/async/Clock.h"

namespace Tavro::Core {

// A clock that moves only when told to; due timers run inside Advance, in order of due time.
class ManualClock : public IClock {
public:
    ManualClock();

    std::chrono::steady_clock::time_point SteadyNow() const override;
    std::chrono::system_clock::time_point WallNow() const override;
    TimerId Schedule(std::chrono::steady_clock::time_point due, std::function<void()> callback) override;
    bool Cancel(TimerId id) override;

    // Moves both times forward, running each timer that falls due with the clock set to its due time.
    void Advance(std::chrono::nanoseconds by);
    void SetWallNow(std::chrono::system_clock::time_point now);
    std::size_t PendingTimers() const;
    // Due time of the earliest pending timer, if any.
    std::optional<std::chrono::steady_clock::time_point> NextDue() const;

private:
    mutable std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_steady;
    std::chrono::system_clock::time_point m_wall;
    TimerId m_nextId = 1;
    std::multimap<std::pair<std::chrono::steady_clock::time_point, TimerId>, std::function<void()>> m_timers;
};

}  // namespace Tavro::Core
