#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tavro::Core {

// The episode a catalogue title stands for.
struct TitleEpisode {
    std::int32_t Season = 0;
    std::int32_t Episode = 0;
    std::optional<std::string> Name{};
    std::optional<std::int32_t> RuntimeMinutes{};
    std::optional<std::int32_t> Total{};  // episodes of the season, when known

    bool operator==(const TitleEpisode&) const = default;
};

}  // namespace Tavro::Core
