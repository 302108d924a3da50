#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Tavro::Platform {
class ListRow;
}

namespace Tavro::App {

// The fixed header ids of the main browse rows; the related rows use RelatedFirst + n.
struct MainRowHeaderId {
    static constexpr std::int64_t History = 1;
    static constexpr std::int64_t SearchHistory = 2;
    static constexpr std::int64_t Actions = 3;
    static constexpr std::int64_t RecentStreams = 4;
    static constexpr std::int64_t CatalogueB = 5;
    static constexpr std::int64_t CatalogueC = 6;
    static constexpr std::int64_t SavedList = 7;
    static constexpr std::int64_t CatalogueA = 8;
    static constexpr std::int64_t CatalogueLanguage = 9;
    static constexpr std::int64_t Jobs = 10;
    static constexpr std::int64_t CatalogueE = 11;
    static constexpr std::int64_t CatalogueF = 12;
    static constexpr std::int64_t CatalogueG = 13;
    static constexpr std::int64_t CatalogueH = 14;
    static constexpr std::int64_t CatalogueI = 15;
    static constexpr std::int64_t CatalogueJ = 16;
    static constexpr std::int64_t ContinueWatching = 17;
    static constexpr std::int64_t RelatedFirst = 20;
};

// A place in the rows: the row's header id, the row's index and the card's index in it.
struct RowLocation {
    std::int64_t HeaderId = 0;
    std::int32_t RowIndex = 0;
    std::int32_t ItemIndex = 0;

    bool operator==(const RowLocation&) const = default;
};

// A row made by a rows run, with the key it is ordered by.
struct BuiltRow {
    std::string Key;
    std::shared_ptr<Platform::ListRow> Row;
};

}  // namespace Tavro::App
