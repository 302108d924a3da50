/*
 * Looks up colours and pictures in the fixed lists of offered values by a linear search.
 */
#include "core/profiles/ProfileOptions.h"

namespace Tavro::Core {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        // Only ASCII letters are folded, independent of the locale, so "#1e88e5" equals "#1E88E5".
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// The index follows the display order, so reordering PreferenceOptions changes what a given index
// means.
int ProfileOptions::ColourIndexOf(std::string_view colour) noexcept {
    for (std::size_t i = 0; i < PreferenceOptions.size(); ++i) {
        if (EqualsIgnoringCase(PreferenceOptions[i], colour)) return static_cast<int>(i);
    }
    return -1;
}

bool ProfileOptions::IsAvatarKey(std::string_view key) noexcept {
    for (const auto avatar : AvatarKeys) {
        if (avatar == key) return true;
    }
    return false;
}

}  // namespace Tavro::Core
