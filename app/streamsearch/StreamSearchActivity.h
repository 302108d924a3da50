#pragma once

#include <optional>
#include <string>

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The stream search screen: the playable files the source finds for one title.
class StreamSearchActivity {
public:
    static constexpr const char* ClassName = "StreamSearchActivity";
    static constexpr const char* ExtraQuery = "tavro.search.query";
    static constexpr const char* ExtraTitleText = "tavro.search.title";
    static constexpr const char* ExtraAlternativeQuery = "tavro.search.alternative";

    // Opens the screen; empty texts are left out, and an alternative equal to the query too.
    static void Start(Platform::Context* context, std::optional<std::string> query,
                      std::optional<std::string> titleText = std::nullopt,
                      std::optional<std::string> alternativeQuery = std::nullopt);
};

}  // namespace Tavro::App
