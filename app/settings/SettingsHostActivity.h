#pragma once

#include <memory>
#include <string>

#include "platform/app/Activity.h"

namespace Tavro::Platform {
class Context;
class GuidedStepSupportFragment;
class Intent;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The settings screen. Its first step comes from the intent: the problem report with a prefilled
// text, the options of one main-browse row, or else the settings menu. Without saved state that
// step is added as the root; after a re-creation the platform restores the steps.
class SettingsHostActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "SettingsHostActivity";
    // The text handed to the problem report step.
    static constexpr const char* ExtraFeedbackText = "tavro.settings.feedback";
    // The key of the main-browse row whose options are shown.
    static constexpr const char* ExtraChoiceKey = "tavro.settings.choice";

    // Opens the problem report step with the text (a missing context or an empty text is an
    // argument error).
    static void StartFeedback(Platform::Context* context, const std::string& text);
    // Opens the options of the row (a missing context or an empty key is an argument error).
    static void StartChoice(Platform::Context* context, const std::string& rowKey);

    // The first step for an intent: a non-empty feedback text wins over a row key; neither gives
    // the settings menu. No intent counts as neither.
    static std::shared_ptr<Platform::GuidedStepSupportFragment> CreateRootStep(const Platform::Intent* intent);

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
};

}  // namespace Tavro::App
