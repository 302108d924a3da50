// The work of the settings pages' rows: the on/off settings, the choice dialogs and the
// maintenance and account operations. Each runs without being waited for (GuidedStep::Kickoff);
// toasts and dialogs need the hosting activity and are skipped once the step is detached.

#include <climits>
#include <filesystem>

#include "app/host/AppService.h"
#include "app/host/MainApplication.h"
#include "app/settings/MaintenanceStep.h"
#include "app/uikit/CardTexts.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/DisplayModeHelper.h"
#include "app/uikit/TextFormat.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/catalogue/IStreamSource.h"
#include "core/di/ServiceCollection.h"
#include "core/diagnostics/DirectoryCleaner.h"
#include "core/library/ILibraryStore.h"
#include "core/library/ISearchHistoryStore.h"
#include "core/library/IStreamResolverStore.h"
#include "core/library/ITitleSearchLog.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/search/FileNameFacts.h"
#include "core/settingobjects/InfoActionSetting.h"
#include "core/settingobjects/LockDelaySetting.h"
#include "core/settingobjects/PlaybackChoiceSetting.h"
#include "core/settingobjects/SearchKindSetting.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/ISettingsStore.h"
#include "platform/app/Activity.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

// Where a call to this stands decides how a failure shows: inside an operation's try block an
// exception from here becomes the error message, outside it the exception leaves the coroutine and
// no message appears.
template <class T>
std::shared_ptr<T> Required() {
    return MainApplication::RequireServices()->GetRequiredService<T>();
}

// An optional service; one whose making fails counts as absent.
template <class T>
std::shared_ptr<T> Optional() {
    // Services() may give null, which counts as an absent service here; Required goes through
    // RequireServices() instead and has no such way out.
    auto services = MainApplication::Services();
    if (!services) return nullptr;
    try {
        return services->GetService<T>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<Core::IAppSettings> Settings() { return Required<Core::IAppSettings>(); }

// A dialog reports only the index of the picked entry, and this list turns that index into the
// stored mode. Its order and length must therefore match the three option texts in
// ChooseAudioOutputMode: index 2 picks the third text and stores mode 2.
const std::vector<std::int32_t>& AudioModes() {
    static const std::vector<std::int32_t> values{0, 1, 2};
    return values;
}
// Shared by the engine mode and the search kind dialogs, so a value added here appears in both.
// EngineModeName and SearchKindName answer a number they do not know with the text of 0, so they
// need a case for a new value as well.
const std::vector<std::int32_t>& FourModes() {
    static const std::vector<std::int32_t> values{0, 1, 2, 3};
    return values;
}

}  // namespace

// ---- on/off rows ----

Core::Task<> MaintenanceStep::ToggleSettingAsync(std::int64_t rowId) {
    // Held for the whole coroutine: nobody waits for it, and the page could otherwise be destroyed
    // while the toggle is suspended, leaving the row update to work on a dead object. The other
    // operations hold the step for the same reason.
    auto self = shared_from_this();
    // Points into the static table of ToggleRows(), so it stays valid across the co_await. An id
    // outside that table ends the call without any effect.
    const auto* row = FindToggleRow(rowId);
    if (!row) co_return;
    try {
        // One atomic read-negate-write: two quick clicks never lose one.
        auto toggling = row->Toggle(Settings());
        // The text follows the value the toggle reports rather than the text on screen, so a row
        // showing an old state is put right by the next click.
        const bool value = co_await toggling;
        UpdateActionDescription(rowId, value ? row->OnText() : row->OffText());
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsSettingFailed(), error);
    }
}

// ---- choice dialogs ----

