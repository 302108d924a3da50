#pragma once

#include <stdexcept>
#include <string>

namespace Tavro::BackendServices::Contracts {

// A body that is not JSON, or JSON whose shape is not the record's (a member of the wrong type, a
// date-time that does not parse). The message names the record, never a value.
class JsonFormatException : public std::runtime_error {
public:
    explicit JsonFormatException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Tavro::BackendServices::Contracts
