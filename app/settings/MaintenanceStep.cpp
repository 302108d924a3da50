/*
 * Builds six settings pages from static tables of rows, where a row carries its title, a function
 * that reads its text, a click handler and an optional condition for being shown. A number in the
 * step's arguments picks the table; creating the page turns its rows into actions, resuming reads
 * the marked rows again, and a click finds its row by id and runs the handler. The on/off settings
 * have a table of their own, searched by id both when a page is built and when a setting is
 * toggled. Since the tables outlive every page, handlers receive the step as an argument and must
 * not store one.
 */
#include "app/settings/MaintenanceStep.h"

#include <algorithm>

#include "app/backend/BackendClient.h"
#include "app/backend/FeedbackService.h"
#include "app/host/AppHelpers.h"
#include "app/host/AppService.h"
#include "app/host/MainApplication.h"
#include "app/settings/AccountsStep.h"
#include "app/settings/ConfirmStep.h"
#include "app/settings/DisplaySettingsStep.h"
#include "app/settings/MaintenanceInfoStep.h"
#include "app/settings/OptionTableStep.h"
#include "app/settings/PlaybackChoiceStep.h"
#include "app/settings/SourcesSettingsStep.h"
#include "app/settings/ToggleListStep.h"
#include "app/settings/FeedbackStep.h"
#include "app/settings/ManualUpdateCheck.h"
#include "app/settings/AccountStatusStep.h"
#include "app/settings/MetadataKeyStep.h"
#include "app/settings/PairingQrStep.h"
#include "app/settings/SubtitleAccountStep.h"
#include "app/settings/RowChoiceSteps.h"
#include "app/settings/SetupActivity.h"
#include "app/settings/SetupWizardSteps.h"
#include "app/uikit/TextFormat.h"
#include "core/di/ServiceCollection.h"
#include "core/library/ITitleSearchLog.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/settingobjects/DirectPlaySetting.h"
#include "core/settingobjects/DisplayModeSwitchSetting.h"
#include "core/settingobjects/InfoActionSetting.h"
#include "core/settingobjects/LockDelaySetting.h"
#include "core/settingobjects/NextItemSetting.h"
#include "core/settingobjects/PlaybackChoiceSetting.h"
#include "core/settingobjects/PlaybackExtrasSetting.h"
#include "core/settingobjects/PlayerStartSetting.h"
#include "core/settingobjects/SearchKindSetting.h"
#include "core/settingobjects/SearchSuggestionsSetting.h"
#include "core/settingobjects/SearchSwitchSetting.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"
#include "core/settings/UserProfile.h"
#include "platform/app/Activity.h"
#include "platform/app/Bundle.h"
#include "platform/app/Intent.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;
using Row = MaintenanceStep::PageRow;

// The rows live in static tables, so the settings are resolved at each call; a row never holds on
// to a service.
std::shared_ptr<Core::IAppSettings> Settings() { return MainApplication::RequireServices()->GetRequiredService<Core::IAppSettings>(); }

// Turns a setting class into a table row. The class needs a constructor taking the shared
// settings, plus GetAsync and ToggleAsync. Titles and texts are passed as functions rather than
// strings, so they are looked up when a row is shown and not once when the static table is built.
template <class Setting>
MaintenanceStep::ToggleRow Toggle(std::int64_t id, std::string (*title)(), std::string (*on)(), std::string (*off)()) {
    // Filled by position: id, title, text for on, text for off, reader, toggler. The three text
    // functions have the same type, so swapping them would compile and show the wrong state.
    return MaintenanceStep::ToggleRow{
        id, title, on, off,
        [](std::shared_ptr<Core::IAppSettings> settings) { return Setting(std::move(settings)).GetAsync(); },
        [](std::shared_ptr<Core::IAppSettings> settings) { return Setting(std::move(settings)).ToggleAsync(); }};
}

