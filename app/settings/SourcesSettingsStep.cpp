/*
 * Shows the stored languages and region as rows, and lets the viewer change each one through a
 * single-choice dialog. A click reads the current value again, Choose opens the dialog with it
 * preselected, and the callback made by the click handler starts the matching save coroutine. An
 * empty string stands for "no explicit choice" throughout: in the store, in the choice lists and
 * in the row texts. The track, search and region saves refresh their row after the write, while
 * the application language sets the culture and restarts the application instead.
 */
#include "app/settings/SourcesSettingsStep.h"

#include <memory>

#include "app/host/MainApplication.h"
#include "app/uikit/CatalogueGate.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/di/ServiceCollection.h"
#include "core/library/StorageError.h"
#include "core/settingobjects/BrowseContentSetting.h"
#include "core/settingobjects/PreferredLanguageSetting.h"
#include "core/settingobjects/TrackChoiceSetting.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "platform/app/Activity.h"
#include "platform/leanback/GuidedAction.h"
#include "platform/os/Culture.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

// These codes are both the stored values and the culture names handed to the platform. If one
// changes, values stored under the old code match no choice: they get the default label, list
// position 0 and the device's culture.
constexpr const char* CzechCulture = "cs-CZ";
constexpr const char* EnglishCulture = "en-US";

std::shared_ptr<Core::IAppSettings> Store() { return MainApplication::RequireServices()->GetRequiredService<Core::IAppSettings>(); }

// Result() takes the value synchronously, so the rows can be built in one pass without a
// coroutine. This setting may have no value at all; that is turned into an empty string and so
// reads as the device's language.
std::string ReadAppLanguage() { return Core::UiLanguageSetting(Store()).GetAsync().Result().value_or(std::string()); }
std::string ReadTrackLanguage() { return Core::TrackChoiceSetting(Store()).GetAsync().Result(); }
std::string ReadSearchLanguage() { return Core::PreferredLanguageSetting(Store()).GetAsync().Result(); }
std::string ReadRegion() { return Core::BrowseContentSetting(Store()).GetAsync().Result(); }

// The empty value has to be caught first, because LanguageLabel would give it the default label
// and the row would then use the "current" wording. The three functions below follow the same
// pattern.
std::string DescribeAppLanguage(const std::string& value) {
    if (value.empty()) return UiTexts::LanguageAppDevice();
    return TextFormat::Format(UiTexts::LanguageAppCurrent(), SourcesSettingsStep::LanguageLabel(value));
}
std::string DescribeTrackLanguage(const std::string& value) {
    if (value.empty()) return UiTexts::LanguageTrackNone();
    return TextFormat::Format(UiTexts::LanguageTrackCurrent(), SourcesSettingsStep::LanguageLabel(value));
}
std::string DescribeSearchLanguage(const std::string& value) {
    if (value.empty()) return UiTexts::LanguageSearchNone();
    return TextFormat::Format(UiTexts::LanguageSearchCurrent(), SourcesSettingsStep::LanguageLabel(value));
}
std::string DescribeRegion(const std::string& value) {
    if (value.empty()) return UiTexts::LanguageRegionNone();
    return TextFormat::Format(UiTexts::LanguageRegionCurrent(), SourcesSettingsStep::RegionLabel(value));
}

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The empty choice must stay first, because SelectedIndex falls back to position 0.
const std::vector<std::string>& SourcesSettingsStep::LanguageChoices() {
    static const std::vector<std::string> choices{std::string(), CzechCulture, EnglishCulture};
    return choices;
}

const std::vector<std::string>& SourcesSettingsStep::RegionChoices() {
    static const std::vector<std::string> choices{std::string(), "CZ", "SK", "DE", "GB", "US", "PL"};
    return choices;
}

std::string SourcesSettingsStep::LanguageLabel(const std::string& value) {
    if (value == CzechCulture) return UiTexts::LanguageNameCzech();
    if (value == EnglishCulture) return UiTexts::LanguageNameEnglish();
    return UiTexts::LanguageDefaultLabel();
}

