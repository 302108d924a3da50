#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "core/library/SearchLogEntry.h"

namespace Tavro::Core {

// The mark a title card (or a stored search) shows: 0 none, 1 and 2 the two marks.
using CardMark = std::int32_t;

// Marks from the search log: a title whose last stream search found no files is marked 1 while
// that search is recent and 2 once it is older (the result may have changed), up to a maximum
// age after which the entry no longer counts.
class CardMarks {
public:
    static constexpr CardMark None = 0;
    static constexpr CardMark NothingFound = 1;
    static constexpr CardMark NothingFoundEarlier = 2;

    static constexpr std::chrono::hours DefaultRecentWindow{24 * 7};
    static constexpr std::chrono::hours DefaultMaximumAge{24 * 30};

    // None without an entry or when its search found files; 1 when the search found nothing and
    // is at most `recentWindow` old (or dated in the future); 2 when it is older but at most
    // `maximumAge`; none beyond that.
    static CardMark Evaluate(const std::optional<SearchLogEntry>& entry, std::chrono::system_clock::time_point now,
                             std::optional<std::chrono::milliseconds> recentWindow = std::nullopt,
                             std::optional<std::chrono::milliseconds> maximumAge = std::nullopt);
};

}  // namespace Tavro::Core
