/*
 * Loads a series season by season into a browse page and runs the actions on its cards. LoadAsync,
 * started on each resume, clears the page, reads settings, series and history, then adds a row for
 * each season as its fetch finishes. m_seasons and m_watchStates hold what has arrived;
 * ComputeProgress derives the season counts and the next episode from them. Row 0 is the actions
 * row and the season rows follow it, an order the insert and rebuild code depends on. Marking
 * episodes ends in a reload, while toggling hidden episodes rebuilds the rows from memory.
 */
#include "app/details/DetailsFragment.h"

#include <algorithm>

#include "app/catalogue/TitleGridActivity.h"
#include "app/details/DetailsActivity.h"
#include "app/host/LibraryTasks.h"
#include "app/host/MainApplication.h"
#include "app/settings/SettingsSnapshot.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/CardTexts.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/ImageCardPresenters.h"
#include "app/uikit/PlayLauncher.h"
#include "app/uikit/TextCardPresenters.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/async/AsyncSemaphore.h"
#include "core/async/Clock.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/catalogue/IStreamSource.h"
#include "core/di/ServiceCollection.h"
#include "core/jobs/IJobStore.h"
#include "core/jobservice/DownloadPlanning.h"
#include "core/library/ILibraryStore.h"
#include "core/library/StorageError.h"
#include "core/logging/Logger.h"
#include "core/search/EpisodeCode.h"
#include "core/settingobjects/CatalogueOptionSetting.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/app/Activity.h"
#include "platform/leanback/ListRowPresenter.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Row.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

// Joins the lines of the season download's plan.
constexpr std::string_view PlanLineSeparator = "\n";

// Falls back to the null logger when the services or the logger factory are missing, so callers
// log without checking.
Core::Logger PageLogger() {
    auto services = MainApplication::Services();
    auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return factory ? factory->CreateLogger("DetailsFragment") : Core::Logger::Null();
}

template <class T>
std::shared_ptr<T> ServiceOf() {
    auto services = MainApplication::Services();
    return services ? services->GetService<T>() : nullptr;
}

std::shared_ptr<Platform::Object> ActionCard(std::string id, std::string label) {
    return std::make_shared<ActionItemObject>(ActionItem{std::move(id), std::move(label)});
}

// A season without a record gives nullopt, which SeasonHeaderText turns into the plain season
// heading.
std::optional<Core::SeasonProgress> RecordOf(const Core::SeriesProgress& progress, std::int32_t season) {
    for (const auto& record : progress.Seasons) {
        if (record.Season == season) return record;
    }
    return std::nullopt;
}

std::string EpisodeCodeOf(const Core::PlaybackEntry& entry) {
    return Core::EpisodeCode::Format(entry.Season, entry.Episode);
}

}  // namespace

DetailsFragment::DetailsFragment() = default;
DetailsFragment::~DetailsFragment() = default;

// Null while the fragment is detached, and also when it sits in another kind of activity. Callers
// therefore test the result, and after a suspension they ask again.
std::shared_ptr<DetailsActivity> DetailsFragment::Host() const {
    return std::dynamic_pointer_cast<DetailsActivity>(GetActivity());
}

void DetailsFragment::OnCreate(const Platform::Bundle* savedInstanceState) {
    BrowseSupportFragment::OnCreate(savedInstanceState);
    // Shows the name from the intent at once; LoadAsync replaces it with the series' own name when
    // that arrives.
    if (auto host = Host(); host && !host->TitleName().empty()) SetTitle(host->TitleName());
    SetHeadersState(HeadersEnabled);
    SetHeadersTransitionOnBackEnabled(true);
    // LoadAsync returns at once while this adapter or one of the two presenters is missing, so
    // they are created here, before the first resume.
    m_rowsAdapter = std::make_shared<Platform::ArrayObjectAdapter>(std::make_shared<Platform::ListRowPresenter>());
    SetAdapter(m_rowsAdapter);
    // The presenter and the listeners are stored with the fragment. A strong pointer in their
    // closures would make the fragment keep itself alive, so they lock a weak one on each event.
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    m_episodePresenter = std::make_shared<DetailCardPresenter>(
        [weak](const std::shared_ptr<const DetailCardModel>& model, Platform::View& card) {
            if (auto self = std::static_pointer_cast<DetailsFragment>(weak.lock())) self->ShowEpisodeMenu(model, &card);
        });
    m_actionPresenter = std::make_shared<ActionCardPresenter>();
    SetOnItemViewClickedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                        Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        if (auto self = std::static_pointer_cast<DetailsFragment>(weak.lock())) self->OnItemClicked(item);
    });
    SetOnItemViewSelectedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                         Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        if (auto self = std::static_pointer_cast<DetailsFragment>(weak.lock())) self->OnItemSelected(item);
    });
}

void DetailsFragment::OnResume() {
    BrowseSupportFragment::OnResume();
    // Reloading on each resume picks up viewing history written while another screen was in front.
    // The task is not awaited, and RefreshAsync absorbs its cancellation.
    RefreshAsync();
}

void DetailsFragment::OnDestroy() {
    // Stops a running load before the base class tears the page down, so that no late season is
    // added to it.
    CancelLoad();
    BrowseSupportFragment::OnDestroy();
}

// ---- the page ----

void DetailsFragment::CancelLoad() {
    if (!m_loadCancellation) return;
    // The running load holds its own token, so the source can be dropped once it has been
    // cancelled. LoadAsync then puts a new source in its place.
    m_loadCancellation->Cancel();
    m_loadCancellation.reset();
}

Core::Task<> DetailsFragment::RefreshAsync() {
    // Keeps the fragment object alive while the coroutine is suspended, since the code after the
    // wait uses its members. The same guard stands in the other coroutines that touch members
    // after a wait.
    auto keepAlive = shared_from_this();
    try {
        auto loading = LoadAsync();
        co_await loading;
    } catch (const Core::OperationCanceledException&) {
        // A newer load or the end of the page stopped this one.
    }
}