// The row of an on/off setting on a page.
Row ToggleRowOf(std::int64_t id) {
    // The id must be in ToggleRows(), because the result is used at once. The pointer may be kept
    // in the row's reader since that table is static and constant.
    const auto* toggle = MaintenanceStep::FindToggleRow(id);
    // The trailing false means no new reading on resume: ToggleSettingAsync writes the row's text
    // itself after a click.
    return Row{id, toggle->Title,
               [toggle](MaintenanceStep&) {
                   // Waits for the setting, since a row's text is needed as a finished string
                   // while the page is being built.
                   return toggle->Read(Settings()).Result() ? toggle->OnText() : toggle->OffText();
               },
               [id](MaintenanceStep& step) { GuidedStep::Kickoff(step.ToggleSettingAsync(id), MaintenanceStep::ClassName); },
               nullptr, false};
}

// A row with a fixed explanation.
Row FixedRow(std::int64_t id, std::string (*title)(), std::string (*description)(),
             std::function<void(MaintenanceStep&)> click, std::function<bool(MaintenanceStep&)> shown = nullptr) {
    // The text cannot change, so there is no reason to read it again on resume. Without a
    // condition in shown, the row appears whenever its page is built.
    return Row{id, title, [description](MaintenanceStep&) { return description(); }, std::move(click), std::move(shown),
               false};
}

// A row with a fixed explanation that opens a step on top.
template <class Step>
Row OpensStep(std::int64_t id, std::string (*title)(), std::string (*description)()) {
    // The step is made at the click, not with the table, so each opening gets a fresh instance.
    // Step needs a constructor without arguments.
    return FixedRow(id, title, description, [](MaintenanceStep& step) { step.PushStep(std::make_shared<Step>()); });
}

// A click that starts one of the step's operations.
template <Core::Task<> (MaintenanceStep::*Operation)()>
void Run(MaintenanceStep& step) {
    // The operation is a template argument, so Run<...> is an ordinary function that captures
    // nothing and can stand directly in a row as its click handler. Kickoff starts the task and
    // the click returns without waiting for its end.
    GuidedStep::Kickoff((step.*Operation)(), MaintenanceStep::ClassName);
}

// A click that asks first and then starts the operation.
template <Core::Task<> (MaintenanceStep::*Operation)()>
std::function<void(MaintenanceStep&)> Confirmed(std::function<std::string()> question,
                                                std::function<std::string()> confirmText) {
    // The two texts are kept as functions and called at the click, for the same reason as the
    // titles: the handler is built once with the static table.
    return [question, confirmText](MaintenanceStep& step) {
        // The confirmation step keeps the action while it is open. A weak pointer avoids tying the
        // page to it; if the page is gone by the time of the answer, the operation is not started.
        std::weak_ptr<MaintenanceStep> weak = std::static_pointer_cast<MaintenanceStep>(step.shared_from_this());
        step.ShowConfirm(question(), confirmText(), [weak] {
            if (auto self = weak.lock()) Run<Operation>(*self);
        });
    };
}