void MaintenanceStep::ChooseAudioOutputMode() {
    // Without an activity there is nothing to show the dialog on, so the click has no effect.
    auto activity = HostActivity();
    if (!activity) return;
    const auto current = static_cast<std::int32_t>(Core::PlaybackChoiceSetting(Settings()).GetAudioModeAsync().Result());
    // Looked up once, when the dialog opens, and copied into the callback, which therefore needs
    // no activity for this test.
    const bool hasDigitalOutput = AudioOutputs::HasDigitalOutput(activity.get());
    // The dialog's callback must not keep the page alive. If the page is gone when a choice is
    // made, lock() gives null and the choice is dropped.
    std::weak_ptr<MaintenanceStep> weak = std::static_pointer_cast<MaintenanceStep>(shared_from_this());
    // The false passed to SelectedIndex leaves the list without a marked entry when the stored
    // mode is not in AudioModes(): a stored 5 gives index -1, not a mark on mode 0.
    Dialogs::ShowSingleChoice(
        activity.get(), UiTexts::SettingsAudioModeDialogTitle(),
        {UiTexts::SettingsAudioModeOption0(), UiTexts::SettingsAudioModeOption1(), UiTexts::SettingsAudioModeOption2()},
        SelectedIndex(AudioModes(), current, false), [weak, hasDigitalOutput](int index) {
            auto self = weak.lock();
            // Has to come before the cast to size_t, which would turn a negative index into a huge
            // one.
            if (!self || index < 0 || index >= static_cast<int>(AudioModes().size())) return;
            const std::int32_t mode = AudioModes()[static_cast<std::size_t>(index)];
            // This is a notice, not a refusal: modes 1 and 2 are still saved when no digital
            // output was found.
            if (!hasDigitalOutput && mode != 0) self->ShowToast(UiTexts::SettingsAudioModeNoDigitalOutput());
            Kickoff(self->SaveAudioOutputModeAsync(mode), ClassName);
        });
}

void MaintenanceStep::ChooseEngineMode() {
    const auto current = static_cast<std::int32_t>(Core::InfoActionSetting(Settings()).GetAsync().Result());
    auto activity = RequireActivity("The buffer choice is shown without its activity.");
    // The texts are made by walking the same list that the callback indexes, so entry and value
    // cannot drift apart: the third text belongs to FourModes()[2], which is mode 2.
    std::vector<std::string> texts;
    for (const auto mode : FourModes()) texts.push_back(EngineModeName(mode));
    std::weak_ptr<MaintenanceStep> weak = std::static_pointer_cast<MaintenanceStep>(shared_from_this());
    // The true passed to SelectedIndex marks the first entry when the stored value is not in the
    // list. That is a matter of display; nothing is written until an entry is picked.
    Dialogs::ShowSingleChoice(activity.get(), UiTexts::SettingsEngineModeDialogTitle(), std::move(texts),
                              SelectedIndex(FourModes(), current, true), [weak](int index) {
                                  auto self = weak.lock();
                                  if (!self || index < 0 || index >= static_cast<int>(FourModes().size())) return;
                                  Kickoff(self->SaveEngineModeAsync(FourModes()[static_cast<std::size_t>(index)]), ClassName);
                              });
}

void MaintenanceStep::ChooseSearchChoice() {
    const auto current = Core::SearchKindSetting(Settings()).GetAsync().Result();
    auto activity = RequireActivity("The search choice is shown without its activity.");
    std::vector<std::string> texts;
    // Same pairing of text and value as in the engine mode dialog, but the number goes to the
    // setting as it is, without a conversion to an enum.
    for (const auto kind : FourModes()) texts.push_back(SearchKindName(kind));
    std::weak_ptr<MaintenanceStep> weak = std::static_pointer_cast<MaintenanceStep>(shared_from_this());
    Dialogs::ShowSingleChoice(activity.get(), UiTexts::SettingsSearchKindTitle(), std::move(texts),
                              SelectedIndex(FourModes(), current, true), [weak](int index) {
                                  auto self = weak.lock();
                                  if (!self || index < 0 || index >= static_cast<int>(FourModes().size())) return;
                                  Kickoff(self->SaveSearchChoiceAsync(FourModes()[static_cast<std::size_t>(index)]), ClassName);
                              });
}