void DetailsFragment::ShowUnavailable() {
    if (auto host = Host()) host->ShowStatus(UiTexts::DetailsUnavailableTitle(), UiTexts::DetailsUnavailableDetail());
}

// Reads the page heading, which is the loaded series name after a successful load.
// MarkWatchedAsync builds the stored episode names from it.
std::string DetailsFragment::SeriesName() const { return GetTitle(); }

// Reports failure and cancellation as a result without episodes instead of throwing, so one bad
// season does not stop the others. The season number travels in the result because the fetches
// finish in no fixed order.
Core::Task<DetailsFragment::SeasonResult> DetailsFragment::FetchSeasonAsync(
    std::shared_ptr<Core::IMetadataProvider> provider, std::string titleId, std::int32_t season,
    std::optional<std::string> language, std::shared_ptr<Core::AsyncSemaphore> semaphore, Core::CancellationToken token) {
    SeasonResult result{season, {}};
    try {
        auto waiting = semaphore->WaitAsync(token);
        co_await waiting;
    } catch (const Core::OperationCanceledException&) {
        // The wait was cancelled before a permit was obtained, so this path must not reach the
        // Release below.
        co_return result;
    }
    try {
        auto fetching = provider->GetSeasonEpisodesAsync(titleId, season, language, token);
        auto episodes = co_await fetching;
        for (auto& episode : episodes) {
            // Drops titles without an episode record, so the lists in m_seasons hold real episodes
            // with season and episode numbers.
            if (episode.Episode()) result.Episodes.push_back(std::move(episode));
        }
    } catch (const Core::OperationCanceledException&) {
        result.Episodes.clear();
    } catch (const std::exception& error) {
        PageLogger().Warning(error, "The episodes of {TitleId} season {Season} could not be loaded", titleId, season);
        result.Episodes.clear();
    }
    // Success, cancellation and error all arrive here, because both handlers fall through. A
    // permit that was not returned would leave the seasons still waiting with fewer slots, or with
    // none.
    semaphore->Release();
    co_return result;
}

// Rebuilds the page from nothing. A newer call cancels the older one, which notices at its next
// token check or through an exception and leaves without touching the new rows. Settings, series
// and history are read one after another because the season rows need all three; a failure in any
// of them shows the unavailable status.
Core::Task<> DetailsFragment::LoadAsync() {
    if (!m_rowsAdapter || !m_episodePresenter || !m_actionPresenter) co_return;
    auto keepAlive = shared_from_this();
    // The old load is cancelled before the shared state is cleared below. Otherwise it could go on
    // adding its seasons to the emptied page.
    CancelLoad();
    m_loadCancellation.emplace();
    const auto token = m_loadCancellation->Token();

    m_rowsAdapter->Clear();
    // Without an actions adapter UpdateActionsRow does nothing, so a toggle during the early part
    // of a load cannot write into the row that was just removed.
    m_actionsAdapter.reset();
    m_seasons.clear();
    m_watchStates.clear();
    m_nextEpisode.reset();
    m_hasProgress = false;

    auto host = Host();
    if (!host) co_return;
    // Held in a local, so the busy indicator's lease ends with this coroutine on whichever path it
    // leaves.
    auto busy = host->ShowBusy();
    const std::string titleId = host->TitleId();
    // Released so that the suspended load does not keep the activity alive; the host is asked for
    // again when it is needed.
    host.reset();
    if (titleId.empty()) {
        ShowUnavailable();
        co_return;
    }

    auto services = MainApplication::RequireServices();
    auto provider = services->GetRequiredService<Core::IMetadataProvider>();
    auto settings = services->GetRequiredService<Core::IAppSettings>();
    const auto logger = PageLogger();

    std::optional<std::string> language;
    try {
        Core::CatalogueOptionSetting hideWatched(settings);
        auto readingHide = hideWatched.GetAsync(token);
        m_hideWatched = co_await readingHide;
        auto readingLanguage = Core::MetadataLanguage::GetAsync(settings, token);
        language = co_await readingLanguage;
    } catch (const Core::StorageError& error) {
        // A store that cannot be read leaves the page without series: say so instead of a blank page.
        logger.Warning(error, "The settings of the series page {TitleId} could not be read", titleId);
        ShowUnavailable();
        co_return;
    }

    std::optional<Core::CatalogTitle> series;
    try {
        auto fetching = provider->GetSeriesAsync(titleId, language, token);
        series = co_await fetching;
    } catch (const Core::OperationCanceledException&) {
        // Passed on to RefreshAsync. Without this handler the general one would treat a
        // cancellation as a failed series and show the unavailable status over the newer load.
        throw;
    } catch (const std::exception& error) {
        logger.Warning(error, "The series {TitleId} could not be loaded", titleId);
        series.reset();
    }
    // The call may also finish normally after a cancellation. By then a newer load owns the page,
    // so neither the heading nor the status may be changed.
    if (token.IsCancellationRequested()) co_return;
    if (!series) {
        ShowUnavailable();
        co_return;
    }
    SetTitle(series->Name());

    auto source = services->GetRequiredService<Core::IStreamSource>();
    auto store = services->GetRequiredService<Core::ILibraryStore>();
    std::vector<Core::WatchHistoryEntry> history;
    try {
        auto reading = store->GetEntriesForSourceAsync(source->Id(), token);
        history = co_await reading;
    } catch (const Core::StorageError& error) {
        logger.Warning(error, "The viewing history for the series {TitleId} could not be read", titleId);
        ShowUnavailable();
        co_return;
    }
    if (token.IsCancellationRequested()) co_return;

    // Added before any season so that it takes index 0. The positions computed below and the
    // removal in RebuildSeasonRows both count from 1.
    BuildActionsRow();

    const auto count = series->SeasonCount();
    // An unknown season count, zero or a negative one falls back to the default count. Numbers
    // that turn out to have no episodes are skipped in the loop below.
    const std::int32_t seasonCount = count && *count > 0 ? *count : DefaultSeasonCount;
    // A task is created for each season right away, but the shared semaphore lets no more than
    // SeasonFetchLimit of them call the provider at once.
    auto semaphore = std::make_shared<Core::AsyncSemaphore>(SeasonFetchLimit);
    std::vector<Core::Task<SeasonResult>> fetches;
    fetches.reserve(static_cast<std::size_t>(seasonCount));
    for (std::int32_t season = 1; season <= seasonCount; ++season) {
        fetches.push_back(FetchSeasonAsync(provider, titleId, season, language, semaphore, token));
    }

    while (!fetches.empty()) {
        // Takes the seasons in the order they finish, so a slow one does not hold back the others.
        // The finished task is found in the list by its shared state and removed, which also makes
        // the loop end.
        auto any = Core::Task<>::WhenAny(fetches);
        auto finished = co_await any;
        std::erase_if(fetches, [&](const Core::Task<SeasonResult>& task) { return task.State() == finished.State(); });
        // A cancelled fetch looks like an empty season, so the token is tested before the result.
        // Returning here also avoids the unavailable status after the loop.
        if (token.IsCancellationRequested() || !GetActivity()) co_return;
        auto result = finished.Result();
        if (result.Episodes.empty()) continue;

        const std::int32_t season = result.Season;
        // Needs the history read earlier. States are stored by episode id, so those of seasons
        // loaded before stay in place.
        for (const auto& [id, state] : Core::EpisodeProgress::ComputeStates(*series, result.Episodes, history)) {
            m_watchStates[id] = state;
        }
        m_seasons[season] = std::move(result.Episodes);
        // Summarised over the seasons loaded so far, not just this one, because an earlier season
        // that arrives late can change which episode comes next.
        const auto progress = ComputeProgress();
        // Starts at 1 to skip the actions row and adds one for each loaded lower season. With
        // seasons 1 and 3 on the page, season 2 counts one lower season and goes to position 2,
        // between them.
        int position = 1;
        for (const auto& entry : m_seasons) {
            if (entry.first < season) ++position;
        }
        position = std::min(position, m_rowsAdapter->Size());
        m_rowsAdapter->Add(position, BuildSeasonRow(season, RecordOf(progress, season)));
        m_nextEpisode = progress.NextEpisode ? Core::CatalogTitle::GetPlaybackEntry(*progress.NextEpisode) : std::nullopt;
        m_hasProgress = progress.HasProgress;
        UpdateActionsRow();
        // The first row that appears takes away a status left from an earlier load; repeating the
        // call for later seasons changes nothing more.
        if (auto current = Host()) current->HideStatus();
    }
    // Reached only when the load was not stopped: each season was empty or failed, so there is
    // nothing to show beyond the actions.
    if (m_seasons.empty()) ShowUnavailable();
}

