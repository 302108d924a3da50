#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/browse/MainBrowseRows.h"
#include "app/catalogue/TitleMenuList.h"
#include "core/Event.h"
#include "core/async/Task.h"
#include "core/jobs/BackgroundJob.h"
#include "core/progress/InProgressItems.h"
#include "platform/leanback/BrowseSupportFragment.h"
#include "platform/leanback/ListRowPresenter.h"

namespace Tavro::Core {
class CatalogTitle;
}
namespace Tavro::Platform {
class Activity;
class ArrayObjectAdapter;
class Context;
class Presenter;
}  // namespace Tavro::Platform

namespace Tavro::App {

class ActionCardPresenter;
class BrowseCardPresenter;
class JobCardModel;
class JobCardPresenter;
class LabeledEntryPresenter;
class MediaCardInfo;
class TitleCardModel;
class TitleCardPresenter;
struct LabeledEntry;

// The browse fragment of the main screen: the rows adapter and its six card presenters, the
// viewer's place across rebuilds, the live job row, the profile badge, the click dispatch and
// the start checks that run once per process. Rows are rebuilt at every resume. Main thread only,
// except the job events, which arrive on any thread and move to the main thread.
class MainBrowseFragment : public Platform::BrowseSupportFragment {
public:
    static constexpr std::int32_t SavedListCount = 10;
    static constexpr std::int32_t LibraryQueryCount = 20;
    static constexpr std::size_t LibraryRowCount = 10;
    static constexpr std::int32_t RelatedEntryCount = 60;
    static constexpr std::int32_t RelatedSeedCount = 3;
    static constexpr std::size_t JobRowCount = 10;
    static constexpr std::int32_t SearchHistoryCount = 10;

    MainBrowseFragment();
    ~MainBrowseFragment() override;

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnResume() override;
    void OnPause() override;
    void OnDestroyView() override;

    void OnItemClicked(const std::shared_ptr<Platform::Object>& item);
    void OnItemSelected(const std::shared_ptr<Platform::Object>& item, const std::shared_ptr<Platform::Row>& row);
    void OnSearchClick();

    std::optional<RowLocation> CaptureSelection() const;
    void RestoreSelection(const RowLocation& location);
    // Rebuilds the rows, then restores the selection two loop turns later (at once without a view).
    Core::Task<> RefreshAsync(std::optional<RowLocation> selection);
    // Refreshes around the selection or loads the rows; a failure is logged and shown on the panel.
    Core::Task<> LoadOrRefreshAsync(std::optional<RowLocation> pending);
    // One rows run. A run started later supersedes it: it stops at its next step and adds nothing.
    Core::Task<> LoadRowsAsync();

    Core::Task<> RefreshAccountBadge();
    void EnableBadgeFocus(std::size_t profileCount);
    void SubscribeJobProgress();
    void UnsubscribeJobProgress();
    // Replaces the first card of the job in the job row (the main thread only).
    void UpdateJobCard(const Core::BackgroundJob& job);
    Core::Task<> RunStartChecksAsync();

    static std::string InProgressCaption(const Core::InProgressItem& item);
    static std::optional<std::string> LanguageLabel(const std::optional<std::string>& code);
    static void OpenStreamSearch(Platform::Context* context, std::optional<std::string> searchText,
                                 std::optional<std::string> titleText);
    static void OpenSettings(Platform::Context* context);
    static void StartPlayer(Platform::Context* context, std::string streamKey, std::string streamName, bool skipResume,
                            std::optional<std::string> titleId);
    static bool IsSearchKey(const std::string& streamKey);

    // ---- card menus (a long press or MENU on a card); each does nothing without an activity ----
    using ActivityPtr = std::shared_ptr<Platform::Activity>;
    using CardPtr = std::shared_ptr<const MediaCardInfo>;

