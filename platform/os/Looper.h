#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace Tavro::Core {
class SynchronizationContext;
}

namespace Tavro::Platform {

// The main thread's queue of work. Posting is thread-safe; each posted item is one turn of the
// loop. With a Qt application running, every post also wakes Qt's event loop, which runs the item;
// the test harness can instead run items one by one.
class Looper : public std::enable_shared_from_this<Looper> {
public:
    Looper();
    ~Looper();
    Looper(const Looper&) = delete;
    Looper& operator=(const Looper&) = delete;

    // The main looper, bound to the thread that first asked for it (or that Platform made it on).
    static std::shared_ptr<Looper> Main();
    // Replaces the main looper (the platform root does this on its thread); none resets.
    static void SetMain(std::shared_ptr<Looper> looper);

    void Post(std::function<void()> work);
    // Runs one queued item; false when the queue was empty.
    bool RunOne();
    // Runs items (and those they post) until the queue is empty; returns how many ran.
    std::size_t RunPending();
    std::size_t PendingCount() const;
    // Drops every queued item without running it.
    void Clear();

    bool IsCurrentThread() const noexcept { return std::this_thread::get_id() == m_thread; }
    // Rebinds the looper to the calling thread.
    void BindToCurrentThread() noexcept { m_thread = std::this_thread::get_id(); }

    // Exceptions escaping a posted item go here (the default logs them); the loop never dies of one.
    void SetUncaughtExceptionHandler(std::function<void(std::exception_ptr)> handler);

    // The synchronization context that posts into this looper (continuations of awaited tasks).
    std::shared_ptr<Core::SynchronizationContext> SynchronizationContext();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::thread::id m_thread;
};

// Runs work on the main thread: inline when already there, else posted.
void RunOnMainThread(std::function<void()> work);
bool IsMainThread();

}  // namespace Tavro::Platform