// Flattens the loaded seasons into one episode list, with the season numbers beside it, for a
// summary across season borders. It depends on m_watchStates being filled first, as LoadAsync
// does.
Core::SeriesProgress DetailsFragment::ComputeProgress() const {
    std::vector<Core::CatalogTitle> episodes;
    std::vector<std::int32_t> seasons;
    for (const auto& [season, list] : m_seasons) {
        seasons.push_back(season);
        episodes.insert(episodes.end(), list.begin(), list.end());
    }
    return Core::EpisodeProgress::Summarize(episodes, m_watchStates, seasons);
}

std::int32_t DetailsFragment::WatchStateOf(const Core::CatalogTitle& title) const {
    const auto found = m_watchStates.find(title.Id());
    // An episode with no stored state counts as not watched, so callers need no separate case for
    // it.
    return found == m_watchStates.end() ? Core::EpisodeProgress::NotWatched : found->second;
}

std::string DetailsFragment::SeasonHeaderText(std::int32_t season, const std::optional<Core::SeasonProgress>& progress) {
    // Picks one of three headings. With nothing watched or begun it is the season number alone; 3
    // of 10 watched gives the watched form with 3 and 10; one more in progress adds that 1 as a
    // further value.
    if (!progress || (progress->Watched == 0 && progress->InProgress == 0)) {
        return TextFormat::Format(UiTexts::DetailsSeason(), season);
    }
    if (progress->InProgress <= 0) {
        return TextFormat::Format(UiTexts::DetailsSeasonWatched(), season, progress->Watched, progress->Episodes);
    }
    return TextFormat::Format(UiTexts::DetailsSeasonWatchedInProgress(), season, progress->Watched, progress->Episodes,
                              progress->InProgress);
}

std::shared_ptr<Platform::ListRow> DetailsFragment::BuildSeasonRow(std::int32_t season,
                                                                   const std::optional<Core::SeasonProgress>& progress) {
    // Gives the reference below something lasting to bind to when the season is not loaded.
    static const std::vector<Core::CatalogTitle> none;
    const auto found = m_seasons.find(season);
    const auto& episodes = found == m_seasons.end() ? none : found->second;
    // Points into m_seasons to avoid copying the titles. This is valid because nothing in this
    // method changes the map.
    std::vector<const Core::CatalogTitle*> shown;
    for (const auto& episode : episodes) {
        if (!m_hideWatched || WatchStateOf(episode) != Core::EpisodeProgress::Watched) shown.push_back(&episode);
    }
    std::shared_ptr<Platform::ArrayObjectAdapter> adapter;
    // The season has episodes but the filter hid them all. Instead of an empty row it gets one
    // action card with their number, 8 for a season of eight watched episodes; clicking it turns
    // the filter off.
    if (shown.empty() && !episodes.empty()) {
        adapter = std::make_shared<Platform::ArrayObjectAdapter>(m_actionPresenter);
        const auto countText = TextFormat::Format(UiTexts::DetailsEpisodeCount(), episodes.size());
        adapter->Add(ActionCard(HiddenEpisodesActionId, TextFormat::Format(UiTexts::DetailsHiddenEpisodes(), countText)));
    } else {
        adapter = std::make_shared<Platform::ArrayObjectAdapter>(m_episodePresenter);
        for (const auto* episode : shown) {
            adapter->Add(std::make_shared<DetailCardObject>(DetailCardModel(*episode, WatchStateOf(*episode))));
        }
    }
    // The season number serves as the header's id.
    auto header = std::make_shared<Platform::HeaderItem>(static_cast<std::int64_t>(season),
                                                         SeasonHeaderText(season, progress));
    return std::make_shared<Platform::ListRow>(header, adapter);
}

