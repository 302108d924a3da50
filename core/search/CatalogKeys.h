#pragma once

#include <string>
#include <string_view>

namespace Tavro::Core {

// Library keys that stand for a catalogue title instead of a file: the fixed prefix and the
// title id. No stream source key starts with the prefix.
class CatalogKeys {
public:
    static constexpr std::string_view Prefix = "catalogue:";

    // The key of the title; an empty title id is an argument error.
    static std::string Make(std::string_view titleId);
};

// Tests on the keys of home-screen and library entries.
class CoreKeys {
public:
    // True when the key names a catalogue title to search for (made by CatalogKeys::Make), false
    // when it names a playable file.
    static bool IsSearchKey(std::string_view key);
};

}  // namespace Tavro::Core
