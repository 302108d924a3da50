#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/playback/TrackChoice.h"

namespace Tavro::Core {

class TrackChoices {
public:
    // The stream search's language preference from the remembered audio choices (newest first):
    // the normalised language of the first usable one; none when there is none.
    static std::optional<std::string> ToSearchPreferences(const std::vector<TrackChoice>& choices);
};

}  // namespace Tavro::Core
