#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tavro::Platform {

class Context;

// The system's short texts for quantities.
class Formatter {
public:
    // A file size as the system shows it: decimal units (1 kB = 1000 B; B, kB, MB, GB, TB, PB), the
    // next unit once the value passes 900, the number in the current culture with two decimals
    // below 10, one below 100 and none from 100 on (whole bytes never have decimals). Negative
    // sizes count as 0. None without a context.
    static std::optional<std::string> FormatFileSize(const Context* context, std::int64_t sizeBytes);
    // The same for an explicit culture ("" = invariant).
    static std::string FormatFileSize(std::int64_t sizeBytes, const std::string& culture);
};

}  // namespace Tavro::Platform