// Answers by resolving the service, not by looking at the registrations. One that is registered
// but cannot be made therefore counts as missing, and rows that depend on it stay hidden instead
// of breaking the page.
template <class T>
bool IsRegistered() {
    auto services = MainApplication::Services();
    if (!services) return false;
    try {
        return services->GetService<T>() != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<Row> PlaybackPage() {
    // The order here is the order on the screen. In a row written out in full, the last two values
    // are the condition for showing it and whether it is read again on resume; the choice rows
    // need no reading because their save operations update the text.
    return {
        Row{MaintenanceStep::AudioModeRowId, UiTexts::SettingsAudioModeTitle,
            [](MaintenanceStep&) {
                return MaintenanceStep::AudioModeName(
                    static_cast<std::int32_t>(Core::PlaybackChoiceSetting(Settings()).GetAudioModeAsync().Result()));
            },
            [](MaintenanceStep& step) { step.ChooseAudioOutputMode(); }, nullptr, false},
        OpensStep<PlaybackChoiceStep>(MaintenanceStep::PlaybackChoicesRowId, UiTexts::PlaybackChoicesTitle,
                                      UiTexts::PlaybackChoicesDescription),
        ToggleRowOf(MaintenanceStep::NextItemRowId),
        Row{MaintenanceStep::EngineModeRowId, UiTexts::SettingsEngineModeTitle,
            [](MaintenanceStep&) {
                // Must use the same format and name as SaveEngineModeAsync, otherwise the row's
                // text would change its form after a choice.
                const auto mode = Core::InfoActionSetting(Settings()).GetAsync().Result();
                return TextFormat::Format(UiTexts::SettingsEngineModeFormat(),
                                          MaintenanceStep::EngineModeName(static_cast<std::int32_t>(mode)));
            },
            [](MaintenanceStep& step) { step.ChooseEngineMode(); }, nullptr, false},
        OpensStep<DisplaySettingsStep>(MaintenanceStep::DisplayRowId, UiTexts::DisplaySettingsTitle,
                                       UiTexts::DisplaySettingsDescription),
        ToggleRowOf(MaintenanceStep::PlayerStartRowId),
        ToggleRowOf(MaintenanceStep::PlaybackExtrasRowId),
        ToggleRowOf(MaintenanceStep::DisplayModeRowId),
        ToggleRowOf(MaintenanceStep::DirectPlayRowId),
        Row{MaintenanceStep::SearchKindRowId, UiTexts::SettingsSearchKindTitle,
            [](MaintenanceStep&) {
                // Paired with SaveSearchChoiceAsync in the same way: both put SearchKindName into
                // the same format.
                return TextFormat::Format(UiTexts::SettingsSearchKindFormat(),
                                          MaintenanceStep::SearchKindName(Core::SearchKindSetting(Settings()).GetAsync().Result()));
            },
            [](MaintenanceStep& step) { step.ChooseSearchChoice(); }, nullptr, false},
    };
}

std::vector<Row> HomePage() {
    return {
        FixedRow(MaintenanceStep::ArtworkRowId, UiTexts::SettingsArtworkTitle, UiTexts::SettingsArtworkDescription,
                 Run<&MaintenanceStep::RefreshArtworkAsync>),
        FixedRow(MaintenanceStep::RowsRowId, UiTexts::SettingsRowsTitle, UiTexts::SettingsRowsDescription,
                 [](MaintenanceStep& step) { step.PushStep(std::make_shared<LargeTableChoiceStep>()); }),
        OpensStep<OptionTableStep>(MaintenanceStep::HomeOptionsRowId, UiTexts::HomeOptionsTitle,
                                   UiTexts::HomeOptionsDescription),
        Row{MaintenanceStep::SearchCacheRowId, UiTexts::SettingsSearchCacheTitle,
            [](MaintenanceStep&) {
                // The count is taken each time the text is needed. This row is marked for reading
                // on resume, so entries added while another step was in front show up on return.
                auto log = MainApplication::RequireServices()->GetRequiredService<Core::ITitleSearchLog>();
                return MaintenanceStep::DescribeCacheCount(log->CountAsync().Result());
            },
            Run<&MaintenanceStep::ClearSearchCacheAsync>, nullptr, true},
        ToggleRowOf(MaintenanceStep::SearchSwitchRowId),
        ToggleRowOf(MaintenanceStep::SuggestionsRowId),
    };
}

std::vector<Row> ServicesPage() {
    return {
        OpensStep<SourcesSettingsStep>(MaintenanceStep::LanguageRowId, UiTexts::LanguageStepTitle,
                                       UiTexts::LanguageStepDescription),
        Row{MaintenanceStep::MetadataKeyRowId, UiTexts::SettingsMetadataKeyTitle,
            [](MaintenanceStep&) {
                const auto key = MetadataKeyStep::LoadStoredKey();
                // A stored but empty key counts as missing. The click handler below uses the same
                // test, so the text and the step it opens agree.
                return key && !key->empty() ? UiTexts::SettingsMetadataKeySet() : UiTexts::SettingsMetadataKeyMissing();
            },
            [](MaintenanceStep& step) {
                // Loaded again at the click instead of relying on the text shown, which may be
                // older than the stored key.
                const auto key = MetadataKeyStep::LoadStoredKey();
                if (key && !key->empty()) {
                    step.PushStep(std::make_shared<MetadataKeyStep>());
                } else {
                    // Without a key the click leads to the setup choice; the key step itself opens
                    // only when there is a key to deal with.
                    step.PushStep(std::make_shared<SetupChoiceStep>());
                }
            },
            nullptr, true},
        Row{MaintenanceStep::SubtitleAccountRowId, UiTexts::SettingsSubtitleAccountTitle,
            [](MaintenanceStep&) { return SubtitleAccountStep::DescribeSubtitleAccount(); },
            [](MaintenanceStep& step) { step.PushStep(std::make_shared<SubtitleAccountStep>()); }, nullptr, true},
        FixedRow(MaintenanceStep::PairingRowId, UiTexts::SettingsPairingTitle, UiTexts::SettingsPairingDescription,
                 [](MaintenanceStep& step) { step.PushStep(std::make_shared<PairingQrStep>()); },
                 [](MaintenanceStep&) {
                     // Must come before the next line, which uses the service without testing for
                     // null. A client that exists but is not configured hides the row as well.
                     if (!IsRegistered<BackendClient>()) return false;
                     return MainApplication::RequireServices()->GetService<BackendClient>()->IsConfigured();
                 }),
    };
}

std::vector<Row> MaintenancePage() {
    // Clearing either source's data and the profile history asks first; the search history, the
    // metadata reset and the cache files run at the click. A new operation that should ask has to
    // be wrapped in Confirmed, since Run starts without a question.
    return {
        FixedRow(MaintenanceStep::SearchHistoryRowId, UiTexts::SettingsSearchHistoryTitle,
                 UiTexts::SettingsSearchHistoryDescription, Run<&MaintenanceStep::CleanSearchHistoryAsync>),
        FixedRow(MaintenanceStep::SourceDataARowId, UiTexts::SettingsSourceDataATitle,
                 UiTexts::SettingsSourceDataADescription,
                 Confirmed<&MaintenanceStep::ClearSourceDataAAsync>(UiTexts::SettingsSourceDataAQuestion,
                                                                   UiTexts::SettingsCleanUpConfirm)),
        FixedRow(MaintenanceStep::MetadataResetRowId, UiTexts::SettingsMetadataResetTitle,
                 UiTexts::SettingsMetadataResetDescription, Run<&MaintenanceStep::ResetMetadataAsync>),
        FixedRow(MaintenanceStep::CacheFilesRowId, UiTexts::SettingsCacheFilesTitle, UiTexts::SettingsCacheFilesDescription,
                 Run<&MaintenanceStep::ClearCacheFilesAsync>),
        FixedRow(MaintenanceStep::SourceDataBRowId, UiTexts::SettingsSourceDataBTitle,
                 UiTexts::SettingsSourceDataBDescription,
                 Confirmed<&MaintenanceStep::ClearSourceDataBAsync>(UiTexts::SettingsSourceDataBDescription,
                                                                   UiTexts::SettingsCleanUpConfirm)),
        OpensStep<MaintenanceInfoStep>(MaintenanceStep::UpdateRowId, UiTexts::UpdateStepTitle, UiTexts::UpdateStepDescription),
        OpensStep<ToggleListStep>(MaintenanceStep::JobsRowId, UiTexts::JobsStepTitle, UiTexts::JobsStepDescription),
        FixedRow(MaintenanceStep::ProfileHistoryRowId, UiTexts::SettingsProfileHistoryTitle,
                 UiTexts::SettingsProfileHistoryDescription,
                 Confirmed<&MaintenanceStep::ClearProfileHistoryAsync>(UiTexts::SettingsProfileHistoryQuestion,
                                                                      UiTexts::SettingsProfileHistoryConfirm)),
    };
}

// Row 16: the chooser as a new task; the settings screen finishes.
void OpenProfileChooser(MaintenanceStep& step) {
    auto activity = step.GetActivity();
    if (!activity) return;
    Platform::Intent intent(activity.get(), SetupActivity::ClassName);
    // With both flags the task's existing activities are cleared and the chooser becomes its root,
    // so Back does not lead into the old settings. ClearTask takes effect only together with
    // NewTask.
    intent.SetFlags(Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask);
    activity->StartActivity(intent);
    // Comes after the start, because the intent and the call both need this activity.
    activity->Finish();
}

std::vector<Row> ProfilePage() {
    return {
        Row{MaintenanceStep::ProfilesRowId, UiTexts::SettingsProfilesTitle,
            [](MaintenanceStep&) { return TextFormat::Format(UiTexts::SettingsProfileRow(), MaintenanceStep::GetProfileName()); },
            [](MaintenanceStep& step) { step.PushStep(std::make_shared<AccountsStep>()); }, nullptr, true},
        Row{MaintenanceStep::LockDelayRowId, UiTexts::SettingsLockDelayTitle,
            [](MaintenanceStep&) { return MaintenanceStep::DescribeLockDelay(Core::LockDelaySetting(Settings()).GetAsync().Result()); },
            [](MaintenanceStep& step) { step.ChooseLockDelay(); }, nullptr, false},
        FixedRow(MaintenanceStep::ProfileSwitchRowId, UiTexts::SettingsProfileSwitchTitle,
                 UiTexts::SettingsProfileSwitchDescription, OpenProfileChooser, [](MaintenanceStep&) {
                     auto preferences = MainApplication::RequireServices()->GetRequiredService<Core::IUserPreferences>();
                     // One profile leaves nothing to switch to: the row is hidden with one and
                     // shown with two. This is decided when the page's actions are created;
                     // resuming does not bring a hidden row back.
                     return preferences->GetProfilesAsync().Result().size() > 1;
                 }),
    };
}

std::vector<Row> AccountPage() {
    return {
        FixedRow(MaintenanceStep::AboutRowId, UiTexts::SettingsAboutTitle, UiTexts::SettingsAboutDescription,
                 [](MaintenanceStep& step) { step.PushStep(std::make_shared<AccountStatusStep>()); }),
        Row{MaintenanceStep::VersionRowId, UiTexts::SettingsVersionTitle,
            [](MaintenanceStep& step) {
                // Taken from the step passed in, not captured, as the table is shared by all pages
                // that are ever opened.
                auto activity = step.GetActivity();
                return TextFormat::Format(UiTexts::SettingsVersionFormat(), AppHelpers::GetVersionName(activity.get()));
            },
            [](MaintenanceStep& step) {
                auto activity = step.GetActivity();
                // Resolved again at the click, as the condition for showing the row was tested
                // earlier, when the page was created. With no service or no activity the click
                // does nothing.
                auto check = IsRegistered<ManualUpdateCheck>() ? MainApplication::RequireServices()->GetService<ManualUpdateCheck>() : nullptr;
                if (!activity || !check) return;
                GuidedStep::Kickoff(check->CheckManuallyAsync(activity, AppHelpers::GetVersionCode(activity.get())),
                                    MaintenanceStep::ClassName);
            },
            [](MaintenanceStep&) { return IsRegistered<ManualUpdateCheck>(); }, false},
        FixedRow(MaintenanceStep::RecordsRowId, UiTexts::SettingsRecordsTitle, UiTexts::SettingsRecordsDescription,
                 Run<&MaintenanceStep::ShowBackendRecordsAsync>, [](MaintenanceStep&) { return IsRegistered<AppService>(); }),
        FixedRow(MaintenanceStep::FeedbackRowId, UiTexts::SettingsFeedbackRowTitle, UiTexts::SettingsFeedbackRowDescription,
                 [](MaintenanceStep& step) { step.PushStep(FeedbackStep::Create(std::string())); },
                 [](MaintenanceStep&) {
                     // Same order as for pairing: first make sure that the service can be had,
                     // then ask whether it is configured.
                     if (!IsRegistered<FeedbackService>()) return false;
                     return MainApplication::RequireServices()->GetService<FeedbackService>()->IsConfigured();
                 }),
        FixedRow(MaintenanceStep::SignOutRowId, UiTexts::SettingsSignOutTitle, UiTexts::SettingsSignOutDescription,
                 Confirmed<&MaintenanceStep::SignOutAsync>(UiTexts::SettingsSignOutDescription, UiTexts::SettingsSignOutTitle)),
    };
}

}  // namespace

// ---- tables ----

const std::vector<MaintenanceStep::ToggleRow>& MaintenanceStep::ToggleRows() {
    // Built at first use and never changed, which is what allows FindToggleRow to hand out
    // pointers to its elements. The order here does not affect a page. An on/off row needs two
    // entries: one here for its behaviour and a ToggleRowOf in the page that shows it.
    static const std::vector<ToggleRow> rows{
        Toggle<Core::NextItemSetting>(NextItemRowId, UiTexts::SettingsNextItemTitle, UiTexts::SettingsNextItemOn,
                                      UiTexts::SettingsNextItemOff),
        Toggle<Core::SearchSwitchSetting>(SearchSwitchRowId, UiTexts::SettingsSearchSwitchTitle,
                                          UiTexts::SettingsSearchSwitchOn, UiTexts::SettingsSearchSwitchOff),
        Toggle<Core::PlayerStartSetting>(PlayerStartRowId, UiTexts::SettingsPlayerStartTitle, UiTexts::SettingsPlayerStartOn,
                                         UiTexts::SettingsPlayerStartOff),
        Toggle<Core::PlaybackExtrasSetting>(PlaybackExtrasRowId, UiTexts::SettingsPlaybackExtrasTitle,
                                            UiTexts::SettingsPlaybackExtrasOn, UiTexts::SettingsPlaybackExtrasOff),
        Toggle<Core::DisplayModeSwitchSetting>(DisplayModeRowId, UiTexts::SettingsDisplayModeTitle,
                                               UiTexts::SettingsDisplayModeOn, UiTexts::SettingsDisplayModeOff),
        Toggle<Core::DirectPlaySetting>(DirectPlayRowId, UiTexts::SettingsDirectPlayTitle, UiTexts::SettingsDirectPlayOn,
                                        UiTexts::SettingsDirectPlayOff),
        Toggle<Core::SearchSuggestionsSetting>(SuggestionsRowId, UiTexts::SettingsSuggestionsTitle,
                                               UiTexts::SettingsSuggestionsOn, UiTexts::SettingsSuggestionsOff),
    };
    return rows;
}

const MaintenanceStep::ToggleRow* MaintenanceStep::FindToggleRow(std::int64_t id) {
    for (const auto& row : ToggleRows()) {
        // The first match wins, so a second row with the same id would never be found.
        if (row.Id == id) return &row;
    }
    return nullptr;
}

const std::vector<MaintenanceStep::PageRow>& MaintenanceStep::PageRows(SettingsMenuEntry entry) {
    // The first call builds all the pages, whichever one was asked for, and later calls return the
    // same lists. Building runs no reader and no condition, so it touches no setting; those
    // functions run when a page is created or resumed.
    static const std::vector<PageRow> playback = PlaybackPage();
    static const std::vector<PageRow> home = HomePage();
    static const std::vector<PageRow> services = ServicesPage();
    static const std::vector<PageRow> maintenance = MaintenancePage();
    static const std::vector<PageRow> profile = ProfilePage();
    static const std::vector<PageRow> account = AccountPage();
    // The entry comes from a number in the arguments, which may match no page. Such a number gives
    // an empty page rather than an error.
    static const std::vector<PageRow> none;
    switch (entry) {
        case SettingsMenuEntry::Playback: return playback;
        case SettingsMenuEntry::Home: return home;
        case SettingsMenuEntry::Services: return services;
        case SettingsMenuEntry::Maintenance: return maintenance;
        case SettingsMenuEntry::Profile: return profile;
        case SettingsMenuEntry::Account: return account;
    }
    return none;
}

// ---- texts ----

std::string MaintenanceStep::GetProfileName() {
    auto services = MainApplication::Services();
    // Also works before the services exist: a missing container or service leads to the default
    // name instead of an exception.
    auto context = services ? services->GetService<Core::IProfileContext>() : nullptr;
    auto preferences = services ? services->GetService<Core::IUserPreferences>() : nullptr;
    if (!context || !preferences) return UiTexts::SettingsDefaultProfileName();
    const std::string id = Core::PreferenceDefaults::GetCurrentProfileIdAsync(context).Result();
    const auto profile = preferences->GetProfileAsync(id).Result();
    // The default profile is shown under the general name even if it has a stored name. An unknown
    // profile and one with an empty name are treated alike.
    if (!profile || profile->Id == Core::DefaultProfileId || profile->Name.empty()) {
        return UiTexts::SettingsDefaultProfileName();
    }
    return profile->Name;
}

std::string MaintenanceStep::DescribeCacheCount(std::int32_t count) {
    // Used both by the row's reader and, with 0, after the cache was cleared. A count of 12 goes
    // into the format, 0 gets a text without a number.
    return count == 0 ? UiTexts::SettingsSearchCacheEmpty() : TextFormat::Format(UiTexts::SettingsSearchCacheCount(), count);
}

std::string MaintenanceStep::DescribeLockDelay(std::int32_t minutes) {
    // Zero and negative values mean no delay. Only exactly 60 is worded as an hour: 30 and 120
    // both go through the minutes format, with 30 and 120 as the number.
    if (minutes <= 0) return UiTexts::SettingsLockDelayNone();
    if (minutes == 60) return UiTexts::SettingsLockDelayHour();
    return TextFormat::Format(UiTexts::SettingsLockDelayMinutes(), minutes);
}

std::string MaintenanceStep::AudioModeName(std::int32_t mode) {
    // The default branch serves mode 0 and also any number without a name, so a stored 7 is
    // described like 0 instead of leaving the row empty.
    switch (mode) {
        case 1: return UiTexts::SettingsAudioModeName1();
        case 2: return UiTexts::SettingsAudioModeName2();
        default: return UiTexts::SettingsAudioModeName0();
    }
}

std::string MaintenanceStep::EngineModeName(std::int32_t mode) {
    // As with the audio modes, 0 has no case of its own and shares the default with unknown
    // numbers. The dialog's entries and the row both take their names from here.
    switch (mode) {
        case 1: return UiTexts::SettingsEngineMode1();
        case 2: return UiTexts::SettingsEngineMode2();
        case 3: return UiTexts::SettingsEngineMode3();
        default: return UiTexts::SettingsEngineMode0();
    }
}

std::string MaintenanceStep::SearchKindName(std::int32_t kind) {
    // Follows the same rule for unknown numbers. The dialog, the row and the text after a save all
    // depend on it, so a kind is named alike in each place.
    switch (kind) {
        case 1: return UiTexts::PairingOptionSearchKind1();
        case 2: return UiTexts::PairingOptionSearchKind2();
        case 3: return UiTexts::PairingOptionSearchKind3();
        default: return UiTexts::PairingOptionSearchKind0();
    }
}

int MaintenanceStep::SelectedIndex(const std::vector<std::int32_t>& values, std::int32_t value, bool firstWhenAbsent) {
    // Gives the position, not the value: in {0, 1, 2, 3} the value 3 is at index 3, but in a list
    // such as {0, 5, 60} the value 60 is at index 2. A value that is absent gives 0 or -1,
    // depending on the flag.
    const auto found = std::find(values.begin(), values.end(), value);
    if (found != values.end()) return static_cast<int>(found - values.begin());
    return firstWhenAbsent ? 0 : -1;
}

std::string MaintenanceStep::DescribeRecords(const std::vector<std::pair<std::string, std::string>>& records) {
    std::string text;
    for (const auto& [first, second] : records) {
        // The break goes before each record but the first, so the text does not end with an empty
        // line. The pairs (A, x) and (B, y) become "A: x" and "B: y" on two lines. The test works
        // even for empty fields, as the first record always adds its colon.
        if (!text.empty()) text += "\n";
        text += first + ": " + second;
    }
    return text;
}

// ---- the step ----

std::shared_ptr<MaintenanceStep> MaintenanceStep::Create(SettingsMenuEntry entry) {
    auto step = std::make_shared<MaintenanceStep>();
    Platform::Bundle arguments;
    // The page is remembered in the arguments and not in a member, because Entry() reads it back
    // from there each time. The number must be the enum's own, as Entry() casts it straight back.
    arguments.PutInt(PageEntryArgument, static_cast<std::int32_t>(entry));
    step->SetArguments(std::move(arguments));
    return step;
}

SettingsMenuEntry MaintenanceStep::Entry() const {
    const auto* arguments = GetArguments();
    // Missing arguments and a missing key both give 0, the same as asking for the entry with the
    // value 0.
    return static_cast<SettingsMenuEntry>(arguments ? arguments->GetInt(PageEntryArgument, 0) : 0);
}

MaintenanceStep::Guidance MaintenanceStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(SettingsMenuTable::Title(Entry()), std::string(), UiTexts::SettingsMenuTitle());
}

void MaintenanceStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    // Called for its check alone; the result is not kept. It stands first because some readers,
    // such as the one for the version, use the activity.
    RequireActivity("The settings page is built without its activity.");
    for (const auto& row : PageRows(Entry())) {
        // A hidden row gets no action at all, which is how the resume and click handlers recognise
        // it later through FindActionById.
        if (row.Shown && !row.Shown(*this)) continue;
        std::optional<std::string> description;
        try {
            description = row.Describe(*this);
        } catch (const std::exception& error) {
            // A value that cannot be read leaves its row without a value rather than the page away.
            LoggerFor(ClassName).Error(error, "A settings row could not read its value ({Row})", std::to_string(row.Id));
        }
        // Stands after the try block, so a row whose value could not be read is still added,
        // without a description, and can still be clicked.
        AddAction(actions, row.Id, row.Title(), std::move(description));
    }
}

void MaintenanceStep::OnResume() {
    GuidedStep::OnResume();
    for (const auto& row : PageRows(Entry())) {
        // Rows not marked for it are left alone, as their text is fixed or kept up to date by
        // their own operation. A row hidden at creation has no action and is passed over, so its
        // reader does not run.
        if (!row.RefreshOnResume || !FindActionById(row.Id)) continue;
        try {
            UpdateActionDescription(row.Id, row.Describe(*this));
        } catch (const std::exception& error) {
            // The row keeps the text it had, and the remaining rows are still read.
            LoggerFor(ClassName).Warning(error, "A settings row could not read its value again ({Row})", std::to_string(row.Id));
        }
    }
}

void MaintenanceStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    for (const auto& row : PageRows(Entry())) {
        // Only rows of this page count, and only if their action is present. The handler gets this
        // step, since the row itself belongs to the shared table.
        if (row.Id == action->GetId() && row.Click && FindActionById(row.Id)) {
            row.Click(*this);
            return;
        }
    }
    // Reached for actions that are not among this page's rows, and for a row without a click
    // handler; these are left to the base class.
    GuidedStepSupportFragment::OnGuidedActionClicked(action);
}

void MaintenanceStep::ShowConfirm(std::optional<std::string> question, std::optional<std::string> confirmText,
                                  std::function<void()> action) {
    auto confirm = std::make_shared<ConfirmStep>();
    // Configured before it is pushed, so the step already has its question and action when it is
    // put on the screen. The action moves into it, and this page keeps no copy.
    confirm->Configure(std::move(question), std::move(confirmText), std::move(action));
    PushStep(confirm);
}

void MaintenanceStep::UpdateActionDescription(std::int64_t id, const std::string& text) {
    auto action = FindActionById(id);
    // Makes the call harmless for an id without an action on this page, and saves an update when
    // the text is unchanged, as is often the case on resume.
    if (!action || action->GetDescription() == text) return;
    // The nullopt stands in the title's place, because only the description is to change.
    UpdateAction(id, std::nullopt, text);
}

}  // namespace Tavro::App