void DetailsFragment::RebuildSeasonRows() {
    if (!m_rowsAdapter) return;
    // Removes everything behind the actions row. With four rows it removes three, starting at
    // index 1, and index 0 stays along with the actions adapter that is updated below.
    if (m_rowsAdapter->Size() > 1) m_rowsAdapter->RemoveItems(1, m_rowsAdapter->Size() - 1);
    const auto progress = ComputeProgress();
    // Appends in the iteration order of m_seasons, which must be ascending for the rows to match
    // the positions LoadAsync computes.
    for (const auto& entry : m_seasons) {
        m_rowsAdapter->Add(BuildSeasonRow(entry.first, RecordOf(progress, entry.first)));
    }
    UpdateActionsRow();
}

std::shared_ptr<Platform::Object> DetailsFragment::CreateContinueAction() const {
    std::string label;
    // A known next episode puts its code on the label. Without one, the label depends on whether
    // the series has any progress; in both of those cases the card stays but PlayEpisode does
    // nothing with it.
    if (m_nextEpisode) {
        label = TextFormat::Format(UiTexts::DetailsContinue(), EpisodeCodeOf(*m_nextEpisode));
    } else if (m_hasProgress) {
        label = UiTexts::DetailsContinueNoNext();
    } else {
        label = UiTexts::DetailsContinueUnknown();
    }
    return ActionCard(ContinueActionId, std::move(label));
}

std::shared_ptr<Platform::Object> DetailsFragment::CreateChooseFileAction(const Core::PlaybackEntry& entry) const {
    return ActionCard(ChooseFileActionId, TextFormat::Format(UiTexts::DetailsChooseFile(), EpisodeCodeOf(entry)));
}

std::shared_ptr<Platform::Object> DetailsFragment::CreateHideWatchedAction() const {
    return ActionCard(HideWatchedActionId, m_hideWatched ? UiTexts::DetailsShowWatched() : UiTexts::DetailsHideWatched());
}

void DetailsFragment::BuildActionsRow() {
    if (!m_rowsAdapter || !m_actionPresenter) return;
    // LoadAsync has just reset the next episode, so at that point the row gets two cards, continue
    // and hide-watched. UpdateActionsRow brings the rest when the first season arrives.
    m_actionsAdapter = std::make_shared<Platform::ArrayObjectAdapter>(m_actionPresenter);
    m_actionsAdapter->Add(CreateContinueAction());
    if (m_nextEpisode) m_actionsAdapter->Add(CreateChooseFileAction(*m_nextEpisode));
    m_actionsAdapter->Add(CreateHideWatchedAction());
    auto header = std::make_shared<Platform::HeaderItem>(ActionsRowId, UiTexts::DetailsActionsRowTitle());
    m_rowsAdapter->Add(std::make_shared<Platform::ListRow>(header, m_actionsAdapter));
}

// Builds the full set of cards from the current state and puts it into the existing adapter, so
// the row itself stays on the page.
void DetailsFragment::UpdateActionsRow() {
    if (!m_actionsAdapter) return;
    std::vector<std::shared_ptr<Platform::Object>> cards;
    cards.push_back(CreateContinueAction());
    if (m_nextEpisode) cards.push_back(CreateChooseFileAction(*m_nextEpisode));
    cards.push_back(CreateHideWatchedAction());
    cards.push_back(ActionCard(RelatedTitlesActionId, UiTexts::DetailsRelatedTitles()));
    // A different count means the cards have shifted, so the row is refilled. The first update
    // goes from two cards to three, or to four with a next episode. With equal counts each card is
    // replaced at its own index.
    if (m_actionsAdapter->Size() != static_cast<int>(cards.size())) {
        m_actionsAdapter->Clear();
        for (auto& card : cards) m_actionsAdapter->Add(std::move(card));
        return;
    }
    for (std::size_t i = 0; i < cards.size(); ++i) m_actionsAdapter->Replace(static_cast<int>(i), std::move(cards[i]));
}

// ---- the actions ----

void DetailsFragment::OnItemSelected(const std::shared_ptr<Platform::Object>& item) {
    auto host = Host();
    if (!host) return;
    // While the season list at the side is open no card is in focus, so the title header is faded
    // out whatever item is reported.
    if (IsShowingHeaders()) {
        host->UpdateHeader(nullptr);
        return;
    }
    // The exact type test is what permits the static_cast; action cards and a missing selection
    // clear the header instead.
    if (IsExactly<DetailCardObject>(item)) {
        host->UpdateHeader(&static_cast<const DetailCardObject&>(*item).Model().Title());
    } else {
        host->UpdateHeader(nullptr);
    }
}

// Separates episode cards, which play at once, from action cards, which are told apart by their
// id. The next episode is read at the moment of the click, so it reflects the seasons loaded by
// then.
void DetailsFragment::OnItemClicked(const std::shared_ptr<Platform::Object>& item) {
    auto activity = GetActivity();
    if (!activity || !item) return;
    if (IsExactly<DetailCardObject>(item)) {
        PlayEpisode(Core::CatalogTitle::GetPlaybackEntry(static_cast<const DetailCardObject&>(*item).Model().Title()));
        return;
    }
    if (!IsExactly<ActionItemObject>(item)) return;
    const auto& id = static_cast<const ActionItemObject&>(*item).Model().Id;
    if (id == ContinueActionId) {
        PlayEpisode(m_nextEpisode);
    } else if (id == ChooseFileActionId) {
        ChooseFileAsync(m_nextEpisode);
    } else if (id == RelatedTitlesActionId) {
        auto host = Host();
        if (host && !host->TitleId().empty()) OpenRelatedTitles(*host, host->TitleId(), GetTitle());
    } else if (id == HideWatchedActionId) {
        SetHideWatchedAsync(!m_hideWatched);
    } else if (id == HiddenEpisodesActionId) {
        // Passes false rather than toggling, since this card exists only while watched episodes
        // are hidden.
        SetHideWatchedAsync(false);
    }
}

