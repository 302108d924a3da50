#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tavro::App {

// The two catalogue kinds the category screens carry as a whole-number extra: films (0) and
// series (1).
struct CatalogueKind {
    static constexpr std::int32_t Primary = 0;
    static constexpr std::int32_t Secondary = 1;
};

// The alphabet by which the catalogue is browsed by name: "A" to "Z", then the bucket of the
// titles whose name does not start with a letter.
class CategoryTable {
public:
    // The key of the titles that do not start with a letter A-Z (Core::CatalogText::MatchesPrefix
    // reads any non-letter prefix so).
    static constexpr const char* OtherTitlesKey = "#";
    // What the lookup's search is asked for that bucket: its answers start with a digit.
    static constexpr const char* OtherTitlesQuery = "1";
    static constexpr std::size_t KeyCount = 27;

    // The 27 keys in table order, built once.
    static const std::vector<std::string>& Keys();
};

}  // namespace Tavro::App
