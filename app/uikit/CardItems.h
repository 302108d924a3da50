#pragma once

#include <cstdint>
#include <string>

#include "core/search/CardMarks.h"

namespace Tavro::App {

// A text card of a row: an action of an actions row, or a row's more entry (RowAdapters). The ids
// of the more entries belong to RowAdapters; the other ids to the screens that make the items.
struct ActionItem {
    std::string Id;
    std::string Title;

    bool operator==(const ActionItem&) const = default;
};

// A stored text with its mark (a search of the search history row, a query of the stream search
// screen). Marks 1 and 2 show the mark's label before the text; any other mark shows the text alone.
struct LabeledEntry {
    std::string Text;
    Core::CardMark Mark = Core::CardMarks::None;

    bool operator==(const LabeledEntry&) const = default;
};

// One option of the category rows screen: its value, its localized title and whether it is the
// option in force.
struct CategoryCard {
    std::int32_t Value = 0;
    std::string Title;
    bool IsSelected = false;

    bool operator==(const CategoryCard&) const = default;
};

}  // namespace Tavro::App
