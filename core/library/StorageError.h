#pragma once

#include <stdexcept>
#include <string>

namespace Tavro::Core {

// The one failure kind of every local store (library, settings, profiles): any I/O or database
// failure surfaces as this, so callers can catch storage trouble by one type. Argument errors
// stay argument errors, and a store that could not be opened reports an invalid operation.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Tavro::Core
