/*
 * Shows a fixed table of home-screen options as checkboxes and saves each click. A row's id is its
 * table index plus one, and the click handler turns the id back into an index, so both sides rely
 * on the same order. The setting is read as a set of disabled keys, hence a box is checked when
 * its key is absent. After a successful save the matching publisher is started.
 */
#include "app/settings/OptionTableStep.h"

#include "app/host/MainApplication.h"
#include "app/settings/HomeScreenPublishers.h"
#include "app/settings/RowChoiceSteps.h"
#include "core/di/ServiceCollection.h"
#include "core/settingobjects/HomeScreenSetting.h"
#include "platform/leanback/GuidedAction.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

Core::HomeScreenSetting HomeSetting() {
    return Core::HomeScreenSetting(MainApplication::RequireServices()->GetRequiredService<Core::IAppSettings>());
}

// Null without services or when the lookup throws, so an option can still be saved when nothing
// can be published.
std::shared_ptr<HomeScreenPublishers> Publishers() {
    auto services = MainApplication::Services();
    if (!services) return nullptr;
    try {
        return services->GetService<HomeScreenPublishers>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

const std::vector<ChoiceOption>& OptionTableStep::Options() {
    // Built on the first call and kept, so the returned reference stays valid. The order here sets
    // the row ids.
    static const std::vector<ChoiceOption> options{
        {std::string(Core::WatchNextSettingKey), "HomeOptionWatchNextTitle", "HomeOptionWatchNextDescription"},
        {std::string(Core::FirstChannelSettingKey), "HomeOptionFirstChannelTitle", "HomeOptionFirstChannelDescription"},
        {std::string(Core::SecondChannelSettingKey), "HomeOptionSecondChannelTitle", "HomeOptionSecondChannelDescription"},
    };
    return options;
}

std::string OptionTableStep::TextByName(const std::string& name) { return LargeTableChoiceStep::TextByName(name); }

OptionTableStep::Guidance OptionTableStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::HomeOptionsTitle(), UiTexts::HomeOptionsDescription(), UiTexts::SettingsBreadcrumb());
}

void OptionTableStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The home-screen options are built without their activity.");
    // Blocks until the read is done, because the rows need their checked state while they are
    // being built.
    const auto disabled = HomeSetting().GetAsync().Result();
    const auto& options = Options();
    for (std::size_t i = 0; i < options.size(); ++i) {
        ActionOptions box;
        box.CheckSetId = Platform::GuidedAction::CheckboxCheckSetId;
        box.Checked = !disabled.contains(options[i].Key);
        AddAction(actions, static_cast<std::int64_t>(i + 1), TextByName(options[i].TitleTextName),
                  TextByName(options[i].DescriptionTextName), box);
    }
}

void OptionTableStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    const auto id = action->GetId();
    const auto& options = Options();
    // Ids 1 to 3 belong to the table: id 2 gives index 1, the first channel. Other ids go to the
    // base class.
    if (id >= 1 && id <= static_cast<std::int64_t>(options.size())) {
        Kickoff(SetOptionAsync(options[static_cast<std::size_t>(id - 1)].Key, action->IsChecked()), ClassName);
        return;
    }
    GuidedStepSupportFragment::OnGuidedActionClicked(action);
}

Core::Task<> OptionTableStep::SetOptionAsync(std::string key, bool on) {
    // Keeps the step alive across the await; the error path still uses it.
    auto self = shared_from_this();
    try {
        auto saving = HomeSetting().SetEnabledAsync(key, on);
        co_await saving;
        if (auto publishers = Publishers()) {
            // Reached only when the save did not throw. Both channel keys share one publisher, so
            // changing either republishes the channels.
            const auto& publish = key == Core::WatchNextSettingKey ? publishers->PublishWatchNext : publishers->PublishChannels;
            // The run is not waited for; the publisher keeps its own failures.
            if (publish) Kickoff(publish(Core::CancellationToken()), ClassName);
        }
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsRowSaveFailed(), error);
    }
}

}  // namespace Tavro::App
