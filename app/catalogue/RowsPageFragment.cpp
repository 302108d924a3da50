/*
 * Runs a catalogue search and shows its result as one row of cards. A submitted query, typed or
 * taken from the host's intent, ends up in LoadAsync, which looks up films and series together,
 * merges them, filters them and fetches their marks before it fills m_rowsAdapter. Each search has
 * its own cancellation source in m_search; a new search or the end of the view cancels it. After
 * each wait in LoadAsync the token is checked again, so a superseded search does not touch the row
 * or the status panel.
 */
#include "app/catalogue/RowsPageFragment.h"

#include "app/catalogue/CatalogueOpeners.h"
#include "app/catalogue/CatalogueServices.h"
#include "app/catalogue/RowsPageActivity.h"
#include "app/host/MainApplication.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/CatalogueGate.h"
#include "app/uikit/ImageCardPresenters.h"
#include "app/uikit/MediaCardFactory.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/catalogue/IMetadataLookup.h"
#include "platform/app/Activity.h"
#include "platform/leanback/ListRowPresenter.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Row.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;
using TitleList = std::vector<Core::CatalogTitle>;

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

}  // namespace

std::vector<Core::CatalogTitle> RowsPageFragment::Interleave(const TitleList& first, const TitleList& second) {
    // The early returns skip the merge; two empty lists give an empty one.
    if (first.empty()) return second;
    if (second.empty()) return first;
    TitleList merged;
    merged.reserve(first.size() + second.size());
    std::size_t i = 0;
    // Takes pairs while both lists have an entry: with 3 films and 1 series, i stops at 1 and the
    // films at 1 and 2 follow below.
    for (; i < first.size() && i < second.size(); ++i) {
        merged.push_back(first[i]);
        merged.push_back(second[i]);
    }
    for (std::size_t j = i; j < first.size(); ++j) merged.push_back(first[j]);
    for (std::size_t j = i; j < second.size(); ++j) merged.push_back(second[j]);
    return merged;
}

void RowsPageFragment::OnCreate(const Platform::Bundle* savedInstanceState) {
    SearchSupportFragment::OnCreate(savedInstanceState);
    // A fragment made again from saved state does not submit the start query again.
    m_restored = savedInstanceState != nullptr;
    SetTitle(UiTexts::RowsPageTitle());
    m_rowsAdapter = std::make_shared<Platform::ArrayObjectAdapter>(std::make_shared<Platform::ListRowPresenter>());
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    m_cardPresenter = std::make_shared<TitleCardPresenter>(
        [weak](const std::shared_ptr<const TitleCardModel>& model, Platform::View&) {
            // The presenter is a member of the fragment, so a strong handle here would form a
            // cycle and keep both alive.
            auto self = weak.lock();
            if (!self) return;
            if (auto activity = self->GetActivity()) CatalogueOpeners::ShowItemOptions(activity.get(), model);
        });
    SetSearchResultProvider(static_cast<Platform::SearchSupportFragment::SearchResultProvider*>(this));
    SetOnItemViewClickedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                        Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        if (auto self = std::static_pointer_cast<RowsPageFragment>(weak.lock())) self->OnItemClicked(item);
    });
}

void RowsPageFragment::OnViewCreated(Platform::View& view, const Platform::Bundle* savedInstanceState) {
    SearchSupportFragment::OnViewCreated(view, savedInstanceState);
    // Both are tested because the view can be created again without saved state, while m_restored
    // still remembers how the fragment itself was made.
    if (savedInstanceState || m_restored) return;
    auto host = Host();
    if (!host) return;
    const auto query = host->Query();
    // The true submits the query as well, so the search starts through OnQueryTextSubmit.
    if (query && !query->empty()) SetSearchQuery(*query, true);
}

void RowsPageFragment::OnDestroyView() {
    // The running search ends with the view: its continuations find it cancelled.
    if (m_search) m_search->Cancel();
    SearchSupportFragment::OnDestroyView();
}

std::shared_ptr<RowsPageActivity> RowsPageFragment::Host() const {
    return std::dynamic_pointer_cast<RowsPageActivity>(GetActivity());
}

std::shared_ptr<Platform::ObjectAdapter> RowsPageFragment::GetResultsAdapter() { return m_rowsAdapter; }

// Typing alone starts no search; false says that the results did not change.
bool RowsPageFragment::OnQueryTextChange(const std::string&) { return false; }

bool RowsPageFragment::OnQueryTextSubmit(const std::string& query) {
    if (IsBlank(query)) return false;
    LoadAsync(query);
    return true;
}

