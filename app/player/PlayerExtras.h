#pragma once

#include <cstdint>

namespace Tavro::App {

// The names of the player's intent extras: written by every screen that starts the player, read by
// the player's start sequence. Stable texts: never change one.
struct PlayerExtras {
    static constexpr const char* StreamKey = "tavro.player.key";
    static constexpr const char* StreamName = "tavro.player.name";
    static constexpr const char* SkipResume = "tavro.player.skip-resume";
    static constexpr const char* TitleId = "tavro.player.title-id";
    static constexpr const char* Link = "tavro.player.link";
    static constexpr const char* PasswordProtected = "tavro.player.password";
    static constexpr const char* StartKind = "tavro.player.start-kind";
    static constexpr const char* EntryLink = "tavro.player.entry-link";
};

// Which screen started the player. Only the close button depends on it (hidden for MainScreen).
enum class PlayerStartKind : std::int32_t { None = 0, MainScreen = 1, SecondaryScreen = 2, DirectLink = 3 };

}  // namespace Tavro::App