void MaintenanceStep::ChooseLockDelay() {
    // The choices come from the setting itself, so the dialog needs no list of its own; each text
    // is derived from its number of minutes by DescribeLockDelay.
    const auto& values = Core::LockDelaySetting::AllowedValues();
    const auto current = Core::LockDelaySetting(Settings()).GetAsync().Result();
    auto activity = RequireActivity("The lock delay choice is shown without its activity.");
    std::vector<std::string> texts;
    for (const auto value : values) texts.push_back(DescribeLockDelay(value));
    std::weak_ptr<MaintenanceStep> weak = std::static_pointer_cast<MaintenanceStep>(shared_from_this());
    Dialogs::ShowSingleChoice(activity.get(), UiTexts::SettingsLockDelayTitle(), std::move(texts),
                              SelectedIndex(values, current, true), [weak](int index) {
                                  // Asked for again because the callback runs after
                                  // ChooseLockDelay has returned and its locals are gone. The
                                  // index is right only as long as both calls give the values in
                                  // the same order.
                                  const auto& allowed = Core::LockDelaySetting::AllowedValues();
                                  auto self = weak.lock();
                                  if (!self || index < 0 || index >= static_cast<int>(allowed.size())) return;
                                  Kickoff(self->SaveLockDelayAsync(allowed[static_cast<std::size_t>(index)]), ClassName);
                              });
}

Core::Task<> MaintenanceStep::SaveAudioOutputModeAsync(std::int32_t mode) {
    auto self = shared_from_this();
    try {
        auto saving = Core::PlaybackChoiceSetting(Settings()).SetAudioModeAsync(static_cast<Core::AudioPassthroughMode>(mode));
        co_await saving;
        // Reached only after the save has finished, so a failed save leaves the old text in the
        // row next to the error message. The engine mode and search kind saves follow the same
        // order.
        UpdateActionDescription(AudioModeRowId, AudioModeName(mode));
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsSettingFailed(), error);
    }
}

Core::Task<> MaintenanceStep::SaveEngineModeAsync(std::int32_t mode) {
    auto self = shared_from_this();
    try {
        auto saving = Core::InfoActionSetting(Settings()).SetAsync(static_cast<Core::NetworkBufferMode>(mode));
        co_await saving;
        // The same format and name as the row's reader in PlaybackPage uses, so the text has the
        // same form after a save as after the page is built anew.
        UpdateActionDescription(EngineModeRowId, TextFormat::Format(UiTexts::SettingsEngineModeFormat(), EngineModeName(mode)));
        ShowToast(UiTexts::SettingsEngineModeSaved());
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsSettingFailed(), error);
    }
}

Core::Task<> MaintenanceStep::SaveSearchChoiceAsync(std::int32_t kind) {
    auto self = shared_from_this();
    try {
        auto saving = Core::SearchKindSetting(Settings()).SetAsync(kind);
        co_await saving;
        UpdateActionDescription(SearchKindRowId, TextFormat::Format(UiTexts::SettingsSearchKindFormat(), SearchKindName(kind)));
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsSettingFailed(), error);
    }
}

Core::Task<> MaintenanceStep::SaveLockDelayAsync(std::int32_t minutes) {
    auto self = shared_from_this();
    // A failure ends the save without a message (logged by the kickoff); the row keeps its text.
    auto saving = Core::LockDelaySetting(Settings()).SetAsync(minutes);
    co_await saving;
    UpdateActionDescription(LockDelayRowId, DescribeLockDelay(minutes));
}

// ---- maintenance operations ----

