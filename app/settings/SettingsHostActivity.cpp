/*
 * Hosts the guided settings steps and picks the first one from the intent that started the
 * activity. StartFeedback and StartChoice each put one extra into such an intent, and
 * CreateRootStep reads it back: a report text opens the feedback step, a row key that row's
 * options, and neither the settings menu.
 */
#include "app/settings/SettingsHostActivity.h"

#include "app/settings/FeedbackStep.h"
#include "app/settings/RowChoiceSteps.h"
#include "app/settings/SettingsMenuStep.h"
#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"
#include "platform/content/Resources.h"

namespace Tavro::App {

void SettingsHostActivity::StartFeedback(Platform::Context* context, const std::string& text) {
    if (!context) throw Core::ArgumentNullException("context");
    if (text.empty()) throw Core::ArgumentException("A report text is required.", "text");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(ExtraFeedbackText, text);
    context->StartActivity(intent);
}

void SettingsHostActivity::StartChoice(Platform::Context* context, const std::string& rowKey) {
    if (!context) throw Core::ArgumentNullException("context");
    if (rowKey.empty()) throw Core::ArgumentException("A row key is required.", "rowKey");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(ExtraChoiceKey, rowKey);
    context->StartActivity(intent);
}

std::shared_ptr<Platform::GuidedStepSupportFragment> SettingsHostActivity::CreateRootStep(const Platform::Intent* intent) {
    const auto text = intent ? intent->GetStringExtra(ExtraFeedbackText) : std::nullopt;
    const auto key = intent ? intent->GetStringExtra(ExtraChoiceKey) : std::nullopt;
    // The report text wins if both extras are present. Empty extras count as absent, which also
    // keeps an empty key from making NewInstance throw.
    if (text && !text->empty()) return FeedbackStep::Create(*text);
    if (key && !key->empty()) return ListChoiceStep::NewInstance(*key);
    return std::make_shared<SettingsMenuStep>();
}

void SettingsHostActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    Activity::OnCreate(savedInstanceState);
    // With a saved state the platform restores the fragments itself; adding a root again would put
    // a second step on top.
    if (savedInstanceState) return;
    Platform::GuidedStepSupportFragment::AddAsRoot(*this, CreateRootStep(GetIntent()), Platform::Resources::IdContent);
}

}  // namespace Tavro::App