void DetailsFragment::OpenRelatedTitles(Platform::Activity& activity, const std::string& titleId,
                                        const std::string& title) {
    TitleGridActivity::Start(&activity, titleId, title);
}

void DetailsFragment::PlayEpisode(const std::optional<Core::PlaybackEntry>& entry) {
    auto activity = GetActivity();
    // An absent entry is accepted and ignored. This covers the continue card without a next
    // episode and titles that give no playback entry.
    if (!activity || !entry) return;
    PlayLauncher::ResolveAndPlayAsync(activity.get(), entry->SearchText, entry->DisplayName, entry->TitleId,
                                      entry->Season, entry->Episode, PlayerStartKind::SecondaryScreen, nullptr);
}

// Starts the search and returns its task without using the fragment's members, so a caller may let
// go of the fragment while it waits. Both the file choice and the season download search through
// here.
Core::Task<Core::SearchPage> DetailsFragment::SearchFilesAsync(Core::PlaybackEntry entry) {
    auto source = MainApplication::RequireServices()->GetRequiredService<Core::IStreamSource>();
    return SettingsSnapshot::LoadAsync(source, entry.SearchText, SearchPageSize, SearchPageLimit, {});
}

void DetailsFragment::ShowToast(const std::string& text) {
    auto activity = GetActivity();
    if (!activity) return;
    Platform::Toast::MakeText(activity.get(), text, Platform::Toast::LengthLong)->Show();
}

// Searches files for the episode, offers the first few and starts a background job for the one
// picked. The entry is taken by value because m_nextEpisode can change while the search runs.
Core::Task<> DetailsFragment::ChooseFileAsync(std::optional<Core::PlaybackEntry> entry) {
    auto keepAlive = shared_from_this();
    auto activity = GetActivity();
    if (!activity || !entry) co_return;
    const auto logger = PageLogger();
    Platform::Toast::MakeText(activity.get(), UiTexts::DetailsSearchingFiles(), Platform::Toast::LengthShort)->Show();
    std::optional<LoadingIndicatorLease> busy;
    if (auto host = Host()) busy = host->ShowBusy();
    // Let go during the search and fetched again afterwards. If the page has lost its activity by
    // then, there is nothing to attach the dialog to and the method ends.
    activity.reset();

    Core::SearchPage page;
    bool failed = false;
    try {
        auto searching = SearchFilesAsync(*entry);
        page = co_await searching;
    } catch (const Core::OperationCanceledException&) {
        co_return;
    } catch (const std::exception& error) {
        logger.Warning(error, "The file search for {SearchText} failed", entry->SearchText);
        failed = true;
    }
    if (failed) {
        ShowToast(UiTexts::DetailsNoFile());
        co_return;
    }
    activity = GetActivity();
    if (!activity) co_return;
    // The smaller of page size and ChooseFileCount bounds the copy, so a short page does not run
    // past its end and an empty page gives an empty list.
    std::vector<Core::SearchEntry> candidates(page.Entries.begin(),
                                              page.Entries.begin() + static_cast<std::ptrdiff_t>(
                                                  std::min(page.Entries.size(), ChooseFileCount)));
    if (candidates.empty()) {
        ShowToast(UiTexts::DetailsNoFile());
        co_return;
    }
    std::vector<std::string> labels;
    for (const auto& candidate : candidates) labels.push_back(EntryTexts::DescribeStreamItemOf(candidate));
    // The callback gets its own copy of the candidates, in the order of the labels, so the index
    // still fits after this coroutine has ended. It also tests the fragment, the index and the
    // activity, as the answer may come late.
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    Dialogs::ShowSingleChoice(activity.get(), TextFormat::Format(UiTexts::DetailsChooseFileTitle(), EpisodeCodeOf(*entry)),
                              std::move(labels), 0, [weak, candidates](int index) {
                                  auto self = weak.lock();
                                  if (!self || index < 0 || index >= static_cast<int>(candidates.size())) return;
                                  auto current = self->GetActivity();
                                  if (!current) return;
                                  LibraryTasks::StartJobAsync(current.get(), candidates[static_cast<std::size_t>(index)].Item);
                              });
}

Core::Task<> DetailsFragment::SetHideWatchedAsync(bool hide) {
    // An unchanged choice neither rebuilds the rows nor writes the setting.
    if (hide == m_hideWatched) co_return;
    auto keepAlive = shared_from_this();
    // Set before the rebuild, which reads it for the filter and for the label of the action card.
    // The rows change at once from the loaded data, and saving follows.
    m_hideWatched = hide;
    RebuildSeasonRows();
    bool failed = false;
    try {
        auto settings = MainApplication::RequireServices()->GetRequiredService<Core::IAppSettings>();
        Core::CatalogueOptionSetting setting(settings);
        auto saving = setting.SetAsync(hide);
        co_await saving;
    } catch (const Core::StorageError& error) {
        // The page keeps the new state for this visit; the viewer learns it was not kept.
        PageLogger().Warning(error, "The hide-watched choice could not be stored");
        failed = true;
    }
    if (failed) ShowToast(UiTexts::DetailsSaveFailed());
}