Core::Task<> MaintenanceStep::RefreshArtworkAsync() {
    // Goes through the history of the current source and finds a title for each entry: the
    // remembered one if there is one, otherwise the first search hit for the parsed file name.
    // Poster and backdrop are written only where they differ. One entry's failed search or write
    // is logged and the run goes on.
    auto self = shared_from_this();
    auto lookup = Optional<Core::IMetadataLookup>();
    if (!lookup) {
        ShowToast(UiTexts::SettingsArtworkUnavailable());
        co_return;
    }
    auto library = Required<Core::ILibraryStore>();
    auto source = Required<Core::IStreamSource>();
    auto provider = Required<Core::IMetadataProvider>();
    const std::string sourceId = source->Id();
    // The largest 32-bit number is passed as the limit so that it cuts nothing off; the whole
    // history is to be covered, not a recent part.
    auto reading = library->GetRecentHistoryAsync(INT32_MAX);
    const auto entries = co_await reading;
    std::int32_t updated = 0;
    for (const auto& entry : entries) {
        // Remembered titles and artwork updates are addressed by this source id together with the
        // file key, so entries of other sources cannot be handled in this run.
        if (entry.SourceId != sourceId) continue;
        // Asked first so that an entry whose title is already known costs no search.
        auto remembered = provider->GetRememberedTitleAsync(sourceId, entry.FileKey);
        std::optional<Core::CatalogTitle> title = co_await remembered;
        if (!title) {
            try {
                const auto parsed = Core::FileNameFacts::ParseTitle(entry.FileName);
                auto searching = lookup->SearchFilmsAsync(parsed.Title, parsed.Year, 1, std::nullopt);
                const auto found = co_await searching;
                // An empty result leaves title without a value. It is still passed to
                // RememberTitleAsync below, and the entry is then left out by the check after this
                // block.
                if (!found.empty()) title = found.front();
                auto remembering = provider->RememberTitleAsync(sourceId, entry.FileKey, title);
                co_await remembering;
            } catch (const std::exception& error) {
                LoggerFor(ClassName).Debug("No title was found for a history entry: {Reason}", std::string(error.what()));
                // Also reached when the search succeeded but remembering its result failed; the
                // entry then gets no artwork in this run.
                continue;
            }
        }
        if (!title) continue;
        const auto poster = title->PosterUri();
        const auto backdrop = title->BackdropUri();
        // Skips needless writes and keeps the count honest. With ten entries of this source that
        // all have titles, seven of them unchanged and one failing to be written, the toast
        // reports 2.
        if (entry.Image1 == poster && entry.Image2 == backdrop) continue;
        try {
            auto writing = library->UpdateEntryArtworkAsync(sourceId, entry.FileKey, poster, backdrop);
            co_await writing;
            // Stands after the co_await so that a write that throws is not counted.
            ++updated;
        } catch (const std::exception& error) {
            LoggerFor(ClassName).Debug("A history entry's artwork was not stored: {Reason}", std::string(error.what()));
        }
    }
    ShowToast(TextFormat::Format(UiTexts::SettingsArtworkDone(), updated));
}

Core::Task<> MaintenanceStep::ClearSearchCacheAsync() {
    auto self = shared_from_this();
    try {
        auto clearing = Required<Core::ITitleSearchLog>()->CleanUpAsync();
        const std::int32_t removed = co_await clearing;
        // Zero removed entries get a text of their own instead of a message with the number 0.
        ShowToast(removed != 0 ? TextFormat::Format(UiTexts::SettingsSearchCacheCleared(), removed)
                               : UiTexts::SettingsSearchCacheNothing());
        // The row is set to the text for an empty cache without counting again;
        // DescribeCacheCount(0) is also what the page shows for a count of 0.
        UpdateActionDescription(SearchCacheRowId, DescribeCacheCount(0));
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsOperationFailed(), error);
    }
}

Core::Task<> MaintenanceStep::CleanSearchHistoryAsync() {
    auto self = shared_from_this();
    try {
        // The row starts this without a question. Its description is a fixed text, so nothing on
        // the page has to be updated afterwards.
        auto clearing = Required<Core::ISearchHistoryStore>()->ClearAsync();
        co_await clearing;
        ShowToast(UiTexts::SettingsSearchHistoryDone());
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsOperationFailed(), error);
    }
}

Core::Task<> MaintenanceStep::ClearSourceDataAAsync() {
    auto self = shared_from_this();
    try {
        // Both services are resolved inside the try, so a failure to get either one ends in the
        // same message as a failed removal.
        auto clearing = Required<Core::ILibraryStore>()->RemoveAllWatchHistoryAsync(Required<Core::IStreamSource>()->Id());
        co_await clearing;
        ShowToast(UiTexts::SettingsSourceDataADone());
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsOperationFailed(), error);
    }
}

Core::Task<> MaintenanceStep::ResetMetadataAsync() {
    auto self = shared_from_this();
    try {
        // The two stores are cleared one after the other, not as a unit. If the cache fails, the
        // resolver store is not reset; if the reset fails, the cache is already cleared although
        // the user sees a failure.
        auto clearing = Required<Core::IMetadataProvider>()->ClearCacheAsync();
        co_await clearing;
        auto resetting = Required<Core::IStreamResolverStore>()->ResetAsync();
        co_await resetting;
        ShowToast(UiTexts::SettingsMetadataResetDone());
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsOperationFailed(), error);
    }
}

