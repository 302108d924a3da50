#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/CatalogTitle.h"
#include "core/search/ParsedTitle.h"

namespace Tavro::Core {

// The search text that finds a catalogue title's files at the stream source.
class StreamQueryBuilder {
public:
    // The title's name (its alternative name when it has none), with the episode code for an
    // episode ("Show S02E05"). A current search text that already matches the name (every word of
    // the name in it) is kept as it is. None when the title has no usable name.
    static std::optional<std::string> ForTitle(const CatalogTitle& title,
                                               const std::optional<std::string>& currentText);
};

// A title's search text together with its id.
struct TitleSearchQuery {
    std::string SearchText;
    std::string TitleId;

    bool operator==(const TitleSearchQuery&) const = default;

    // None when the title offers nothing to search by.
    static std::optional<TitleSearchQuery> ForTitle(const CatalogTitle& title);
};

// The query for the other streams of what is playing.
class TitleStreamQuery {
public:
    // With a title: StreamQueryBuilder::ForTitle(title, none). Otherwise the parsed title with its
    // episode code. None when that is empty.
    static std::optional<std::string> Create(const std::optional<CatalogTitle>& title,
                                             const std::optional<ParsedTitle>& parsed);
};

// What plays, searches or publishes one catalogue title (an episode or a film).
struct PlaybackEntry {
    std::string SearchText;
    std::string TitleId;
    std::string DisplayName;
    std::int32_t Season = 0;   // 0 for a film
    std::int32_t Episode = 0;  // 0 for a film

    bool operator==(const PlaybackEntry&) const = default;

    // {StreamQueryBuilder::ForTitle(title, none), id, name, season, episode}; none only when the
    // title gives no search text.
    static std::optional<PlaybackEntry> ForTitle(const CatalogTitle& title);
};

// Finds the catalogue title a title link (a text from a search suggestion or the home screen)
// stands for.
class TitleLinkMatch {
public:
    // The title whose id equals the link, else the first whose name or alternative name equals
    // the link's title (folded) with an agreeing year when both have one; none otherwise.
    static std::optional<CatalogTitle> Find(const std::vector<CatalogTitle>& titles, std::string_view link);
};

}  // namespace Tavro::Core