    // History and recent rows: the finished or the unfinished entry's menu.
    void ShowItemActions(const CardPtr& item);
    void ShowSavedCardMenu(const CardPtr& item);
    void ShowLabeledEntryMenu(const std::shared_ptr<const LabeledEntry>& entry);
    void ShowTitleCardMenu(const std::shared_ptr<const TitleCardModel>& model);
    void ShowJobMenu(const std::shared_ptr<const JobCardModel>& model);
    // The catalogue title options; a change refreshes the rows around the selection of now.
    void ShowTitleOptions(const ActivityPtr& activity, std::shared_ptr<const TitleCardModel> model);
    // The three library menus. The actions run later on the captured activity, even when this
    // fragment has gone meanwhile.
    Core::Task<> ShowUnfinishedEntryActionsAsync(ActivityPtr activity, CardPtr item);
    Core::Task<> ShowFinishedEntryActionsAsync(ActivityPtr activity, CardPtr item);
    Core::Task<> ShowSavedEntryActionsAsync(ActivityPtr activity, CardPtr item);
    // The catalogue title matched to the entry's file; a storage failure counts as none.
    static Core::Task<std::optional<Core::CatalogTitle>> FindCatalogTitleAsync(CardPtr item);
    // Next and previous episode and season entries for a file name with season and episode.
    static void BuildStreamSearchActions(TitleMenuList& entries, const ActivityPtr& activity, const MediaCardInfo& item,
                                         const std::optional<Core::CatalogTitle>& title);
    // The refresh-title entry for cards marked 1 or 2 with a title id.
    void AddRefreshTitleAction(TitleMenuList& entries, const ActivityPtr& activity, const MediaCardInfo& item);

    // ---- job operations ----
    static Core::Task<> PauseJobAsync(ActivityPtr activity, Core::BackgroundJob job);
    static Core::Task<> ResumeJobAsync(ActivityPtr activity, Core::BackgroundJob job);
    Core::Task<> RemoveJobAsync(ActivityPtr activity, Core::BackgroundJob job);

    // ---- entry operations: a storage failure is logged and told in a toast, the rows stay ----
    Core::Task<> SetWatchedAsync(CardPtr item, bool watched);
    Core::Task<> MatchTitleAsync(ActivityPtr activity, CardPtr item);
    Core::Task<> ClearTitleMatchAsync(CardPtr item);
    Core::Task<> RemoveHistoryEntryAsync(CardPtr item);
    Core::Task<> RemoveSavedEntryAsync(CardPtr item);
    Core::Task<> RemoveLabeledEntryAsync(LabeledEntry entry);
    // A short toast on the activity; nothing without one.
    void ShowToast(const std::string& text);

    // The once-per-process flags of the start checks.
    static void ResetStartChecksForTesting();

    const std::shared_ptr<Platform::ArrayObjectAdapter>& RowsAdapter() const { return m_rowsAdapter; }
    const std::shared_ptr<Platform::ArrayObjectAdapter>& JobRowAdapter() const { return m_jobRowAdapter; }
    const std::optional<RowLocation>& LastSelection() const { return m_lastSelection; }
    const std::optional<RowLocation>& PendingSelection() const { return m_pendingSelection; }
    bool IsJobProgressSubscribed() const { return m_jobProgressSubscribed; }

private:
    struct RunContext;
    bool IsCurrent(std::uint64_t generation) const { return generation == m_generation; }
    // Whether the focus is on a card of the rows.
    bool RowsHaveFocus() const;
    void RememberSelection(const std::shared_ptr<Platform::Row>& row, const std::shared_ptr<Platform::Object>& item);
    void Guarded(const std::function<void()>& start);
    Core::Task<bool> RunAccountCheckOnceAsync();
    Core::Task<> RunUpdateOfferOnceAsync();
    Core::Task<> ShowBackendNoticeOnceAsync();
    Core::Task<> ShowLibraryMenuAsync(ActivityPtr activity, CardPtr item, int kind);
    void AddDeleteEntry(TitleMenuList& entries, const ActivityPtr& activity, const CardPtr& item, int kind);
    // Runs a store-writing operation: selection first, the writes, the log line, the toast, then
    // the refresh; a storage failure stops it with a warning and a toast.
    Core::Task<> RunEntryOperationAsync(std::function<Core::Task<>()> writes, std::function<void()> done,
                                        std::function<void(const std::exception&)> failed);

    std::shared_ptr<Platform::ArrayObjectAdapter> m_rowsAdapter;
    std::shared_ptr<BrowseCardPresenter> m_historyPresenter;
    std::shared_ptr<BrowseCardPresenter> m_savedListPresenter;
    std::shared_ptr<LabeledEntryPresenter> m_labeledEntryPresenter;
    std::shared_ptr<ActionCardPresenter> m_actionPresenter;
    std::shared_ptr<TitleCardPresenter> m_titleCardPresenter;
    std::shared_ptr<JobCardPresenter> m_jobCardPresenter;
    std::shared_ptr<Platform::ListRowPresenter::SelectItemViewHolderTask> m_pendingSelectTask;
    std::shared_ptr<Platform::ArrayObjectAdapter> m_jobRowAdapter;
    std::optional<RowLocation> m_lastSelection;
    std::optional<RowLocation> m_pendingSelection;
    bool m_jobProgressSubscribed = false;
    Core::EventToken m_jobToken{};
    std::uint64_t m_generation = 0;
};

}  // namespace Tavro::App
