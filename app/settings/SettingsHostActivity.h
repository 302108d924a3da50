#pragma once

#include <string>

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The settings screen host.
class SettingsHostActivity {
public:
    static constexpr const char* ClassName = "SettingsHostActivity";
    // The text handed to the problem report step.
    static constexpr const char* ExtraFeedbackText = "tavro.settings.feedback";

    // Opens the problem report step with the text (a missing context or an empty text is an
    // argument error).
    static void StartFeedback(Platform::Context* context, const std::string& text);
};

}  // namespace Tavro::App
