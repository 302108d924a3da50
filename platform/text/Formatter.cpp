/*
 * Scales a byte count down by thousands until it is at most 900 or the units run out, then has
 * Culture format the number and appends the unit.
 */
#include "platform/text/Formatter.h"

#include <array>

#include "platform/os/Culture.h"

namespace Tavro::Platform {

std::optional<std::string> Formatter::FormatFileSize(const Context* context, std::int64_t sizeBytes) {
    if (!context) return std::nullopt;
    return FormatFileSize(sizeBytes, Culture::Current());
}

std::string Formatter::FormatFileSize(std::int64_t sizeBytes, const std::string& culture) {
    static constexpr std::array<const char*, 6> Units = {"B", "kB", "MB", "GB", "TB", "PB"};
    double value = sizeBytes < 0 ? 0.0 : static_cast<double>(sizeBytes);
    std::size_t unit = 0;
    // 950 becomes 0.95 kB while 900 stays 900 B; PB is the last step.
    while (value > 900.0 && unit + 1 < Units.size()) {
        value /= 1000.0;
        ++unit;
    }
    int decimals = 0;
    if (unit > 0) decimals = value < 10.0 ? 2 : (value < 100.0 ? 1 : 0);
    return Culture::FormatNumber(value, decimals, culture) + " " + Units[unit];
}

}  // namespace Tavro::Platform
