#include "core/player/ThumbnailSheet.h"

#include <algorithm>

namespace Tavro::Core {

std::int32_t ThumbnailSheet::IndexFor(std::chrono::milliseconds position,
                                      std::chrono::milliseconds duration) const noexcept {
    if (Count <= 1 || duration.count() <= 0 || position.count() <= 0) return 0;
    // Long double keeps position x Count exact enough for any realistic length without overflow.
    const long double scaled = static_cast<long double>(position.count()) * Count / duration.count();
    if (scaled >= Count) return Count - 1;
    return std::clamp(static_cast<std::int32_t>(scaled), 0, Count - 1);
}

}  // namespace Tavro::Core
