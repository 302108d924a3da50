#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "app/uikit/ChoiceItem.h"

namespace Tavro::App {

// One entry of a title menu: the row the dialog shows and what choosing it does.
using TitleMenuAction = std::function<void()>;
using TitleMenuEntry = std::pair<ChoiceItem, TitleMenuAction>;
// The entries in the order they were added; the dialog shows the rows in that order and the
// chosen index selects the action.
using TitleMenuList = std::vector<TitleMenuEntry>;

// The rows of a menu list, in order.
inline std::vector<ChoiceItem> MenuRows(const TitleMenuList& list) {
    std::vector<ChoiceItem> rows;
    rows.reserve(list.size());
    for (const auto& entry : list) rows.push_back(entry.first);
    return rows;
}

// Runs the action at the index; an index outside the list does nothing.
inline void RunMenuEntry(const TitleMenuList& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
    if (const auto& action = list[static_cast<std::size_t>(index)].second) action();
}

}  // namespace Tavro::App
