/*
 * Keeps one replaceable process-wide failure handler under a mutex and passes reported exceptions
 * to it, or prints them to stderr when none is set.
 */
#include "core/async/UnobservedTaskExceptions.h"

#include <cstdio>
#include <mutex>

namespace Tavro::Core {

namespace {
std::mutex g_mutex;
UnobservedTaskExceptions::Handler& Slot() {
    static UnobservedTaskExceptions::Handler handler;
    return handler;
}
}  // namespace

UnobservedTaskExceptions::Handler UnobservedTaskExceptions::SetHandler(Handler handler) {
    std::lock_guard lock(g_mutex);
    auto previous = std::move(Slot());
    Slot() = std::move(handler);
    return previous;
}

void UnobservedTaskExceptions::Report(std::exception_ptr error) noexcept {
    Handler handler;
    {
        std::lock_guard lock(g_mutex);
        // Calling a copy after the lock is released lets a handler call SetHandler itself without
        // deadlocking on g_mutex.
        handler = Slot();
    }
    try {
        if (handler) {
            handler(error);
            return;
        }
        try {
            // Rethrowing is the way to reach the message, since an exception_ptr does not expose
            // what it holds.
            std::rethrow_exception(error);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "Unobserved task failure: %s\n", ex.what());
        } catch (...) {
            std::fprintf(stderr, "Unobserved task failure of an unknown kind\n");
        }
    } catch (...) {
        // A failing handler must not take the reporting thread down.
    }
}

}  // namespace Tavro::Core
