#pragma once

#include <cstdint>
#include <string>

namespace Tavro::App {

// One row of a choice dialog: an icon (a platform or application drawable id), a label and whether
// the row is the current choice (drawn highlighted).
struct ChoiceItem {
    std::int32_t IconResource = 0;
    std::string Label;
    bool IsSelected = false;

    bool operator==(const ChoiceItem&) const = default;
};

}  // namespace Tavro::App