// The codes here must match RegionChoices. A code added only there would be shown in the dialog
// under the default label, like the empty choice.
std::string SourcesSettingsStep::RegionLabel(const std::string& value) {
    if (value == "CZ") return UiTexts::RegionNameCZ();
    if (value == "SK") return UiTexts::RegionNameSK();
    if (value == "DE") return UiTexts::RegionNameDE();
    if (value == "GB") return UiTexts::RegionNameGB();
    if (value == "US") return UiTexts::RegionNameUS();
    if (value == "PL") return UiTexts::RegionNamePL();
    return UiTexts::LanguageDefaultLabel();
}

// A stored value is used as a culture only if it is one of the two known codes; an empty or
// unknown one gives the system's culture, so a stray value never reaches SetCurrent.
std::string SourcesSettingsStep::CultureFor(const std::string& value) {
    if (value == CzechCulture || value == EnglishCulture) return value;
    return Platform::Culture::SystemCulture();
}

// With LanguageChoices, "en-US" gives 2, while "fr-FR" is not found and gives 0, which preselects
// the empty choice.
int SourcesSettingsStep::SelectedIndex(const std::vector<std::string>& choices, const std::string& value) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i] == value) return static_cast<int>(i);
    }
    return 0;
}

SourcesSettingsStep::Guidance SourcesSettingsStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::LanguageStepTitle(), UiTexts::LanguageStepDescription(), UiTexts::SettingsBreadcrumb());
}

void SourcesSettingsStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The language and region step is built without its activity.");
    const std::string app = ReadAppLanguage();
    const std::string track = ReadTrackLanguage();
    const std::string search = ReadSearchLanguage();
    const std::string region = ReadRegion();
    ActionOptions multiline;
    multiline.MultilineDescription = true;
    AddAction(actions, AppLanguageRowId, UiTexts::LanguageAppTitle(), DescribeAppLanguage(app), multiline);
    AddAction(actions, TrackLanguageRowId, UiTexts::LanguageTrackTitle(), DescribeTrackLanguage(track), multiline);
    AddAction(actions, SearchLanguageRowId, UiTexts::LanguageSearchTitle(), DescribeSearchLanguage(search), multiline);
    // The region row exists only while the catalogue gate is off, so other code must not take its
    // presence for granted.
    if (!CatalogueGate::IsSet(MainApplication::RequireServices())) {
        AddAction(actions, RegionRowId, UiTexts::LanguageRegionTitle(), DescribeRegion(region), multiline);
    }
}

void SourcesSettingsStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    // The dialog's callback holds the step weakly, so an open dialog does not keep the step alive.
    // If the step is gone when the viewer chooses, the choice is dropped and nothing is saved.
    std::weak_ptr<SourcesSettingsStep> weak = std::static_pointer_cast<SourcesSettingsStep>(shared_from_this());
    // Turns a save method into a dialog callback. For example,
    // start(&SourcesSettingsStep::SaveRegionAsync) gives a function that, called with "SK", starts
    // SaveRegionAsync("SK") on the step if it still exists.
    auto start = [weak](Core::Task<> (SourcesSettingsStep::*save)(std::string)) {
        return [weak, save](const std::string& value) {
            if (auto self = weak.lock()) Kickoff(((*self).*save)(value), ClassName);
        };
    };
    switch (action->GetId()) {
        case AppLanguageRowId:
            Choose(UiTexts::LanguageAppTitle(), LanguageChoices(), ReadAppLanguage(), LanguageLabel,
                   start(&SourcesSettingsStep::SaveAppLanguageAsync));
            return;
        case TrackLanguageRowId:
            Choose(UiTexts::LanguageTrackTitle(), LanguageChoices(), ReadTrackLanguage(), LanguageLabel,
                   start(&SourcesSettingsStep::SaveTrackLanguageAsync));
            return;
        case SearchLanguageRowId:
            Choose(UiTexts::LanguageSearchTitle(), LanguageChoices(), ReadSearchLanguage(), LanguageLabel,
                   start(&SourcesSettingsStep::SaveSearchLanguageAsync));
            return;
        case RegionRowId:
            // Without its row the region must not be changed, so the click is ignored when the row
            // was not built.
            if (!FindActionById(RegionRowId)) return;
            Choose(UiTexts::LanguageRegionTitle(), RegionChoices(), ReadRegion(), RegionLabel,
                   start(&SourcesSettingsStep::SaveRegionAsync));
            return;
        default: GuidedStepSupportFragment::OnGuidedActionClicked(action);
    }
}