// The query is taken by value because the coroutine still reads it after its first suspension,
// when the caller's string may be gone.
Core::Task<> RowsPageFragment::LoadAsync(std::string query) {
    // Keeps the fragment alive until the coroutine ends; the members and the lambda that captures
    // this depend on it.
    auto self = std::static_pointer_cast<RowsPageFragment>(shared_from_this());
    if (!m_rowsAdapter || !m_cardPresenter) co_return;
    if (m_search) {
        m_search->Cancel();
        m_search.reset();
    }
    m_search.emplace();
    // A local copy of the token stays tied to this search. Reading m_search after a wait could
    // give the token of a newer one.
    const Core::CancellationToken token = m_search->Token();
    m_lastQuery = query;
    // Removes the message of the previous search, such as the one for no results.
    if (auto host = Host()) host->HideStatus();

    auto services = MainApplication::Services();
    auto logger = CatalogueServices::LoggerFor(services, "RowsPageFragment");
    auto lookup = CatalogueServices::Lookup(services);
    const auto showUnavailable = [this] {
        if (auto host = Host()) {
            host->ShowStatus(UiTexts::CatalogueLookupUnavailableTitle(), UiTexts::CatalogueLookupUnavailableDetail());
        }
    };
    // Without a lookup the old row goes too, so that it does not stand beneath the message.
    if (!lookup) {
        m_rowsAdapter->Clear();
        showUnavailable();
        co_return;
    }

    TitleList primary, secondary;
    bool failed = false;
    try {
        auto languageLoad = CatalogueServices::LanguageAsync(services);
        const auto language = co_await languageLoad;
        // The language load was given no token, so a cancellation during it is noticed here,
        // before any lookup starts.
        token.ThrowIfCancellationRequested();
        auto films = lookup->SearchFilmsAsync(query, std::nullopt, 1, language, token);
        auto series = lookup->SearchSeriesAsync(query, std::nullopt, 1, language, token);
        std::vector<Core::Task<TitleList>> both;
        both.push_back(std::move(films));
        both.push_back(std::move(series));
        // Both lookups are started before either is awaited, and the results keep the order of the
        // list: films at 0, series at 1.
        auto all = Core::Task<>::WhenAll(std::move(both));
        auto results = co_await all;
        primary = std::move(results[0]);
        secondary = std::move(results[1]);
    } catch (const Core::OperationCanceledException&) {
        // Cancelled means superseded or closed, so nothing is shown and nothing is logged.
        co_return;
    } catch (const std::exception& error) {
        // A lookup may fail with another error because of the cancellation; that is no failure to
        // report.
        if (token.IsCancellationRequested()) co_return;
        // A failing lookup is not "nothing found": the viewer sees that the catalogue is away.
        logger.Error(error, "The catalogue search for {0} failed", query);
        failed = true;
    }
    // IsAdded covers a fragment that was detached from its activity during the wait.
    if (token.IsCancellationRequested() || !IsAdded()) co_return;
    if (failed) {
        m_rowsAdapter->Clear();
        showUnavailable();
        co_return;
    }

    auto merged = Interleave(primary, secondary);
    // The gate may drop titles, so the empty check and the count in the header use its result and
    // not the merged list.
    auto gating = CatalogueGate::LoadTitlesAsync(services, std::move(merged), token);
    auto shown = co_await gating;
    if (token.IsCancellationRequested() || !IsAdded()) co_return;

    // Cleared before the empty check, so the old row disappears whether or not new titles follow.
    m_rowsAdapter->Clear();
    if (shown.empty()) {
        if (auto host = Host()) {
            host->ShowStatus(TextFormat::Format(UiTexts::RowsPageNoResultsTitle(), query), UiTexts::RowsPageNoResultsDetail());
        }
        co_return;
    }
    auto marking = MediaCardFactory::CreateTitleBadgeLookupAsync(shown, token);
    auto marks = co_await marking;
    if (token.IsCancellationRequested() || !IsAdded()) co_return;
    auto cards = std::make_shared<Platform::ArrayObjectAdapter>(m_cardPresenter);
    // The row is added only when its cards are complete, so it never appears half filled.
    for (const auto& title : shown) {
        cards->Add(std::make_shared<TitleCardObject>(TitleCardModel(title, marks(title), std::nullopt)));
    }
    const auto header = TextFormat::Format(UiTexts::RowsPageResultsHeader(), query, static_cast<std::int64_t>(shown.size()));
    m_rowsAdapter->Add(std::make_shared<Platform::ListRow>(std::make_shared<Platform::HeaderItem>(ResultsRowId, header), cards));
}

void RowsPageFragment::OnItemClicked(const std::shared_ptr<Platform::Object>& item) {
    auto activity = GetActivity();
    // The exact type check is what makes the static cast below valid; other items are ignored.
    if (!activity || !IsExactly<TitleCardObject>(item)) return;
    const auto& title = static_cast<const TitleCardObject&>(*item).Model().Title();
    CatalogueOpeners::OpenTitle(activity.get(), title);
}

}  // namespace Tavro::App
