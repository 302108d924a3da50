/*
 * Offers five playback choices as checkboxes and stores the whole checked set after each click. A
 * row's id is its index in Values() plus one; building the rows and reading them back both rely on
 * that. A click gathers the state of all the rows, not just its own, and passes it to SaveAsync.
 * Saves are chained through m_lastSave, each waiting for the one before, so the set of the latest
 * click is written last.
 */
#include "app/settings/PlaybackChoiceStep.h"

#include <set>

#include "app/host/MainApplication.h"
#include "core/di/ServiceCollection.h"
#include "core/settingobjects/PlaybackChoiceSetting.h"
#include "platform/leanback/GuidedAction.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

Core::PlaybackChoiceSetting ChoiceSetting() {
    return Core::PlaybackChoiceSetting(MainApplication::RequireServices()->GetRequiredService<Core::IAppSettings>());
}

}  // namespace

const std::array<Core::PlaybackChoice, 5>& PlaybackChoiceStep::Values() {
    // The order sets the rows and their ids: Choice2 has index 2 and therefore id 3.
    static const std::array<Core::PlaybackChoice, 5> values{Core::PlaybackChoice::Choice0, Core::PlaybackChoice::Choice1,
                                                            Core::PlaybackChoice::Choice2, Core::PlaybackChoice::Choice3,
                                                            Core::PlaybackChoice::Choice4};
    return values;
}

std::string PlaybackChoiceStep::ValueTitle(Core::PlaybackChoice value) {
    switch (value) {
        case Core::PlaybackChoice::Choice0: return UiTexts::PlaybackChoice0Title();
        case Core::PlaybackChoice::Choice1: return UiTexts::PlaybackChoice1Title();
        case Core::PlaybackChoice::Choice2: return UiTexts::PlaybackChoice2Title();
        case Core::PlaybackChoice::Choice3: return UiTexts::PlaybackChoice3Title();
        case Core::PlaybackChoice::Choice4: return UiTexts::PlaybackChoice4Title();
    }
    // Reached only by a value outside the five, such as one cast from 7, which gives "Choice7".
    return "Choice" + std::to_string(static_cast<std::int32_t>(value));
}

std::string PlaybackChoiceStep::ValueDescription(Core::PlaybackChoice value) {
    switch (value) {
        case Core::PlaybackChoice::Choice0: return UiTexts::PlaybackChoice0Description();
        case Core::PlaybackChoice::Choice1: return UiTexts::PlaybackChoice1Description();
        case Core::PlaybackChoice::Choice2: return UiTexts::PlaybackChoice2Description();
        case Core::PlaybackChoice::Choice3: return UiTexts::PlaybackChoice3Description();
        case Core::PlaybackChoice::Choice4: return UiTexts::PlaybackChoice4Description();
    }
    return {};
}

PlaybackChoiceStep::Guidance PlaybackChoiceStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::PlaybackChoicesTitle(), UiTexts::PlaybackChoicesDescription(), UiTexts::SettingsBreadcrumb());
}

void PlaybackChoiceStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The playback choices are built without their activity.");
    // Blocks until the stored set is read, because each box needs its checked state as it is
    // added.
    const auto chosen = ChoiceSetting().GetAsync().Result();
    const auto& values = Values();
    for (std::size_t i = 0; i < values.size(); ++i) {
        ActionOptions box;
        box.CheckSetId = Platform::GuidedAction::CheckboxCheckSetId;
        box.Checked = chosen.contains(values[i]);
        AddAction(actions, static_cast<std::int64_t>(i + 1), ValueTitle(values[i]), ValueDescription(values[i]), box);
    }
}

void PlaybackChoiceStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    const auto id = action->GetId();
    const auto& values = Values();
    // Ids 1 to 5 are choices; others go to the base class and save nothing.
    if (id < 1 || id > static_cast<std::int64_t>(values.size())) {
        GuidedStepSupportFragment::OnGuidedActionClicked(action);
        return;
    }
    // A snapshot taken during the click, before any waiting: rows 1 and 3 checked give Choice0 and
    // Choice2.
    std::vector<Core::PlaybackChoice> checked;
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto row = FindActionById(static_cast<std::int64_t>(i + 1));
        // A row that is not found counts as unchecked.
        if (row && row->IsChecked()) checked.push_back(values[i]);
    }
    Kickoff(SaveAsync(std::move(checked)), ClassName);
}

// Not a coroutine: the chain is extended within the call itself, so two quick clicks queue up in
// click order.
Core::Task<> PlaybackChoiceStep::SaveAsync(std::vector<Core::PlaybackChoice> values) {
    // Taken before m_lastSave is replaced, since the new save has to wait for this one.
    auto previous = m_lastSave;
    m_lastSave = SaveAfterAsync(previous, std::move(values));
    return m_lastSave;
}

Core::Task<> PlaybackChoiceStep::SaveAfterAsync(Core::Task<> previous, std::vector<Core::PlaybackChoice> values) {
    // Keeps the step alive while this save waits its turn and writes.
    auto self = shared_from_this();
    try {
        // Without this wait an older, slower write could finish after a newer one and bring back
        // the earlier choices.
        co_await previous;
    } catch (const std::exception&) {
        // The earlier save told its own failure.
    }
    try {
        // The set makes the order of the values irrelevant; with no box checked it is empty and is
        // stored like that.
        auto saving = ChoiceSetting().SetAsync(std::set<Core::PlaybackChoice>(values.begin(), values.end()));
        co_await saving;
    } catch (const std::exception& error) {
        // Shown and not rethrown, so the task ends normally and the next save in the chain goes
        // ahead.
        ShowError(UiTexts::SettingsRowSaveFailed(), error);
    }
}

}  // namespace Tavro::App
