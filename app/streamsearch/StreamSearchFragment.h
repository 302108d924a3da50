#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/streamsearch/RowItemPresenter.h"
#include "app/streamsearch/StreamFilters.h"
#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/search/StreamSearchRequest.h"
#include "platform/leanback/Row.h"
#include "platform/leanback/SearchSupportFragment.h"

namespace Tavro::Platform {
class ArrayObjectAdapter;
class ListRow;
}

namespace Tavro::App {

class StreamSearchActivity;

// The content of the stream search screen: the search bar, a row of up to five suggestions and
// the row of file cards of the submitted query, paged 30 at a time, filtered and sorted by the
// viewer's five settings. A click plays the file. Main thread only.
class StreamSearchFragment : public Platform::SearchSupportFragment,
                             public Platform::SearchSupportFragment::SearchResultProvider {
public:
    static constexpr const char* ArgQuery = "query";
    static constexpr const char* ArgTitleText = "title";
    static constexpr const char* ArgAlternativeQuery = "alternative";
    static constexpr std::int64_t ResultsRowId = 1;
    static constexpr std::int64_t SuggestionRowId = 2;
    static constexpr std::int32_t PageSize = 30;
    static constexpr std::int32_t PageLimit = 3;
    // A next page loads when the selection is within this many cards of the end.
    static constexpr int LoadMoreDistance = 5;

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnViewCreated(Platform::View& view, const Platform::Bundle* savedInstanceState) override;
    void OnDestroyView() override;

    std::shared_ptr<Platform::ObjectAdapter> GetResultsAdapter() override;
    bool OnQueryTextChange(const std::string& newQuery) override;
    bool OnQueryTextSubmit(const std::string& query) override;

    void SubmitQuery(const std::string& text);
    void ShowSuggestions(const std::vector<std::string>& suggestions);
    void RemoveSuggestionRow();
    void ShowSelection(const std::shared_ptr<StreamItemCardModel>& card);
    void PlayItem(Platform::Activity& activity, const StreamItemCardModel& card, bool resume);
    void ShowToast(const std::string& text);

    Core::Task<> RunSearchAsync(std::string query);
    Core::Task<> LoadMoreAsync();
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
    std::array<bool, 5> StripActive() const;

    // For the screen's tests.
    const StreamFilterState& Filters() const { return m_filters; }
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
    std::optional<Core::CancellationTokenSource> m_searchCancellation;
    std::optional<Core::CancellationTokenSource> m_suggestionCancellation;
    std::shared_ptr<Platform::ListRow> m_suggestionRow;
    std::optional<std::string> m_suggestedQuery;
    std::optional<std::string> m_currentQuery;
    std::optional<std::string> m_sourceId;
    std::shared_ptr<Platform::ArrayObjectAdapter> m_resultsAdapter;
    std::optional<std::string> m_languagePreference;
    std::optional<std::string> m_titleText;
    std::optional<std::string> m_initialQuery;
    std::optional<std::string> m_alternativeQuery;
    std::vector<std::shared_ptr<StreamItemCardModel>> m_loadedCards;
    StreamFilterState m_filters;
    std::shared_ptr<StreamItemCardModel> m_selectedCard;
    std::int32_t m_nextOffset = 0;
    std::int32_t m_loadedCount = 0;
    std::int32_t m_totalCount = 0;
    bool m_isLoadingMore = false;
    bool m_searchSwitch = false;
    std::int32_t m_searchKind = 0;
    bool m_languageFilterInitialized = false;
    bool m_submittingAlternative = false;
    // Counts searches: a continuation whose number is not the latest drops its result.
    std::uint64_t m_searchNumber = 0;
};

}  // namespace Tavro::App
