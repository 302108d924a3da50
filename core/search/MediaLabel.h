#pragma once

#include <cstdint>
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
    // The resolution class label of a frame width (one of FileNameFacts::ResolutionLabels, never
    // 576p); none below 426.
    static std::optional<std::string> ResolutionOfWidth(std::int32_t width);
    // The codec label (one of FileNameFacts::CodecLabels) of a stored video codec identifier, a
    // four-character code or short name in any case; none for an unknown identifier.
    static std::optional<std::string> VideoCodecLabel(const std::string& identifier);
};

}  // namespace Tavro::Core
