#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The names of the player's intent extras.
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

// Which screen started the player.
enum class PlayerStartKind : std::int32_t { None = 0, MainScreen = 1, SecondaryScreen = 2, DirectLink = 3 };

// The full-screen player.
class PlayerActivity {
public:
    static constexpr const char* ClassName = "PlayerActivity";

    // Plays a stream of the source: key and name always, the flags only when true, the texts only
    // when not empty, the start kind only when not None.
    static void Start(Platform::Context* context, std::string streamKey, std::string streamName, bool skipResume,
                      std::optional<std::string> titleId, std::optional<std::string> link, PlayerStartKind startKind,
                      bool passwordProtected);

    // The key of the stream the player is playing or about to play (none when it plays nothing);
    // the job list keeps that stream's job. Process-wide, readable from any thread.
    static std::optional<std::string> ActiveStreamKey();
    static void SetActiveStreamKey(std::optional<std::string> streamKey);
};

}  // namespace Tavro::App
