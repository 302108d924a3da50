#pragma once

#include <optional>
#include <string>

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The main browse screen: the catalogue rows, the first screen of the application.
class MainBrowseActivity {
public:
    static constexpr const char* ClassName = "MainBrowseActivity";
    // The one text extra.
    static constexpr const char* ExtraText = "tavro.browse.text";

    // Opens the screen: with clearTask as the root of a new task (0x10008000), else brought to the
    // top (0x24000000). A text that is present and not empty goes along as the extra.
    static void Start(Platform::Context* context, bool clearTask, std::optional<std::string> text = std::nullopt);
};

}  // namespace Tavro::App
