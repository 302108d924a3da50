#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/os/Runnable.h"

namespace Tavro::Platform {

class Looper;

// Posts runnables to a looper, now or after a delay measured on the injectable clock
// (Core::Clock::Current()), so tests move time instead of sleeping. Pending posts survive the
// handler object; Release drops them and turns later posts into no-ops.
class Handler {
public:
    Handler();  // the main looper
    explicit Handler(std::shared_ptr<Looper> looper);
    ~Handler();
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

    bool Post(Runnable runnable);
    bool PostDelayed(Runnable runnable, std::chrono::milliseconds delay);
    bool PostAtFrontOfQueue(Runnable runnable) { return Post(std::move(runnable)); }
    // Removes every pending post of this runnable (same identity).
    void RemoveCallbacks(const Runnable& runnable);
    // Removes everything pending on this handler.
    void RemoveCallbacksAndMessages();
    // Drops everything pending; later posts return false and never run.
    void Release();
    bool IsReleased() const;
    std::size_t PendingCount() const;

    std::shared_ptr<Looper> GetLooper() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace Tavro::Platform
