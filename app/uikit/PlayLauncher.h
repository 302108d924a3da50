#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/player/PlayerActivity.h"
#include "core/async/Task.h"

namespace Tavro::Core {
class CatalogTitle;
}
namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

// The play action of a catalogue title: with direct play on and a stream source registered it
// searches the source with the viewer's settings, lets the core pick the title's file and starts
// the player; otherwise (or when nothing fits) it opens the stream search screen for the title.
// The callback runs once, right before the launcher navigates away. Main thread.
class PlayLauncher {
public:
    using Callback = std::function<void()>;
    static constexpr std::int32_t PageSize = 30;
    static constexpr std::int32_t PageLimit = 3;

    // Missing activity or title: ArgumentNullException at once.
    static Core::Task<> PlayOrSearch(Platform::Activity* activity, const Core::CatalogTitle* title,
                                     PlayerStartKind startKind, Callback callback = nullptr);
    // A missing activity or a blank search text ends the task with an argument error.
    static Core::Task<> ResolveAndPlayAsync(Platform::Activity* activity, std::string searchText,
                                            std::string titleName, std::optional<std::string> titleText,
                                            std::optional<std::int32_t> season, std::optional<std::int32_t> episode,
                                            PlayerStartKind startKind, Callback callback = nullptr);
    static void ShowFailureAndSearch(Platform::Activity* activity, const std::string& searchText,
                                     const std::optional<std::string>& titleText, const std::string& message,
                                     const Callback& callback);
};

}  // namespace Tavro::App
