#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tavro::Core {

// One audio or subtitle track of MediaDetails; Id is the engine's PlaybackTrack::Id of that track.
struct MediaTrackEntry {
    std::int32_t Id = 0;
    std::optional<std::string> Language;  // as the media states it (not normalised)
    std::optional<std::string> Name;
    std::optional<std::string> Codec;

    bool operator==(const MediaTrackEntry&) const = default;
};

}  // namespace Tavro::Core