// Collects the actions that fit the episode: the watched marks, the file search and the season
// downloads. Season and episode numbers are copied into the closures, so they do not depend on the
// card after the menu is built.
std::vector<DetailsFragment::MenuEntry> DetailsFragment::BuildEpisodeMenu(const DetailCardModel& card) {
    const std::int32_t season = card.Episode().Season;
    const std::int32_t episode = card.Episode().Episode;
    const bool watched = WatchStateOf(card.Title()) == Core::EpisodeProgress::Watched;
    const auto entry = Core::CatalogTitle::GetPlaybackEntry(card.Title());
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    // Wraps an action so that it runs only if the fragment still exists when the viewer chooses,
    // without the menu keeping the fragment alive.
    auto with = [weak](auto action) {
        return [weak, action] {
            if (auto self = std::static_pointer_cast<DetailsFragment>(weak.lock())) action(*self);
        };
    };
    std::vector<MenuEntry> entries;
    // The first entry flips the episode's present state: a watched one offers the unwatched mark.
    // It changes a single episode and therefore asks for no confirmation, unlike the wider scopes
    // below.
    entries.push_back({ChoiceItem{watched ? DrawableCheckboxOff : DrawableCheckboxOn,
                                  watched ? UiTexts::DetailsMarkUnwatched() : UiTexts::DetailsMarkWatched(), false},
                       with([=](DetailsFragment& self) {
                           self.MarkWatchedAsync(season, episode, Core::EpisodeProgress::ScopeFocused, !watched, false);
                       })});
    // Episode 1 has no earlier episodes, so this entry starts with episode 2.
    if (episode > 1) {
        entries.push_back({ChoiceItem{DrawableCheckboxOn, UiTexts::DetailsMarkEarlierWatched(), false},
                           with([=](DetailsFragment& self) {
                               self.MarkWatchedAsync(season, episode, Core::EpisodeProgress::ScopeEarlier, true, true);
                           })});
    }
    entries.push_back({ChoiceItem{DrawableCheckboxOn, TextFormat::Format(UiTexts::DetailsMarkSeasonWatched(), season), false},
                       with([=](DetailsFragment& self) {
                           self.MarkWatchedAsync(season, episode, Core::EpisodeProgress::ScopeSeason, true, true);
                       })});
    entries.push_back({ChoiceItem{DrawableCheckboxOff, TextFormat::Format(UiTexts::DetailsMarkSeasonUnwatched(), season),
                                  false},
                       with([=](DetailsFragment& self) {
                           self.MarkWatchedAsync(season, episode, Core::EpisodeProgress::ScopeSeason, false, true);
                       })});
    if (entry) {
        entries.push_back({ChoiceItem{DrawableSearch, UiTexts::DetailsSearchFiles(), false},
                           with([entry](DetailsFragment& self) {
                               if (auto activity = self.GetActivity()) {
                                   StreamSearchActivity::Start(activity.get(), entry->SearchText, entry->TitleId,
                                                               std::nullopt);
                               }
                           })});
    }
    // Passing 1 as the first episode means the whole season. The variant below passes the card's
    // own episode and is left out for episode 1, where both would be the same.
    entries.push_back({ChoiceItem{DrawableDownload, TextFormat::Format(UiTexts::DetailsDownloadSeason(), season), false},
                       with([=](DetailsFragment& self) { self.DownloadSeasonAsync(season, 1); })});
    if (episode > 1) {
        entries.push_back({ChoiceItem{DrawableDownload,
                                      TextFormat::Format(UiTexts::DetailsDownloadSeasonFrom(), season, episode), false},
                           with([=](DetailsFragment& self) { self.DownloadSeasonAsync(season, episode); })});
    }
    return entries;
}

void DetailsFragment::ShowEpisodeMenu(const std::shared_ptr<const DetailCardModel>& card, Platform::View*) {
    auto activity = GetActivity();
    if (!activity || !card) return;
    // Shared with the callback, which runs after this method has returned. Items and actions come
    // from the same list, so the chosen index fits both.
    auto entries = std::make_shared<std::vector<MenuEntry>>(BuildEpisodeMenu(*card));
    std::vector<ChoiceItem> items;
    for (const auto& entry : *entries) items.push_back(entry.Item);
    Dialogs::ShowChoiceList(activity.get(), card->Headline(), std::move(items), [entries](int index) {
        if (index < 0 || index >= static_cast<int>(entries->size())) return;
        (*entries)[static_cast<std::size_t>(index)].Action();
    });
}

