#pragma once

#include <cstdint>
#include <string>

namespace Tavro::Core {

// The short code of an episode: "S01E02" (at least two digits each).
class EpisodeCode {
public:
    static std::string Format(std::int32_t season, std::int32_t episode);
    // "S02" for a whole season.
    static std::string FormatSeason(std::int32_t season);
};

}  // namespace Tavro::Core
