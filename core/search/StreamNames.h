#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Tavro::Core {

// The parts of a stream (file) name that tell releases of the same series apart.
class StreamNames {
public:
    // The release group: the "-GROUP" ending after the release tags, or a leading "[Group]"
    // (as written); none when the name has neither.
    static std::optional<std::string> Tag(std::string_view name);
    // The name without folder, extension, season and episode code and release group, folded to
    // lower-case words: episodes of one release series share it ("show 720p web x264").
    static std::string BaseName(std::string_view name);
};

// The key under which a played stream is remembered among the recent streams: the folded title,
// then the year and the season/episode code ("the office us s05e14", "show episode 5" without a
// season); "" when the name gives no title. KeyFor(KeyFor(n)) == KeyFor(n).
class RecentStreams {
public:
    static std::string KeyFor(std::string_view name);
};

}  // namespace Tavro::Core
