#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/search/ParsedTitle.h"

namespace Tavro::Core {

// The search texts of the stream search screen's start variants, built from a parsed file name
// (the entry) and the file's name (used when the entry has no title). None when the entry gives
// no such text.
class SearchTextBuilder {
public:
    // The episode `offset` places from the entry's episode: "Title S01E04" ("Title E04" without a
    // season). None without an episode or when the episode would fall below 1.
    static std::optional<std::string> ForVariantA(const ParsedTitle& entry, std::int32_t offset, std::string_view name);
    // The next season: "Title S03". None without a season.
    static std::optional<std::string> ForVariantB(const ParsedTitle& entry, std::string_view name);
    // The previous season: "Title S01". None without a season or from season 1.
    static std::optional<std::string> ForVariantC(const ParsedTitle& entry, std::string_view name);
    // Another text for the same search, tried when the first finds nothing: the catalogue title's
    // name (with the entry's episode or season code) when it differs from the entry's title;
    // otherwise the entry's title without diacritics when it has any; otherwise none.
    static std::optional<std::string> Alternative(const ParsedTitle& entry, std::string_view name,
                                                  const std::optional<std::string>& titleName);

    // The title the texts are built on: the entry's, else the one parsed from the name ("" if none).
    static std::string TitleOf(const ParsedTitle& entry, std::string_view name);
};

}  // namespace Tavro::Core
