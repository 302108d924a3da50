#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tavro::Core {

// What a file name (or a typed title) says about the title it holds: the title text as written
// (words joined by single spaces; "" when the name gives none), the year, and the season and
// episode numbers. A name with both a season and an episode names an episode of a series.
struct ParsedTitle {
    std::string Title;
    std::optional<std::int32_t> Year;
    std::optional<std::int32_t> Season;
    std::optional<std::int32_t> Episode;

    bool IsEpisode() const noexcept { return Season.has_value() && Episode.has_value(); }

    bool operator==(const ParsedTitle&) const = default;
};

// Two numbers read from a file name, shown as a pair on cards: the season and the episode (the
// second is 0 for a whole season).
struct NumberPair {
    std::int32_t First = 0;
    std::int32_t Second = 0;

    bool operator==(const NumberPair&) const = default;
};

}  // namespace Tavro::Core
