#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace Tavro::Core {

// The wait a Retry-After header value asks for: delay-seconds ("120") or an HTTP date in any of
// its three forms ("Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
// "Sun Nov  6 08:49:37 1994"), measured from now; a date already past asks for no wait. None when
// the value is neither. Waits beyond a day are cut to a day.
std::optional<std::chrono::milliseconds> ParseRetryAfter(std::string_view value,
                                                         std::chrono::system_clock::time_point now);

}  // namespace Tavro::Core
