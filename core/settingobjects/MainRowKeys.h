#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Tavro::Core {

// The keys of the main browse screen's content rows: their identity for the hidden-rows setting,
// the stored row order and the rows' more entries. All() lists them in the screen's build order,
// which is also the row order before the viewer changes it.
struct MainRowKeys {
    static constexpr std::string_view SavedList = "saved-list";
    static constexpr std::string_view History = "history";
    static constexpr std::string_view ContinueWatching = "continue-watching";
    static constexpr std::string_view RecentStreams = "recent-streams";
    static constexpr std::string_view Jobs = "jobs";
    static constexpr std::string_view CatalogueA = "catalogue-a";
    static constexpr std::string_view CatalogueB = "catalogue-b";
    static constexpr std::string_view CatalogueC = "catalogue-c";
    static constexpr std::string_view CatalogueLanguage = "catalogue-language";
    static constexpr std::string_view CatalogueE = "catalogue-e";
    static constexpr std::string_view CatalogueF = "catalogue-f";
    static constexpr std::string_view CatalogueG = "catalogue-g";
    static constexpr std::string_view CatalogueH = "catalogue-h";
    static constexpr std::string_view CatalogueI = "catalogue-i";
    static constexpr std::string_view CatalogueJ = "catalogue-j";
    static constexpr std::string_view Related = "related";
    static constexpr std::string_view SearchHistory = "search-history";

    static const std::vector<std::string>& All();
};

// The ids of the main browse screen's actions row. The first three can be hidden like rows (the
// hidden-rows setting holds their ids); Settings is always there.
struct MainActionKeys {
    static constexpr std::string_view CategoriesA = "action-categories-a";
    static constexpr std::string_view CategoriesB = "action-categories-b";
    static constexpr std::string_view RowsPage = "action-rows-page";
    static constexpr std::string_view Settings = "action-settings";
    // The cards the viewer may hide, in the row's order.
    static const std::vector<std::string>& Hideable() {
        static const std::vector<std::string> keys{std::string(CategoriesA), std::string(CategoriesB),
                                                   std::string(RowsPage)};
        return keys;
    }
};

}  // namespace Tavro::Core
