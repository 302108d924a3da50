#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/browse/MainBrowseRows.h"
#include "core/Event.h"
#include "core/async/Task.h"
#include "core/jobs/BackgroundJob.h"
#include "core/progress/InProgressItems.h"
#include "platform/leanback/BrowseSupportFragment.h"
#include "platform/leanback/ListRowPresenter.h"

namespace Tavro::Platform {
class ArrayObjectAdapter;
class Context;
class Presenter;
}  // namespace Tavro::Platform

namespace Tavro::App {

class ActionCardPresenter;
class BrowseCardPresenter;
class JobCardPresenter;
class LabeledEntryPresenter;
class TitleCardPresenter;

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
    void RememberSelection(const std::shared_ptr<Platform::Row>& row, const std::shared_ptr<Platform::Object>& item);
    void Guarded(const std::function<void()>& start);
    Core::Task<bool> RunAccountCheckOnceAsync();
    Core::Task<> RunUpdateOfferOnceAsync();
    Core::Task<> ShowBackendNoticeOnceAsync();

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