// Works out which episodes would change, asks when confirm is set, stores the new state and
// reloads the page. The season must already be loaded, because the selection is made from
// m_seasons.
Core::Task<> DetailsFragment::MarkWatchedAsync(std::int32_t season, std::int32_t episode, std::int32_t scope,
                                               bool watched, bool confirm) {
    auto keepAlive = shared_from_this();
    auto host = Host();
    if (!host || host->TitleId().empty()) co_return;
    const auto found = m_seasons.find(season);
    if (found == m_seasons.end()) co_return;
    const std::string titleId = host->TitleId();
    const auto selection = Core::EpisodeProgress::SelectEpisodes(found->second, scope, episode);
    // Reduces the selection to the episodes the request would change. If none remain, a toast says
    // so and neither the question nor the store is reached; otherwise their number appears in the
    // question.
    auto changes = Core::EpisodeProgress::FilterChanges(
        selection, [this](const Core::CatalogTitle& title) { return WatchStateOf(title); }, watched);
    if (changes.empty()) {
        ShowToast(watched ? UiTexts::DetailsAlreadyWatched() : UiTexts::DetailsAlreadyUnwatched());
        co_return;
    }
    if (confirm) {
        // Turns the dialog's callbacks into something the coroutine can wait for. Confirming sets
        // true and dismissing sets false; the first answer counts, so the dismissal that follows a
        // confirmation does not undo it.
        Core::TaskCompletionSource<bool> answer;
        const auto countText = TextFormat::Format(UiTexts::DetailsEpisodeCount(), changes.size());
        auto dialog = Dialogs::ShowConfirm(
            host.get(), watched ? UiTexts::DetailsConfirmWatchedTitle() : UiTexts::DetailsConfirmUnwatchedTitle(),
            TextFormat::Format(watched ? UiTexts::DetailsConfirmWatchedMessage() : UiTexts::DetailsConfirmUnwatchedMessage(),
                               countText),
            UiTexts::DetailsMarkLabel(), [answer]() mutable { answer.TrySetResult(true); }, false);
        if (dialog) {
            dialog->SetOnDismissListener([answer](Platform::DialogInterface&) mutable { answer.TrySetResult(false); });
        } else {
            // With no dialog no callback would ever come, and the wait below would not end. It is
            // answered with no instead.
            answer.TrySetResult(false);
        }
        host.reset();
        auto waiting = answer.GetTask();
        const bool yes = co_await waiting;
        if (!yes) co_return;
    } else {
        host.reset();
    }

    auto services = MainApplication::RequireServices();
    auto source = services->GetRequiredService<Core::IStreamSource>();
    auto store = services->GetRequiredService<Core::ILibraryStore>();
    const std::string seriesName = SeriesName();
    // Makes the name stored with a marked episode from the series name and the episode code. The
    // series name is copied in, so the function does not depend on the fragment.
    std::function<std::string(const Core::CatalogTitle&)> naming = [seriesName](const Core::CatalogTitle& title) {
        const auto record = title.Episode();
        const auto code = record ? Core::EpisodeCode::Format(record->Season, record->Episode) : std::string();
        return TextFormat::Format(UiTexts::DetailsEpisodeName(), seriesName, code);
    };
    const auto logger = PageLogger();
    std::int32_t count = 0;
    bool failed = false;
    try {
        auto marking = Core::EpisodeProgress::MarkAsync(store, source->Id(), titleId, changes, watched, naming,
                                                        Core::Clock::Current()->WallNow(), {});
        count = co_await marking;
    } catch (const Core::StorageError& error) {
        logger.Warning(error, "Marking season {Season} of {TitleId} failed", season, titleId);
        failed = true;
    }
    if (failed) {
        ShowToast(UiTexts::DetailsSaveFailed());
    } else {
        logger.Information("Marked {Count} episodes of {TitleId} season {Season} as {State}", count, titleId, season,
                           watched ? "watched" : "not watched");
        const auto countText = TextFormat::Format(UiTexts::DetailsEpisodeCount(), count);
        ShowToast(TextFormat::Format(watched ? UiTexts::DetailsMarkedWatched() : UiTexts::DetailsMarkedUnwatched(),
                                     countText));
    }
    // Runs after a failure too, so the page shows what the store really holds.
    auto refreshing = RefreshAsync();
    co_await refreshing;
}

// ---- the season download ----

std::string DetailsFragment::PlanLineText(const Platform::Context* context, const Core::DownloadPlanLine& line) {
    std::string text = TextFormat::Format(UiTexts::DetailsPlanLineHead(), line.EpisodeNumber, line.Name);
    text += CardLiterals::CardSeparator;
    switch (line.Status) {
        case Core::DownloadPlanLine::StatusDownload: {
            // A line without an item is given a size of 0 bytes instead of dereferencing a missing
            // file.
            const auto size = LibraryTasks::FormatBytes(context, line.Item ? line.Item->SizeBytes() : 0);
            text += line.Flag ? TextFormat::Format(UiTexts::DetailsPlanSizeReplacing(), size) : size;
            break;
        }
        case Core::DownloadPlanLine::StatusWatched:
            text += UiTexts::DetailsPlanWatched();
            break;
        case Core::DownloadPlanLine::StatusQueued:
            text += UiTexts::DetailsPlanQueued();
            break;
        // A status other than the three above is shown as having no file.
        default:
            text += UiTexts::DetailsPlanNoFile();
            break;
    }
    return text;
}

