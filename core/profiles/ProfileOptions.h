#pragma once

#include <array>
#include <string_view>

namespace Tavro::Core {

// The profile colours offered, in display order, as "#RRGGBB" codes (compared ignoring case). The
// default profile takes the first; the card texts name the eight by index.
inline constexpr std::array<std::string_view, 8> PreferenceOptions{
    "#1E88E5", "#E53935", "#43A047", "#FB8C00", "#8E24AA", "#00ACC1", "#FDD835", "#6D4C41",
};

// The profile pictures offered, in display order: icon names (words joined by underscores) that
// the avatar painter draws.
inline constexpr std::array<std::string_view, 12> AvatarKeys{
    "cat_face",  "dog_face",  "fox_face", "bear_face", "owl",       "panda_face",
    "rocket",    "star",      "film_reel", "popcorn",  "game_pad",  "music_note",
};

class ProfileOptions {
public:
    // The index of a colour code in PreferenceOptions (ignoring case), or -1.
    static int ColourIndexOf(std::string_view colour) noexcept;
    // True when the key is one of AvatarKeys (ordinal).
    static bool IsAvatarKey(std::string_view key) noexcept;
};

}  // namespace Tavro::Core
