#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/uikit/ChoiceItem.h"

namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

// One row of a card's action menu and what choosing it runs.
using FileMenuEntry = std::pair<ChoiceItem, std::function<void()>>;

// The catalogue's part of the file action menu: the trailer and details rows and the title grid.
// The catalogue screens fill these three calls; until they exist here the two rows are not added
// and the grid is only logged as asked for.
struct CatalogueLinkSeam {
    // Each appends at most one row, and only for a non-empty title id.
    static void AppendTrailerEntry(std::vector<FileMenuEntry>& entries, Platform::Activity& activity,
                                   const std::optional<std::string>& titleId, const std::string& searchText);
    static void AppendDetailsEntry(std::vector<FileMenuEntry>& entries, Platform::Activity& activity,
                                   const std::optional<std::string>& titleId, const std::string& searchText);
    static void OpenTitleGrid(Platform::Activity& activity, const std::string& titleId, const std::string& searchText);
};

}  // namespace Tavro::App
