#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tavro::Core {

// The catalogue title a played stream belongs to, with the stream's season and episode: the key
// of the title's viewing history (Id equals the entries' TitleId).
struct TitleReference {
    std::string Id;
    std::optional<std::int32_t> Season;
    std::optional<std::int32_t> Episode;

    bool operator==(const TitleReference&) const = default;

    // None without a title id; season and episode come from the stream name.
    static std::optional<TitleReference> Parse(const std::optional<std::string>& titleId, std::string_view streamName);
    // A text for the log: "title 123 S01E02".
    static std::string Describe(const TitleReference& reference);
};

}  // namespace Tavro::Core
