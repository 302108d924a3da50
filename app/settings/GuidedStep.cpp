/*
 * Implements the shared helpers of the guided steps: building, reading and redrawing rows, toasts,
 * navigation and detached work. Rows are found by id, and a value row shows either its value or a
 * hint, which the reading side has to tell apart again. Most helpers that need the hosting
 * activity fetch it at call time and do nothing without one, so they can be called after a wait.
 * Detached work ends in a wrapper that logs its failures.
 */
#include "app/settings/GuidedStep.h"

#include "app/host/ConfigurationValues.h"
#include "app/host/LauncherActivity.h"
#include "app/host/MainApplication.h"
#include "app/uikit/ProfileAvatar.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "platform/app/Activity.h"
#include "platform/app/Fragment.h"
#include "platform/app/Intent.h"
#include "platform/widget/Toast.h"
#include "app/settings/MarqueeActionsStylist.h"

namespace Tavro::App {

namespace {

// Takes both parameters by value, so the coroutine owns them after Kickoff has returned. Nobody
// awaits this task, so an exception has to end here; cancellation is caught first to keep it out
// of the warnings.
Core::Task<> RunDetached(Core::Task<> operation, std::string category) {
    try {
        co_await operation;
    } catch (const Core::OperationCanceledException&) {
        GuidedStep::LoggerFor(category.c_str()).Debug("A step's operation was cancelled");
    } catch (const std::exception& error) {
        GuidedStep::LoggerFor(category.c_str()).Warning(error, "A step's operation failed");
    } catch (...) {
        GuidedStep::LoggerFor(category.c_str()).Warning("A step's operation failed");
    }
}

}  // namespace

std::shared_ptr<Platform::GuidedActionsStylist> GuidedStep::OnCreateActionsStylist() {
    return std::make_shared<MarqueeActionsStylist>();
}

void GuidedStep::Kickoff(Core::Task<> operation, std::string category) { RunDetached(std::move(operation), std::move(category)); }

// Falls back to the default factory when the services or their factory are absent, so logging also
// works outside a running application.
Core::Logger GuidedStep::LoggerFor(const char* category) {
    auto services = MainApplication::Services();
    auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return (factory ? factory : Core::LoggerFactory::Default())->CreateLogger(category);
}

// For row builders, which cannot go on without a context: AddAction hands the activity to the
// builder without testing it.
std::shared_ptr<Platform::Activity> GuidedStep::RequireActivity(const char* message) const {
    auto activity = GetActivity();
    if (!activity) throw Core::InvalidOperationException(message);
    return activity;
}

GuidedStep::Guidance GuidedStep::MakeGuidance(std::string title, std::string description, std::string breadcrumb) const {
    auto activity = GetActivity();
    return Guidance{std::move(title), std::move(description), std::move(breadcrumb),
                    AppDrawables::GetGuidanceIcon(activity.get())};
}

void GuidedStep::AddAction(Actions& actions, std::int64_t id, std::string title, std::optional<std::string> description,
                           const ActionOptions& options) const {
    auto activity = GetActivity();
    Platform::GuidedAction::Builder builder(activity.get());
    builder.Id(id).Title(std::move(title));
    // Left unset when absent, which differs from setting an empty text.
    if (description) builder.Description(std::move(*description));
    builder.MultilineDescription(options.MultilineDescription);
    if (options.DescriptionEditable) {
        builder.DescriptionEditable(true).DescriptionEditInputType(options.DescriptionEditInputType);
        // The separate edit text matters only for an editable row, so it is ignored for the
        // others.
        if (options.EditDescription) builder.EditDescription(*options.EditDescription);
    }
    if (!options.AutofillHints.empty()) builder.AutofillHints(options.AutofillHints);
    // Set id 0 means the row is not checkable, and Checked is then ignored.
    if (options.CheckSetId != 0) builder.CheckSetId(options.CheckSetId).Checked(options.Checked);
    builder.InfoOnly(options.InfoOnly).Focusable(options.Focusable).Enabled(options.Enabled);
    if (options.Icon) builder.Icon(options.Icon);
    actions.push_back(builder.Build());
}

void GuidedStep::AddValueAction(Actions& actions, std::int64_t id, std::string title, const std::string& value,
                                const std::string& hint, const ActionOptions& options) const {
    AddAction(actions, id, std::move(title), value.empty() ? hint : value, options);
}

void GuidedStep::AddInfoAction(Actions& actions, std::int64_t id, std::string title, std::string description) const {
    ActionOptions options;
    options.InfoOnly = true;
    // Without focus, moving through the list passes over the row.
    options.Focusable = false;
    options.MultilineDescription = true;
    AddAction(actions, id, std::move(title), std::move(description), options);
}

std::string GuidedStep::ReadActionValue(std::int64_t id, const std::string& fallback,
                                        const std::optional<std::string>& hint) const {
    auto action = FindActionById(id);
    if (!action) return fallback;
    const std::string& description = action->GetDescription().value_or(std::string());
    // The hint is compared before trimming and before the fallback applies, so an untouched hint
    // row gives "" even when there is a fallback. With fallback "x", a description " bob " gives
    // "bob" and a blank one gives "x".
    if (hint && description == *hint) return {};
    std::string value = ConfigurationValues::Trim(description);
    return value.empty() ? fallback : value;
}

void GuidedStep::UpdateAction(std::int64_t id, std::optional<std::string> title, std::optional<std::string> description) {
    auto action = FindActionById(id);
    if (!action) return;
    if (title) action->SetTitle(std::move(*title));
    // The description is replaced even when none is given, which clears it. A caller that changes
    // only the title must pass the current description along.
    action->SetDescription(std::move(description));
    // Changing the action does not redraw the row; the adapter has to be told its position.
    const int position = FindActionPositionById(id);
    if (position >= 0) NotifyActionChanged(position);
}

void GuidedStep::ShowToast(const std::string& text, bool longDuration) const {
    auto activity = GetActivity();
    if (!activity) return;
    Platform::Toast::MakeText(activity.get(), text, longDuration ? Platform::Toast::LengthLong : Platform::Toast::LengthShort)
        ->Show();
}

void GuidedStep::ShowError(const Resources::UiFormatText<1>& format, const std::exception& error) const {
    ShowToast(TextFormat::Format(format, std::string(error.what())));
}

// Uses the parent's fragment manager, the one that hosts this step, so the new step joins the same
// back stack.
void GuidedStep::PushStep(std::shared_ptr<Platform::GuidedStepSupportFragment> step) const {
    if (auto* manager = GetParentFragmentManager()) Add(*manager, std::move(step));
}

void GuidedStep::PopStep() const {
    if (auto activity = GetActivity()) activity->GetSupportFragmentManager().PopBackStack();
}

void GuidedStep::RestartApplication() const {
    auto activity = GetActivity();
    if (!activity) return;
    Platform::Intent intent(activity.get(), LauncherActivity::ClassName);
    // The two flags together clear the existing task before the launcher starts in it, so Back
    // cannot return to the old screens.
    intent.SetFlags(Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask);
    activity->StartActivity(intent);
    activity->Finish();
}

}  // namespace Tavro::App
