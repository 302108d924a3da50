#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace Tavro::Core {

// The one source of time and timers: task delays, cancellation timeouts and the main-thread handler
// all read it, so tests can replace it with a manual clock and advance time instead of sleeping.
class IClock {
public:
    using TimerId = std::uint64_t;
    virtual ~IClock() = default;

    virtual std::chrono::steady_clock::time_point SteadyNow() const = 0;
    virtual std::chrono::system_clock::time_point WallNow() const = 0;

    // Runs callback once the steady time reaches due: on the clock's timer thread for the system
    // clock, inside Advance for a manual one. Callbacks must be short and must not block.
    virtual TimerId Schedule(std::chrono::steady_clock::time_point due, std::function<void()> callback) = 0;
    // True when the timer was still pending and will now never run.
    virtual bool Cancel(TimerId id) = 0;
};

class Clock {
public:
    // The process-wide clock (the system clock unless a test installed another).
    static std::shared_ptr<IClock> Current();
    static void SetCurrent(std::shared_ptr<IClock> clock);
    static std::shared_ptr<IClock> System();
};

}  // namespace Tavro::Core
