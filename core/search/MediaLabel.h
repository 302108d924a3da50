#pragma once

#include <optional>
#include <string>

#include "core/playback/MediaDetails.h"

namespace Tavro::Core {

// The short media label of a file from its stored media details, in the form of
// FileNameFacts::MediaLabelOf: resolution class (from the frame width), video codec, audio codec
// of the first audio track and the audio languages ("1080p HEVC AC3 CS/EN").
class MediaLabel {
public:
    // None without details or when they tell nothing.
    static std::optional<std::string> FromDetails(const std::optional<MediaDetails>& details);
};

}  // namespace Tavro::Core
