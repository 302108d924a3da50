#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Tavro::Core {

// The keys of the cards of the main browse screen's actions row: their identity for the
// hidden-rows setting (BrowseRowsSetting) beside the content rows' MainRowKeys. The settings card
// has a key of its own but can never be hidden, so Hideable() leaves it out.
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
