#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/logging/Logger.h"
#include "platform/leanback/GuidedStepSupportFragment.h"
#include "resources/UiTexts.h"

namespace Tavro::Platform {
class Activity;
class Drawable;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The options of a row beyond its id, title and description.
struct GuidedActionOptions {
    bool MultilineDescription = false;
    // The description is the row's value, edited in place with this input type.
    bool DescriptionEditable = false;
    int DescriptionEditInputType = 0x80001;
    // Editing starts from this text instead of the description (a password row keeps its
    // value here and shows a mask as description).
    std::optional<std::string> EditDescription;
    std::vector<std::string> AutofillHints;
    int CheckSetId = 0;
    bool Checked = false;
    bool InfoOnly = false;
    bool Focusable = true;
    bool Enabled = true;
    std::shared_ptr<Platform::Drawable> Icon;
};

// What every guided step of the application shares: the marquee actions stylist, the action
// builders, reading and redrawing rows, toasts, moving between steps, restarting the application
// and running a click's work without waiting for it.
//
// Work that waits reads the hosting activity again after each wait (HostActivity) and skips what
// needs it (toasts, dialogs, navigation) once the step is detached; writes to the stores still
// happen. Such work runs through Kickoff: the failures it expects it shows itself, any other
// failure ends it without a message (logged as a warning; a cancellation only at debug level).
class GuidedStep : public Platform::GuidedStepSupportFragment {
public:
    using Actions = std::vector<std::shared_ptr<Platform::GuidedAction>>;
    using Guidance = Platform::GuidanceStylist::Guidance;

    using ActionOptions = GuidedActionOptions;

    // Every step but the update offer shows its titles as a marquee.
    std::shared_ptr<Platform::GuidedActionsStylist> OnCreateActionsStylist() override;

    // Runs the operation without waiting for it (see above). category names the log.
    static void Kickoff(Core::Task<> operation, std::string category);
    // The logger of a category, from the application's logging when it is running.
    static Core::Logger LoggerFor(const char* category);

protected:
    // The hosting activity; none once the step is detached.
    std::shared_ptr<Platform::Activity> HostActivity() const { return GetActivity(); }
    // The hosting activity, or an InvalidOperationException with the message.
    std::shared_ptr<Platform::Activity> RequireActivity(const char* message) const;
    // Title, description and breadcrumb with the application's guidance icon.
    Guidance MakeGuidance(std::string title, std::string description, std::string breadcrumb) const;

    // Builds a row with the hosting activity as context and appends it. No description: no
    // second line.
    void AddAction(Actions& actions, std::int64_t id, std::string title,
                   std::optional<std::string> description = std::nullopt, const ActionOptions& options = {}) const;
    // A value row: the description is the value when it is not empty, otherwise the hint.
    void AddValueAction(Actions& actions, std::int64_t id, std::string title, const std::string& value,
                        const std::string& hint, const ActionOptions& options = {}) const;
    // A row shown as information: no focus, no click.
    void AddInfoAction(Actions& actions, std::int64_t id, std::string title, std::string description) const;

    // The row's description trimmed; the fallback when that is empty (or no such row exists). A
    // description equal to the hint reads as "".
    std::string ReadActionValue(std::int64_t id, const std::string& fallback = {},
                                const std::optional<std::string>& hint = std::nullopt) const;
    // Sets a row's title (when given) and description and redraws it; a missing row is skipped.
    void UpdateAction(std::int64_t id, std::optional<std::string> title, std::optional<std::string> description);

    // Short (or long) toast over the hosting activity; nothing without one.
    void ShowToast(const std::string& text, bool longDuration = false) const;
    // A short toast of the format filled with the error's message.
    void ShowError(const Resources::UiFormatText<1>& format, const std::exception& error) const;

    // Puts the step on top of this one (Back returns here).
    void PushStep(std::shared_ptr<Platform::GuidedStepSupportFragment> step) const;
    // Returns to the step below (a root step stays); nothing without a hosting activity.
    void PopStep() const;
    // Starts the launcher as a new task (0x10008000) and finishes the hosting activity.
    void RestartApplication() const;
};

}  // namespace Tavro::App
