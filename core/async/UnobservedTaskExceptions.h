#pragma once

#include <exception>
#include <functional>

namespace Tavro::Core {

// Receives failures that nobody observed: a faulted task whose last reference went without its
// exception being read, and exceptions escaping pool work. The default handler writes to stderr.
class UnobservedTaskExceptions {
public:
    using Handler = std::function<void(std::exception_ptr)>;
    // Installs handler (none restores the default) and returns the previous one.
    static Handler SetHandler(Handler handler);
    static void Report(std::exception_ptr error) noexcept;
};

}  // namespace Tavro::Core
