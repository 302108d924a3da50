#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/search/ParsedTitle.h"
#include "core/search/TitleSearchService.h"

namespace Tavro::Core {

// What a file name says about the catalogue title to remember for it: the episode, when the name
// names one.
struct TitleMatchHint {
    std::optional<std::int32_t> Season;
    std::optional<std::int32_t> Episode;

    bool operator==(const TitleMatchHint&) const = default;
};

// Finds the catalogue title of a file from its parsed name.
class TitleLookup {
public:
    // With a title id, that title (when the catalogue has it). Otherwise a search for the parsed
    // title: series when the name names an episode, films otherwise (with the year, then without
    // it when that finds nothing). The best fit is the first result whose name or alternative name
    // equals the parsed title (folded; the year agreeing when both have one), else the first whose
    // name holds every word of it; none when no result fits or the parsed title is empty.
    static Task<std::optional<CatalogTitle>> SearchAsync(std::shared_ptr<TitleSearchService> service,
                                                         ParsedTitle parsed, std::optional<std::int32_t> year,
                                                         std::optional<std::string> language,
                                                         std::optional<std::string> titleId = std::nullopt,
                                                         CancellationToken cancellationToken = {});
    static TitleMatchHint MatchHint(const ParsedTitle& parsed);
    // The title to remember for the file: none for a title without an id; for a hint naming an
    // episode, the title set to that episode (its other episode values kept when they are of the
    // same episode).
    static std::optional<CatalogTitle> PickBest(const std::optional<CatalogTitle>& title, const TitleMatchHint& hint);
};

}  // namespace Tavro::Core
