#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/GuidedStep.h"
#include "app/settings/SettingsMenuStep.h"
#include "core/async/Task.h"

namespace Tavro::Core {
class IAppSettings;
}

namespace Tavro::App {

// One settings page (the entry in its arguments; none gives Playback). Each page is a table of
// rows (PageRows) in display order; a row knows its title, how it reads its value, what its click
// does and whether it is shown, so further rows are inserted into the tables where they belong.
// Values are read while the page is built and again on resume for the rows that can change in a
// sub-step. The on/off rows, the choice dialogs and the maintenance operations are the step's
// operations below; each runs without being waited for and reports with a toast.
class MaintenanceStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "MaintenanceStep";
    static constexpr const char* PageEntryArgument = "tavro.settings.page";

    // Row ids, unique over all pages.
    static constexpr std::int64_t ArtworkRowId = 1;
    static constexpr std::int64_t SearchHistoryRowId = 2;
    static constexpr std::int64_t SourceDataARowId = 3;
    static constexpr std::int64_t MetadataResetRowId = 4;
    static constexpr std::int64_t AudioModeRowId = 5;
    static constexpr std::int64_t CacheFilesRowId = 6;
    static constexpr std::int64_t MetadataKeyRowId = 8;
    static constexpr std::int64_t SourceDataBRowId = 9;
    static constexpr std::int64_t RowsRowId = 11;
    static constexpr std::int64_t NextItemRowId = 13;
    static constexpr std::int64_t ProfilesRowId = 15;
    static constexpr std::int64_t ProfileSwitchRowId = 16;
    static constexpr std::int64_t SearchCacheRowId = 20;
    static constexpr std::int64_t ProfileHistoryRowId = 21;
    static constexpr std::int64_t SearchSwitchRowId = 22;
    static constexpr std::int64_t EngineModeRowId = 23;
    static constexpr std::int64_t VersionRowId = 24;
    static constexpr std::int64_t RecordsRowId = 25;
    static constexpr std::int64_t FeedbackRowId = 26;
    static constexpr std::int64_t PlayerStartRowId = 28;
    static constexpr std::int64_t PlaybackExtrasRowId = 31;
    static constexpr std::int64_t DisplayModeRowId = 32;
    static constexpr std::int64_t DirectPlayRowId = 33;
    static constexpr std::int64_t SearchKindRowId = 34;
    static constexpr std::int64_t SuggestionsRowId = 35;
    static constexpr std::int64_t LockDelayRowId = 36;
    static constexpr std::int64_t SignOutRowId = 100;
    static constexpr std::int64_t PlaybackChoicesRowId = 7;
    static constexpr std::int64_t LanguageRowId = 12;
    static constexpr std::int64_t HomeOptionsRowId = 17;
    static constexpr std::int64_t UpdateRowId = 18;
    static constexpr std::int64_t JobsRowId = 29;
    static constexpr std::int64_t DisplayRowId = 30;
    static constexpr std::int64_t AboutRowId = 10;
    static constexpr std::int64_t SubtitleAccountRowId = 14;
    static constexpr std::int64_t PairingRowId = 27;

    // One row of a page.
    struct PageRow {
        std::int64_t Id = 0;
        std::function<std::string()> Title;
        // The description shown (read when the page is built).
        std::function<std::string(MaintenanceStep&)> Describe;
        std::function<void(MaintenanceStep&)> Click;
        // None: always shown.
        std::function<bool(MaintenanceStep&)> Shown;
        // The description is read again when the viewer comes back to the page.
        bool RefreshOnResume = false;
    };
    // An on/off row: its setting read and toggled over the settings service, and its texts.
    struct ToggleRow {
        std::int64_t Id = 0;
        std::function<std::string()> Title;
        std::function<std::string()> OnText;
        std::function<std::string()> OffText;
        std::function<Core::Task<bool>(std::shared_ptr<Core::IAppSettings>)> Read;
        std::function<Core::Task<bool>(std::shared_ptr<Core::IAppSettings>)> Toggle;
    };

    static std::shared_ptr<MaintenanceStep> Create(SettingsMenuEntry entry);
    static const std::vector<PageRow>& PageRows(SettingsMenuEntry entry);
    static const std::vector<ToggleRow>& ToggleRows();
    static const ToggleRow* FindToggleRow(std::int64_t id);

    // The current profile's name, or the default profile's name (also without a profile service).
    static std::string GetProfileName();
    static std::string DescribeCacheCount(std::int32_t count);
    static std::string DescribeLockDelay(std::int32_t minutes);
    static std::string AudioModeName(std::int32_t mode);
    static std::string EngineModeName(std::int32_t mode);
    static std::string SearchKindName(std::int32_t kind);
    // The position of the value in the list; when absent −1, or 0 with firstWhenAbsent.
    static int SelectedIndex(const std::vector<std::int32_t>& values, std::int32_t value, bool firstWhenAbsent);
    // One line per record: first text, separator, second text.
    static std::string DescribeRecords(const std::vector<std::pair<std::string, std::string>>& records);

    SettingsMenuEntry Entry() const;
    // The page rows open their sub-steps through it.
    using GuidedStep::PushStep;

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnResume() override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    // ---- settings rows ----
    Core::Task<> ToggleSettingAsync(std::int64_t rowId);
    void ChooseAudioOutputMode();
    void ChooseEngineMode();
    void ChooseSearchChoice();
    void ChooseLockDelay();
    Core::Task<> SaveAudioOutputModeAsync(std::int32_t mode);
    Core::Task<> SaveEngineModeAsync(std::int32_t mode);
    Core::Task<> SaveSearchChoiceAsync(std::int32_t kind);
    Core::Task<> SaveLockDelayAsync(std::int32_t minutes);

    // ---- maintenance and account operations ----
    Core::Task<> RefreshArtworkAsync();
    Core::Task<> ClearSearchCacheAsync();
    Core::Task<> CleanSearchHistoryAsync();
    Core::Task<> ClearSourceDataAAsync();
    Core::Task<> ResetMetadataAsync();
    Core::Task<> ClearCacheFilesAsync();
    Core::Task<> ClearSourceDataBAsync();
    Core::Task<> ClearProfileHistoryAsync();
    Core::Task<> ShowBackendRecordsAsync();
    Core::Task<> SignOutAsync();

    // Puts a confirmation on top; the action runs only when the viewer confirms.
    void ShowConfirm(std::optional<std::string> question, std::optional<std::string> confirmText,
                     std::function<void()> action);
    // Sets a row's description and redraws it; an unchanged text or a missing row does nothing.
    void UpdateActionDescription(std::int64_t id, const std::string& text);

private:
    void OpenMetadataKey();
};

}  // namespace Tavro::App
