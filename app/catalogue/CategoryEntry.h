#pragma once

#include <string>

namespace Tavro::App {

// One entry of a category list (a genre, a language, a country): its key is also the text its
// card shows.
struct CategoryEntry {
    std::string Key;

    bool operator==(const CategoryEntry&) const = default;
};

}  // namespace Tavro::App
