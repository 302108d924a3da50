#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/uikit/ChoiceItem.h"
#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/jobs/DownloadPlan.h"
#include "core/progress/EpisodeProgress.h"
#include "core/search/StreamSearchRequest.h"
#include "core/search/TitleQueries.h"
#include "platform/leanback/BrowseSupportFragment.h"

namespace Tavro::Core {
class AsyncSemaphore;
class IMetadataProvider;
}  // namespace Tavro::Core
namespace Tavro::Platform {
class Activity;
class ArrayObjectAdapter;
class Context;
class ListRow;
class View;
}  // namespace Tavro::Platform

namespace Tavro::App {

class ActionCardPresenter;
class DetailCardModel;
class DetailCardPresenter;
class DetailsActivity;

// The page of one series: row 0 holds the actions (continue, choose a file, hide or show watched
// episodes, related titles), then one row of episode cards per season in ascending order. Seasons
// load concurrently (4 at a time) and each row goes in as soon as its season arrives. The page
// reloads on every resume. Main thread only; each awaited step continues there.
class DetailsFragment : public Platform::BrowseSupportFragment {
public:
    static constexpr const char* ContinueActionId = "details.continue";
    static constexpr const char* ChooseFileActionId = "details.choose_file";
    static constexpr const char* HideWatchedActionId = "details.hide_watched";
    static constexpr const char* RelatedTitlesActionId = "details.related";
    static constexpr const char* HiddenEpisodesActionId = "details.hidden_episodes";
    static constexpr std::int64_t ActionsRowId = 0;
    static constexpr std::int32_t DefaultSeasonCount = 10;
    static constexpr int SeasonFetchLimit = 4;
    static constexpr int SeasonSearchLimit = 3;
    static constexpr std::int32_t SearchPageSize = 30;
    static constexpr std::int32_t SearchPageLimit = 3;
    static constexpr std::size_t ChooseFileCount = 5;
    // The framework drawables of the episode menu.
    static constexpr std::int32_t DrawableCheckboxOn = 0x01080010;
    static constexpr std::int32_t DrawableCheckboxOff = 0x0108000f;
    static constexpr std::int32_t DrawableSearch = 0x0108004f;
    static constexpr std::int32_t DrawableDownload = 0x01080081;

    // One entry of the episode menu: its dialog row and what choosing it does.
    struct MenuEntry {
        ChoiceItem Item;
        std::function<void()> Action;
    };

    DetailsFragment();
    ~DetailsFragment() override;

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnResume() override;
    void OnDestroy() override;

    // ---- the page ----
    Core::Task<> LoadAsync();
    // The load; a cancellation ends it quietly, any other failure reaches the caller.
    Core::Task<> RefreshAsync();
    void CancelLoad();
    void RebuildSeasonRows();
    std::shared_ptr<Platform::Object> CreateContinueAction() const;
    std::shared_ptr<Platform::Object> CreateChooseFileAction(const Core::PlaybackEntry& entry) const;
    std::shared_ptr<Platform::Object> CreateHideWatchedAction() const;
    void BuildActionsRow();
    void UpdateActionsRow();
    std::int32_t WatchStateOf(const Core::CatalogTitle& title) const;
    // The text of a season row's header.
    static std::string SeasonHeaderText(std::int32_t season, const std::optional<Core::SeasonProgress>& progress);

    // ---- the actions ----
    void OnItemClicked(const std::shared_ptr<Platform::Object>& item);
    void OnItemSelected(const std::shared_ptr<Platform::Object>& item);
    void PlayEpisode(const std::optional<Core::PlaybackEntry>& entry);
    Core::Task<> ChooseFileAsync(std::optional<Core::PlaybackEntry> entry);
    Core::Task<> SetHideWatchedAsync(bool hide);
    void ShowEpisodeMenu(const std::shared_ptr<const DetailCardModel>& card, Platform::View* view);
    // The entries of the episode menu for the card, in order.
    std::vector<MenuEntry> BuildEpisodeMenu(const DetailCardModel& card);
    Core::Task<> MarkWatchedAsync(std::int32_t season, std::int32_t episode, std::int32_t scope, bool watched,
                                  bool confirm);
    Core::Task<Core::SearchPage> SearchFilesAsync(Core::PlaybackEntry entry);
    void ShowToast(const std::string& text);
    // Opens the related titles of the series.
    void OpenRelatedTitles(Platform::Activity& activity, const std::string& titleId, const std::string& title);

    // ---- the season download ----
    Core::Task<> DownloadSeasonAsync(std::int32_t season, std::int32_t firstEpisode);
    Core::Task<> StartDownloadsAsync(Core::DownloadPlan plan);
    static std::string PlanLineText(const Platform::Context* context, const Core::DownloadPlanLine& line);

    // For the screen's tests.
    const std::shared_ptr<Platform::ArrayObjectAdapter>& RowsAdapter() const { return m_rowsAdapter; }
    const std::shared_ptr<Platform::ArrayObjectAdapter>& ActionsAdapter() const { return m_actionsAdapter; }
    const std::map<std::int32_t, std::vector<Core::CatalogTitle>>& Seasons() const { return m_seasons; }
    const std::map<std::string, std::int32_t>& WatchStates() const { return m_watchStates; }
    const std::optional<Core::PlaybackEntry>& NextEpisode() const { return m_nextEpisode; }
    bool HideWatched() const { return m_hideWatched; }
    bool HasProgress() const { return m_hasProgress; }

private:
    struct SeasonResult {
        std::int32_t Season = 0;
        std::vector<Core::CatalogTitle> Episodes;
    };
    std::shared_ptr<DetailsActivity> Host() const;
    static Core::Task<SeasonResult> FetchSeasonAsync(std::shared_ptr<Core::IMetadataProvider> provider, std::string titleId,
                                              std::int32_t season, std::optional<std::string> language,
                                              std::shared_ptr<Core::AsyncSemaphore> semaphore,
                                              Core::CancellationToken token);
    Core::SeriesProgress ComputeProgress() const;
    std::shared_ptr<Platform::ListRow> BuildSeasonRow(std::int32_t season, const std::optional<Core::SeasonProgress>& progress);
    void ShowUnavailable();
    std::string SeriesName() const;

    std::shared_ptr<Platform::ArrayObjectAdapter> m_rowsAdapter;
    std::shared_ptr<Platform::ArrayObjectAdapter> m_actionsAdapter;
    std::shared_ptr<DetailCardPresenter> m_episodePresenter;
    std::shared_ptr<ActionCardPresenter> m_actionPresenter;
    std::optional<Core::CancellationTokenSource> m_loadCancellation;
    std::map<std::int32_t, std::vector<Core::CatalogTitle>> m_seasons;
    std::map<std::string, std::int32_t> m_watchStates;
    std::optional<Core::PlaybackEntry> m_nextEpisode;
    bool m_hideWatched = false;
    bool m_hasProgress = false;
};

}  // namespace Tavro::App
