#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Tavro::Core {

// The name-prefix test of the catalogue's category grid.
class CatalogText {
public:
    // Whether the text falls under the prefix: none never matches; a prefix that starts with a
    // letter matches texts that start with it, ignoring letter case and diacritics ("Č" counts as
    // "C"); any other prefix (the bucket of titles that do not start with a letter, such as "#")
    // matches texts whose first character is not a letter A-Z. An empty prefix matches every text.
    static bool MatchesPrefix(const std::optional<std::string>& text, std::string_view prefix);
};

}  // namespace Tavro::Core
