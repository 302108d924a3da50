#pragma once

#include <cstdint>
#include <string>

namespace Tavro::Core {

// One entry of an engine's audio or subtitle track list. Id is the engine's own track id, passed
// back to the Select operations; -1 is the subtitle "off" entry (audio lists never hold it).
struct PlaybackTrack {
    static constexpr std::int32_t OffId = -1;

    std::int32_t Id = OffId;
    std::string Name;  // the picker label

    bool operator==(const PlaybackTrack&) const = default;
};

}  // namespace Tavro::Core
