#pragma once

#include <optional>

namespace Tavro::Core {

// Rating figures of a title: a pair shown together, and a fallback shown when the pair is incomplete.
struct TitleRatings {
    std::optional<double> First{};
    std::optional<double> Second{};
    std::optional<double> Fallback{};

    // True when First and Second are both present.
    static bool HasPair(const TitleRatings& ratings) { return ratings.First.has_value() && ratings.Second.has_value(); }

    bool operator==(const TitleRatings&) const = default;
};

}  // namespace Tavro::Core