// Plans the download of a season from a given episode on: pick the episodes, read the job list,
// search files for those still needed, build the plan and ask. Nothing is queued here;
// StartDownloadsAsync does that after the viewer agrees.
Core::Task<> DetailsFragment::DownloadSeasonAsync(std::int32_t season, std::int32_t firstEpisode) {
    auto keepAlive = shared_from_this();
    if (!GetActivity()) co_return;
    const auto found = m_seasons.find(season);
    if (found == m_seasons.end()) co_return;
    std::vector<Core::CatalogTitle> episodes;
    for (const auto& episode : found->second) {
        const auto record = episode.Episode();
        // With ten numbered episodes and a first episode of 4, episodes 4 to 10 stay, seven in
        // all. Titles without a record are left out, which lets the code below dereference
        // Episode() unchecked.
        if (record && record->Episode >= firstEpisode) episodes.push_back(episode);
    }
    std::stable_sort(episodes.begin(), episodes.end(), [](const Core::CatalogTitle& a, const Core::CatalogTitle& b) {
        return a.Episode()->Episode < b.Episode()->Episode;
    });
    if (episodes.empty()) co_return;

    const auto logger = PageLogger();
    std::vector<Core::BackgroundJob> jobs;
    std::shared_ptr<Core::IStreamSource> source;
    try {
        auto services = MainApplication::RequireServices();
        source = services->GetRequiredService<Core::IStreamSource>();
        auto jobStore = services->GetRequiredService<Core::IJobStore>();
        auto listing = jobStore->GetJobsAsync({});
        jobs = co_await listing;
    } catch (const Core::OperationCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        logger.Warning(error, "The job list for the download of season {Season} could not be read", season);
        // A missing source stands for failure in the check below, including the case where the
        // source was found but the job list could not be read.
        source.reset();
    }
    if (!source) {
        ShowToast(UiTexts::DetailsDownloadFailed());
        co_return;
    }

    const auto firstEntry = Core::CatalogTitle::GetPlaybackEntry(episodes.front());
    // Taken from the lowest episode, with its plain name as a substitute. The same key is used for
    // the queue test here and for the plan, so both compare against the jobs in the same way.
    const std::string seriesKey =
        firstEntry && !firstEntry->DisplayName.empty() ? firstEntry->DisplayName : episodes.front().Name();
    std::vector<Core::CatalogTitle> candidates;
    for (const auto& episode : episodes) {
        // Watched and queued episodes are not searched for, which saves requests. They remain in
        // episodes, so the plan can still list them with their status.
        if (WatchStateOf(episode) == Core::EpisodeProgress::Watched) continue;
        if (Core::DownloadPlanning::IsQueued(seriesKey, season, episode.Episode()->Episode, jobs)) continue;
        candidates.push_back(episode);
    }
    ShowToast(TextFormat::Format(UiTexts::DetailsSearchingSeason(), candidates.size()));
    std::optional<LoadingIndicatorLease> busy;
    if (auto host = Host()) busy = host->ShowBusy();

    // The first hit of each candidate's search, by title id; written on the main thread only.
    auto foundFiles = std::make_shared<std::map<std::string, std::shared_ptr<const Core::IStreamItem>>>();
    // Limits how many file searches run at the same time, though a task for each candidate is
    // created at once.
    auto semaphore = std::make_shared<Core::AsyncSemaphore>(SeasonSearchLimit);
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    // Captures nothing and takes its data as value parameters, because a coroutine copies its
    // parameters into its own frame, whereas captures would stay in the lambda object.
    auto searchOne = [](std::weak_ptr<Platform::Fragment> owner, Core::CatalogTitle candidate,
                        std::shared_ptr<Core::AsyncSemaphore> gate,
                        std::shared_ptr<std::map<std::string, std::shared_ptr<const Core::IStreamItem>>> files,
                        Core::Logger log) -> Core::Task<> {
        auto waiting = gate->WaitAsync();
        co_await waiting;
        Core::AsyncSemaphoreLease permit(gate);
        const auto entry = Core::CatalogTitle::GetPlaybackEntry(candidate);
        if (!entry) co_return;
        auto self = std::static_pointer_cast<DetailsFragment>(owner.lock());
        if (!self) co_return;
        try {
            auto searching = self->SearchFilesAsync(*entry);
            // Drops the strong pointer before the wait, so a search under way does not itself keep
            // the fragment alive.
            self.reset();
            auto page = co_await searching;
            if (!page.Entries.empty() && page.Entries.front().Item) (*files)[candidate.Id()] = page.Entries.front().Item;
        } catch (const Core::OperationCanceledException&) {
            throw;
        } catch (const std::exception& error) {
            // The failed episode simply gets no entry in the map. The plan's lookup then returns
            // null for it, and the other searches go on.
            log.Warning(error, "The file search for the episode {TitleId} failed", candidate.Id());
        }
    };
    std::vector<Core::Task<>> searches;
    for (const auto& candidate : candidates) searches.push_back(searchOne(weak, candidate, semaphore, foundFiles, logger));
    if (!searches.empty()) {
        auto all = Core::Task<>::WhenAll(std::move(searches));
        co_await all;
    }
    if (!GetActivity()) co_return;

    Core::DownloadPlan plan;
    try {
        // Receives the full episode list, not just the candidates. The two callbacks supply the
        // watched state and the file found, with null for an episode that was not searched or had
        // no hit.
        plan = Core::DownloadPlanning::BuildPlan(
            seriesKey, episodes,
            [this](const Core::CatalogTitle& episode) { return WatchStateOf(episode) == Core::EpisodeProgress::Watched; },
            [foundFiles](const Core::CatalogTitle& episode) -> std::shared_ptr<const Core::IStreamItem> {
                const auto file = foundFiles->find(episode.Id());
                return file == foundFiles->end() ? nullptr : file->second;
            },
            jobs);
    } catch (const std::exception& error) {
        logger.Warning(error, "The download plan of season {Season} could not be made", season);
        ShowToast(UiTexts::DetailsDownloadFailed());
        co_return;
    }
    // The plan may hold lines but no items, for instance when the episodes are watched or already
    // queued. Then a toast replaces the question.
    if (plan.Items.empty()) {
        ShowToast(TextFormat::Format(UiTexts::DetailsNothingToDownload(), season));
        co_return;
    }
    auto activity = GetActivity();
    std::string message;
    for (const auto& line : plan.Lines) {
        if (!message.empty()) message += PlanLineSeparator;
        message += PlanLineText(activity.get(), line);
    }
    const auto total = LibraryTasks::FormatBytes(activity.get(), Core::DownloadPlanning::TotalBytes(plan));
    const auto itemCount = plan.Items.size();
    // The plan is copied into the callback, so what is started is exactly what the dialog listed,
    // even if the page reloads in the meantime.
    Dialogs::ShowConfirm(activity.get(), TextFormat::Format(UiTexts::DetailsDownloadSeasonTitle(), season, itemCount, total),
                         std::move(message), TextFormat::Format(UiTexts::DetailsDownloadLabel(), itemCount),
                         [weak, plan] {
                             if (auto self = std::static_pointer_cast<DetailsFragment>(weak.lock())) {
                                 self->StartDownloadsAsync(plan);
                             }
                         },
                         true);
}

// Checks the space for the plan's total size first and starts the jobs only after a positive
// answer. A refusal ends without a message; a failure in either step shows the failure toast.
Core::Task<> DetailsFragment::StartDownloadsAsync(Core::DownloadPlan plan) {
    auto keepAlive = shared_from_this();
    auto activity = GetActivity();
    if (!activity) co_return;
    bool failed = false;
    try {
        auto confirming = LibraryTasks::ConfirmSpaceAsync(activity.get(), Core::DownloadPlanning::TotalBytes(plan), {});
        const bool ok = co_await confirming;
        if (!ok) co_return;
        // Read again because the space question may have stayed open for some time and the page
        // may have lost its activity since.
        activity = GetActivity();
        if (!activity) co_return;
        auto starting = LibraryTasks::StartJobsAsync(activity.get(), plan.Items);
        co_await starting;
    } catch (const Core::OperationCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        PageLogger().Warning(error, "The downloads of the season could not be started");
        failed = true;
    }
    if (failed) ShowToast(UiTexts::DetailsDownloadFailed());
}

}  // namespace Tavro::App
