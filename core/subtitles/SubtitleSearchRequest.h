#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tavro::Core {

// What the player asks a subtitle provider for. Unknown values stay none; Languages lists the
// wanted language codes, most wanted first.
struct SubtitleSearchRequest {
    std::optional<std::string> Title;
    std::optional<std::int32_t> Year;
    std::optional<std::int32_t> Season;
    std::optional<std::int32_t> Episode;
    std::optional<std::string> PrimaryId;    // the title's id in the primary catalogue
    std::optional<std::string> SecondaryId;  // the title's id in the secondary catalogue
    std::vector<std::string> Languages;
    std::optional<std::string> FileHash;     // StreamFileHash of the video file (16 hex digits)
    std::optional<std::int64_t> FileSize;    // size of the video file in bytes

    bool operator==(const SubtitleSearchRequest&) const = default;
};

}  // namespace Tavro::Core
