#pragma once

#include <stdexcept>
#include <string>

namespace Tavro::Core {

// A stream source refused what was asked of it, such as a link whose password is missing or wrong.
// The player's password prompt repeats on it. Unrelated to the sources' own API error types.
class StreamSourceException : public std::runtime_error {
public:
    explicit StreamSourceException(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

}  // namespace Tavro::Core