// Shows the labels but reports the value: labels and choices are kept in the same order, so the
// index the dialog returns leads back to the stored code. Without an activity no dialog opens and
// onChosen is not called.
void SourcesSettingsStep::Choose(const std::string& title, const std::vector<std::string>& choices,
                                 const std::string& current, std::string (*label)(const std::string&), Chosen onChosen) {
    auto activity = HostActivity();
    if (!activity) return;
    std::vector<std::string> labels;
    for (const auto& choice : choices) labels.push_back(label(choice));
    // The choices are copied into the callback because it runs after this method has returned,
    // when the caller's reference need no longer be valid.
    Dialogs::ShowSingleChoice(activity.get(), title, std::move(labels), SelectedIndex(choices, current),
                              [choices, onChosen = std::move(onChosen)](int index) {
                                  // An index outside the list is ignored. The three language
                                  // choices accept 0 to 2, so -1 or 3 saves nothing.
                                  if (index >= 0 && index < static_cast<int>(choices.size())) {
                                      onChosen(choices[static_cast<std::size_t>(index)]);
                                  }
                              });
}

Core::Task<> SourcesSettingsStep::SaveAppLanguageAsync(std::string value) {
    // Holds the step for the whole coroutine, since it may be suspended during the write while the
    // last outside owner lets go. The value is taken by copy for the same reason.
    auto self = shared_from_this();
    try {
        auto writing = Core::UiLanguageSetting(Store()).SetAsync(value);
        co_await writing;
    } catch (const Core::StorageError& error) {
        ShowError(UiTexts::LanguageSaveFailed(), error);
        co_return;
    }
    // Reached only after a successful write; a storage error returns earlier and leaves the
    // running culture as it was. Both cultures are set before the restart.
    const std::string culture = CultureFor(value);
    Platform::Culture::SetCurrent(culture);
    Platform::Culture::SetCurrentUi(culture);
    RestartApplication();
}

Core::Task<> SourcesSettingsStep::SaveTrackLanguageAsync(std::string value) {
    auto self = shared_from_this();
    try {
        auto writing = Core::TrackChoiceSetting(Store()).SetAsync(value);
        co_await writing;
    } catch (const Core::StorageError& error) {
        ShowError(UiTexts::LanguageSaveFailed(), error);
        co_return;
    }
    // The row changes only once the value is stored, so after a failed write it still shows the
    // old choice. No title is passed, just the new description.
    UpdateAction(TrackLanguageRowId, std::nullopt, DescribeTrackLanguage(value));
}

Core::Task<> SourcesSettingsStep::SaveSearchLanguageAsync(std::string value) {
    auto self = shared_from_this();
    try {
        auto writing = Core::PreferredLanguageSetting(Store()).SetAsync(value);
        co_await writing;
    } catch (const Core::StorageError& error) {
        ShowError(UiTexts::LanguageSaveFailed(), error);
        co_return;
    }
    UpdateAction(SearchLanguageRowId, std::nullopt, DescribeSearchLanguage(value));
}

Core::Task<> SourcesSettingsStep::SaveRegionAsync(std::string value) {
    auto self = shared_from_this();
    try {
        auto writing = Core::BrowseContentSetting(Store()).SetAsync(value);
        co_await writing;
    } catch (const Core::StorageError& error) {
        ShowError(UiTexts::LanguageSaveFailed(), error);
        co_return;
    }
    // The click handler opened the dialog only with the region row present, so this normally finds
    // its row.
    UpdateAction(RegionRowId, std::nullopt, DescribeRegion(value));
}

}  // namespace Tavro::App
