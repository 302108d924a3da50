/*
 * Turns text from the search bar into rows of suggestions and file cards. Typing leads to
 * LoadSuggestionsAsync and a submitted query to RunSearchAsync, while LoadMoreAsync extends the
 * same result list. BuildCards makes shared card objects from a page, and AnnotateCardsAsync then
 * fills them in with details. The coroutines, the filter menus and the card actions meet in the
 * same unlocked members, so a coroutine has to be back on the main thread before it touches them.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/TitleMenuList.h"
#include "app/streamsearch/RowItemPresenter.h"
#include "app/streamsearch/StreamFilters.h"
#include "core/async/CancellationToken.h"
#include "core/jobs/BackgroundJob.h"
#include "core/logging/Logger.h"
#include "core/async/Task.h"
#include "core/search/StreamSearchRequest.h"
#include "platform/leanback/Row.h"
#include "platform/leanback/SearchSupportFragment.h"

namespace Tavro::Core {
// Forward declarations are enough here because these classes appear in the signatures only behind
// shared_ptr. A source file that calls their members needs the full headers.
class AsyncSemaphore;
class IMetadataProvider;
class Logger;
class TitleSearchService;
struct BackgroundJob;
}  // namespace Tavro::Core

namespace Tavro::Platform {
class ArrayObjectAdapter;
class ListRow;
}

namespace Tavro::App {

class StreamSearchActivity;
class StreamSearchHelper;

// The content of the stream search screen: the search bar, a row of up to five suggestions and
// the row of file cards of the submitted query, paged 30 at a time, filtered and sorted by the
// viewer's five settings. A click plays the file. Main thread only.
class StreamSearchFragment : public Platform::SearchSupportFragment,
                             public Platform::SearchSupportFragment::SearchResultProvider {
public:
    static constexpr const char* ClassName = "StreamSearchFragment";
    static constexpr const char* ArgQuery = "query";
    static constexpr const char* ArgTitleText = "title";
    static constexpr const char* ArgAlternativeQuery = "alternative";
    // The two row ids must stay different so that the suggestion row and the results row can be
    // told apart within the one rows adapter.
    static constexpr std::int64_t ResultsRowId = 1;
    static constexpr std::int64_t SuggestionRowId = 2;
    // Offsets advance in these steps: full pages start at 0, 30, 60 and so on.
    static constexpr std::int32_t PageSize = 30;
    static constexpr std::int32_t PageLimit = 3;
    // A next page loads when the selection is within this many cards of the end.
    static constexpr int LoadMoreDistance = 5;

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnViewCreated(Platform::View& view, const Platform::Bundle* savedInstanceState) override;
    // The view can be destroyed while the fragment object lives on and later gets a new view, so
    // members are not reset merely because the view went away.
    void OnDestroyView() override;

    std::shared_ptr<Platform::ObjectAdapter> GetResultsAdapter() override;
    // Leanback calls this for each edit of the text without any delay of its own. The return value
    // tells it whether the results changed.
    bool OnQueryTextChange(const std::string& newQuery) override;
    bool OnQueryTextSubmit(const std::string& query) override;

    void SubmitQuery(const std::string& text);
    void ShowSuggestions(const std::vector<std::string>& suggestions);
    void RemoveSuggestionRow();
    void ShowSelection(const std::shared_ptr<StreamItemCardModel>& card);
    void PlayItem(Platform::Activity& activity, const StreamItemCardModel& card, bool resume);
    void ShowToast(const std::string& text);

    // The query is taken by value because a coroutine parameter lives in the coroutine frame. A
    // reference could dangle once the caller's string is gone and the search resumes after a wait.
    Core::Task<> RunSearchAsync(std::string query);
    Core::Task<> LoadMoreAsync();
    // Static, so it depends on its arguments alone: the kind comes from the caller and is not read
    // from m_searchKind, which a newer search may have changed.
    static std::vector<std::shared_ptr<StreamItemCardModel>> BuildCards(const Core::SearchPage& page, std::int32_t kind);
    static std::string ResultsHeaderText(const std::string& query, std::int32_t total);

    // Filters (the strip, the filter menu and the choice dialogs).
    bool MatchesFilters(const StreamItemCardModel& card) const { return StreamFilters::MatchesFilters(m_filters, card); }
    void ApplyFilters(const std::string& confirmation);
    void ReapplyFilters();
    void ShowFilterStrip();
    void UpdateFilterStrip();
    void ShowFilterMenu(Platform::Context* context);
    void ChooseLanguage(Platform::Context* context);
    void ChooseMinimumResolution(Platform::Context* context);
    void ChooseCodec(Platform::Context* context);
    void ChooseHdrOnly(Platform::Context* context);
    void ChooseSortOrder(Platform::Context* context);
    // The five strip labels and active marks for the current settings.
    std::array<std::string, 5> StripLabels() const;
    // Index i here belongs to the same setting as index i of StripLabels. A sixth setting would
    // need both array sizes changed together.
    std::array<bool, 5> StripActive() const;

    // Annotation: library entry, media details and title match, card by card after a page shows.
    static constexpr int TitleLookupLimit = 4;
    // The adapter is passed in rather than read from m_resultsAdapter. If a new search replaces
    // that member during a wait, this task still holds the list its cards belong to and cannot
    // write them into the newer one.
    Core::Task<> AnnotateCardsAsync(std::string sourceId, std::vector<std::shared_ptr<StreamItemCardModel>> cards,
                                    std::shared_ptr<Platform::ArrayObjectAdapter> adapter, Core::CancellationToken token);
    // The shared gate stays alive as long as any lookup holds it, even after the coroutine that
    // created it has ended. Copying the card pointer does not copy the card, so changes made here
    // show wherever the card is held.
    Core::Task<> LookupTitleAsync(std::string sourceId, std::shared_ptr<StreamItemCardModel> card,
                                  std::shared_ptr<Platform::ArrayObjectAdapter> adapter,
                                  std::shared_ptr<Core::IMetadataProvider> metadata,
                                  std::shared_ptr<Core::TitleSearchService> titleSearch,
                                  std::optional<std::string> language, std::shared_ptr<Core::AsyncSemaphore> gate,
                                  Core::Logger logger, Core::CancellationToken token);
    // An empty match is a legal argument and stands for a card without a catalogue title.
    void UpdateCard(const std::shared_ptr<StreamItemCardModel>& card,
                    const std::shared_ptr<Platform::ArrayObjectAdapter>& adapter,
                    const std::optional<Core::CatalogTitle>& match);
    static void RefreshCard(const std::shared_ptr<StreamItemCardModel>& card,
                            const std::shared_ptr<Platform::ArrayObjectAdapter>& adapter);
    void ShowVariants(Platform::Activity& activity, const std::shared_ptr<StreamItemCardModel>& card);

    // Library actions of the file action menu.
    Core::Task<> SetSavedAsync(std::shared_ptr<StreamItemCardModel> card, bool saved);
    void ConfirmForgetProgress(Platform::Activity& activity, const std::shared_ptr<StreamItemCardModel>& card);
    Core::Task<> ForgetProgressAsync(std::shared_ptr<StreamItemCardModel> card);
    Core::Task<> ForgetTitleAsync(std::shared_ptr<StreamItemCardModel> card);
    // A coroutine takes the activity as a shared_ptr to keep it alive across waits, whereas the
    // plain menu functions can borrow a reference. The job is a copied snapshot, possibly empty,
    // and does not follow later changes to the job.
    Core::Task<> ToggleDownloadAsync(std::shared_ptr<Platform::Activity> activity,
                                     std::shared_ptr<StreamItemCardModel> card,
                                     std::optional<Core::BackgroundJob> knownJob);
    void ChooseTitle(Platform::Activity& activity, const std::shared_ptr<StreamItemCardModel>& card,
                     const std::string& sourceId);
    void OpenTitleGrid(Platform::Activity& activity, const std::shared_ptr<StreamItemCardModel>& card,
                       const std::string& titleId);

    // The file action menu (MENU or a long OK on a file card).
    void OnCardMenu(const std::shared_ptr<StreamItemCardModel>& card);
    Core::Task<> ShowFileActionsAsync(std::shared_ptr<Platform::Activity> activity,
                                      std::shared_ptr<StreamItemCardModel> card);
    // The menu's rows for the card as it is now, with the source id and the file's job.
    TitleMenuList FileActionEntries(const std::shared_ptr<Platform::Activity>& activity,
                                                 const std::shared_ptr<StreamItemCardModel>& card,
                                                 const std::string& sourceId,
                                                 const std::optional<Core::BackgroundJob>& job);

    // Suggestions while the viewer types.
    static constexpr std::chrono::milliseconds SuggestionDelay{350};
    Core::Task<> LoadSuggestionsAsync(std::string typed);

    // Android fills permissions and grantResults in parallel, so index i of one answers index i of
    // the other. Both are empty when the request was interrupted, so check the size before reading
    // the first result.
    void OnRequestPermissionsResult(int requestCode, const std::vector<std::string>& permissions,
                                    const std::vector<int>& grantResults) override;

    // For the screen's tests.
    StreamSearchHelper* VoiceHelper() const { return m_voice.get(); }
    const std::shared_ptr<StreamItemCardModel>& SelectedCard() const { return m_selectedCard; }
    const std::shared_ptr<Platform::ListRow>& SuggestionRow() const { return m_suggestionRow; }
    const StreamFilterState& Filters() const { return m_filters; }
    // Gives direct access to the live settings. Writing through it changes what MatchesFilters
    // answers at once, but does not itself run ApplyFilters or update the strip.
    StreamFilterState& MutableFilters() { return m_filters; }
    const std::shared_ptr<Platform::ArrayObjectAdapter>& RowsAdapter() const { return m_rowsAdapter; }
    const std::shared_ptr<Platform::ArrayObjectAdapter>& ResultsAdapter() const { return m_resultsAdapter; }
    const std::vector<std::shared_ptr<StreamItemCardModel>>& LoadedCards() const { return m_loadedCards; }
    const std::optional<std::string>& CurrentQuery() const { return m_currentQuery; }
    const std::optional<std::string>& TitleText() const { return m_titleText; }
    std::int32_t TotalCount() const { return m_totalCount; }
    std::int32_t LoadedCount() const { return m_loadedCount; }
    std::int32_t NextOffset() const { return m_nextOffset; }
    bool IsLoadingMore() const { return m_isLoadingMore; }
    // The request of the next page as it would go now.
    Core::StreamSearchRequest NextPageRequest() const;

private:
    std::shared_ptr<StreamSearchActivity> Host() const;
    void OnItemClicked(const std::shared_ptr<Platform::Object>& item);
    void OnItemSelected(const std::shared_ptr<Platform::Object>& item);
    void HookKeyboard(Platform::View& view);
    bool IsCurrent(const Core::CancellationToken& token) const;

    std::shared_ptr<Platform::ArrayObjectAdapter> m_rowsAdapter;
    std::shared_ptr<RowItemPresenter> m_cardPresenter;
    std::shared_ptr<StreamSearchHelper> m_voice;
    // Searches and suggestions have separate cancellation sources, so cancelling one kind of work
    // leaves the other running.
    std::optional<Core::CancellationTokenSource> m_searchCancellation;
    std::optional<Core::CancellationTokenSource> m_suggestionCancellation;
    std::shared_ptr<Platform::ListRow> m_suggestionRow;
    std::optional<std::string> m_suggestedQuery;
    // Empty means that no query is set, which is distinct from a query that is an empty string.
    std::optional<std::string> m_currentQuery;
    std::optional<std::string> m_sourceId;
    std::shared_ptr<Platform::ArrayObjectAdapter> m_resultsAdapter;
    std::optional<std::string> m_languagePreference;
    std::optional<std::string> m_titleText;
    std::optional<std::string> m_initialQuery;
    std::optional<std::string> m_alternativeQuery;
    std::vector<std::shared_ptr<StreamItemCardModel>> m_loadedCards;
    StreamFilterState m_filters;
    // Shares ownership of the card, so the selection stays valid even if m_loadedCards is cleared.
    std::shared_ptr<StreamItemCardModel> m_selectedCard;
    std::int32_t m_nextOffset = 0;
    std::int32_t m_loadedCount = 0;
    std::int32_t m_totalCount = 0;
    // A plain bool suffices only because of the main thread rule; it gives no protection between
    // threads.
    bool m_isLoadingMore = false;
    bool m_searchSwitch = false;
    std::int32_t m_searchKind = 0;
    bool m_languageFilterInitialized = false;
    bool m_submittingAlternative = false;
    // Counts searches: a continuation whose number is not the latest drops its result.
    std::uint64_t m_searchNumber = 0;
};

}  // namespace Tavro::App
