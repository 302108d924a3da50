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

#include <functional>

// Entries that are equal hash alike: the hash is the key's.
template <>
struct std::hash<Tavro::App::CategoryEntry> {
    std::size_t operator()(const Tavro::App::CategoryEntry& entry) const noexcept {
        return std::hash<std::string>{}(entry.Key);
    }
};