Core::Task<> MaintenanceStep::ClearCacheFilesAsync() {
    auto self = shared_from_this();
    auto activity = HostActivity();
    if (!activity) co_return;
    // The cache folder only (images, downloaded subtitles, update packages); the private folder
    // with the logs and the database is never touched.
    const auto folder = activity->GetCacheDir();
    // Covers both a missing folder and an empty name. It must stay ahead of absolute(), which
    // resolves against the working directory, and that must never become the folder to clear.
    if (!folder || folder->empty()) co_return;
    const std::string path = std::filesystem::absolute(*folder).string();
    try {
        auto clearing = Core::DirectoryCleaner::ClearAsync(path);
        const Core::DirectoryCleanResult result = co_await clearing;
        // The number of files decides, not the bytes: three empty files are reported as cleaned
        // with a size of 0, while no files at all give the text for nothing to clean.
        ShowToast(result.Files != 0 ? TextFormat::Format(UiTexts::SettingsCacheFilesCleaned(), result.Files,
                                                         EntryTexts::FormatByteSize(result.Bytes))
                                    : UiTexts::SettingsCacheFilesNothing());
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsOperationFailed(), error);
    }
}

Core::Task<> MaintenanceStep::ClearSourceDataBAsync() {
    auto self = shared_from_this();
    try {
        auto clearing = Required<Core::ILibraryStore>()->ClearSavedListAsync(Required<Core::IStreamSource>()->Id());
        co_await clearing;
        ShowToast(UiTexts::SettingsSourceDataBDone());
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsOperationFailed(), error);
    }
}

Core::Task<> MaintenanceStep::ClearProfileHistoryAsync() {
    auto self = shared_from_this();
    try {
        auto reading = Core::PreferenceDefaults::GetCurrentProfileIdAsync(Required<Core::IProfileContext>());
        // Read once and used for both removals, so a change of profile between them cannot make
        // the two stores lose data of different profiles.
        const std::string profileId = co_await reading;
        auto clearingLibrary = Required<Core::ILibraryStore>()->RemoveProfileDataAsync(profileId);
        co_await clearingLibrary;
        // Runs only after the library data is gone. A failure here shows the error message, but
        // the first removal stays done.
        auto clearingSearches = Required<Core::ISearchHistoryStore>()->RemoveProfileDataAsync(profileId);
        co_await clearingSearches;
        ShowToast(UiTexts::SettingsProfileHistoryDone());
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsHistoryFailed(), error);
    }
}

Core::Task<> MaintenanceStep::ShowBackendRecordsAsync() {
    auto self = shared_from_this();
    // Without a screen the records could not be shown, so the fetch is not even started.
    if (!HostActivity()) co_return;
    auto service = Optional<AppService>();
    if (!service) co_return;
    auto fetching = service->FetchNoticesAsync();
    const auto notices = co_await fetching;
    // Asked for again because the step may have been detached while the fetch was running; an
    // activity from before the wait could be out of date.
    auto activity = HostActivity();
    if (!activity) co_return;
    std::vector<std::pair<std::string, std::string>> records;
    for (const auto& notice : notices) records.emplace_back(notice.Title, notice.Message);
    Dialogs::ShowMessage(activity.get(), UiTexts::SettingsRecordsTitle(),
                         records.empty() ? UiTexts::SettingsRecordsNone() : DescribeRecords(records));
}

Core::Task<> MaintenanceStep::SignOutAsync() {
    auto self = shared_from_this();
    try {
        // Comes first because it can fail: in that case the session stays cached, nothing restarts
        // and the user sees the error on an unchanged page.
        auto removing = Required<Core::ISettingsStore>()->RemoveValueAsync(AppService::SourceCredentialsKey);
        co_await removing;
        // The about step and the forgotten-PIN flow read the cached session: it goes as well.
        AppServiceCache::SetSession(nullptr);
        MainApplication::SetStartupFailed();
        // Has to be last, once the stored credentials and the cached session are gone, so that the
        // new start does not find them.
        RestartApplication();
    } catch (const std::exception& error) {
        ShowError(UiTexts::SettingsOperationFailed(), error);
    }
}

}  // namespace Tavro::App
