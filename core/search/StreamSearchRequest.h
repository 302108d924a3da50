#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/IStreamItem.h"

namespace Tavro::Core {

// One page request of the stream search. Offset is how many source results earlier pages
// consumed; PageSize the number of entries wanted (the screen passes 30) and PageLimit how many
// source requests one page may make to fill it (the screen passes 3). KnownTotal and KnownCount
// are the source total and the entries shown from earlier pages (0 on the first page); a page
// asked beyond a known total comes back empty without a request. LanguagePreference (a language
// code) moves files in that language forward among the matching ones; Switch orders the page by
// relevance to the query; Kind (FileNameFacts::MatchesKind) moves files of that kind to the end.
struct StreamSearchRequest {
    std::string Query;
    std::int32_t Offset = 0;
    std::int32_t PageSize = 30;
    std::int32_t PageLimit = 3;
    std::int32_t KnownTotal = 0;
    std::int32_t KnownCount = 0;
    std::optional<std::string> LanguagePreference;
    bool Switch = false;
    std::int32_t Kind = 0;

    bool operator==(const StreamSearchRequest&) const = default;
};

// One file shown by the stream search, with the near-duplicates folded under it.
struct SearchEntry {
    std::shared_ptr<const IStreamItem> Item;
    std::vector<std::shared_ptr<const IStreamItem>> Duplicates;

    bool operator==(const SearchEntry&) const = default;
};

// One page of the stream search. The next page starts at the request's Offset plus SourceCount.
struct SearchPage {
    std::vector<SearchEntry> Entries;  // display order
    std::int32_t TotalCount = 0;       // results the source reports for the query
    std::int32_t SourceCount = 0;      // source results this page consumed
    std::int32_t EntryCount = 0;       // entries in this page
    std::int32_t GroupedCount = 0;     // files folded into other entries as near-duplicates

    bool operator==(const SearchPage&) const = default;
};

}  // namespace Tavro::Core
