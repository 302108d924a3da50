/*
 * Fills a grid with the titles matching the host's prefix. OnResume and Reload both lead to
 * LoadAsync, which requests several result pages together, filters and deduplicates them, passes
 * them through the catalogue gate, looks up the badges and then adds the cards in one go. Loads
 * may overlap, so each takes a number from m_generation and gives up after a wait if a newer one
 * has started or the fragment is no longer added. Status, header and busy indicator belong to the
 * host activity and are reached through Host().
 */
#include "app/catalogue/CategoryGridFragment.h"

#include <set>

#include "app/catalogue/CatalogueOpeners.h"
#include "app/catalogue/CatalogueServices.h"
#include "app/catalogue/CategoryGridActivity.h"
#include "app/catalogue/CategoryTable.h"
#include "app/host/MainApplication.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/CatalogueGate.h"
#include "app/uikit/ImageCardPresenters.h"
#include "app/uikit/MediaCardFactory.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/di/ServiceCollection.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/search/CatalogText.h"
#include "platform/app/Activity.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/VerticalGridPresenter.h"
#include "platform/view/View.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;
using TitleList = std::vector<Core::CatalogTitle>;

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos; }

}  // namespace

// The key of the other titles is a marker and not searchable text, so it is swapped for its own
// query. Any other prefix is searched as it stands.
std::string CategoryGridFragment::QueryFor(const std::string& prefix) {
    return prefix == CategoryTable::OtherTitlesKey ? std::string(CategoryTable::OtherTitlesQuery) : prefix;
}

// The length decides: "A" is asked for with ShortPrefixPages and "AB" with LongPrefixPages.
std::int32_t CategoryGridFragment::PageCountFor(const std::string& prefix) {
    return prefix.size() > 1 ? LongPrefixPages : ShortPrefixPages;
}

// For a title "Name" of 1999 the text is "Name", SearchSeparator and "1999"; without a year it is
// the name alone.
std::string CategoryGridFragment::SearchTextFor(const Core::CatalogTitle& title) {
    const auto year = title.Year();
    if (!year) return title.Name();
    return title.Name() + SearchSeparator + std::to_string(*year);
}

// Null while the fragment is not attached or sits in another kind of activity, so callers check it
// on every use.
std::shared_ptr<CategoryGridActivity> CategoryGridFragment::Host() const {
    return std::dynamic_pointer_cast<CategoryGridActivity>(GetActivity());
}

void CategoryGridFragment::OnCreate(const Platform::Bundle* savedInstanceState) {
    VerticalGridSupportFragment::OnCreate(savedInstanceState);
    auto host = Host();
    m_prefix = host && !host->Prefix().empty() ? host->Prefix() : std::string(CategoryGridActivity::DefaultPrefix);
    UpdateTitle();
    SetGridPresenter(std::make_shared<Platform::VerticalGridPresenter>(Columns));
    // The presenter and both listeners are held by the fragment, so they refer back to it weakly
    // to avoid a cycle.
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    m_cardPresenter = std::make_shared<TitleCardPresenter>(
        [weak](const std::shared_ptr<const TitleCardModel>& model, Platform::View&) {
            auto self = weak.lock();
            if (!self) return;
            if (auto activity = self->GetActivity()) CatalogueOpeners::ShowItemOptions(activity.get(), model);
        });
    m_adapter = std::make_shared<Platform::ArrayObjectAdapter>(m_cardPresenter);
    SetAdapter(m_adapter);
    SetOnItemViewClickedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                        Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        if (auto self = std::static_pointer_cast<CategoryGridFragment>(weak.lock())) self->OnItemClicked(item);
    });
    SetOnItemViewSelectedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                         Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        if (auto self = std::static_pointer_cast<CategoryGridFragment>(weak.lock())) self->OnItemSelected(item);
    });
}

void CategoryGridFragment::OnResume() {
    VerticalGridSupportFragment::OnResume();
    // Runs on every return to the screen, not just the first time, so badges changed on another
    // screen are looked up afresh. The task is not awaited; the coroutine keeps the fragment alive
    // itself.
    LoadAsync();
}

void CategoryGridFragment::UpdateTitle() {
    auto host = Host();
    const bool secondary = host && host->IsSecondary();
    SetTitle(secondary ? TextFormat::Format(UiTexts::CategoryGridSecondaryTitle(), m_prefix)
                       : TextFormat::Format(UiTexts::CategoryGridPrimaryTitle(), m_prefix));
}

void CategoryGridFragment::Reload(const std::string& prefix, std::shared_ptr<Platform::View> focusView) {
    if (IsBlank(prefix)) throw Core::ArgumentException("The prefix must not be empty.", "prefix");
    // An unchanged prefix returns before the focus view is stored, so that view is ignored and the
    // grid stays as it is.
    if (prefix == m_prefix) return;
    m_prefix = prefix;
    m_pendingFocus = std::move(focusView);
    UpdateTitle();
    LoadAsync();
}

// Hands the focus back at most once per Reload. The request is posted so that it runs after the
// grid changes of the current turn, and the weak pointer lets the view go if the bar is rebuilt in
// the meantime.
void CategoryGridFragment::RestoreFocus() {
    if (!m_pendingFocus) return;
    auto view = std::move(m_pendingFocus);
    m_pendingFocus.reset();
    std::weak_ptr<Platform::View> weak = view;
    view->Post([weak] {
        if (auto target = weak.lock()) target->RequestFocus();
    });
}

Core::Task<> CategoryGridFragment::LoadAsync() {
    // Holds the fragment across the waits, which also keeps the captured this in the check below
    // valid.
    auto self = std::static_pointer_cast<CategoryGridFragment>(shared_from_this());
    if (!m_adapter) co_return;
    // From here on any older load fails its check, so clearing the adapter next cannot be undone
    // by late results.
    const std::uint64_t generation = ++m_generation;
    m_adapter->Clear();
    auto host = Host();
    if (!host) co_return;
    // The cleared grid has no focused card: the header of the last one goes too.
    host->ShowHeaderFor(nullptr, false);
    // The lease is a local of the coroutine, so it is held through all the waits and given up on
    // every way out.
    auto lease = host->ShowLoading();
    // Copied because m_prefix may change during a wait, while the query, the filter and the
    // messages must agree on one value.
    const std::string prefix = m_prefix;
    const bool secondary = host->IsSecondary();
    auto services = MainApplication::Services();
    auto logger = CatalogueServices::LoggerFor(services, "CategoryGridFragment");
    auto lookup = CatalogueServices::Lookup(services);
    const auto current = [this, generation] { return generation == m_generation && IsAdded(); };
    if (!lookup) {
        host->ShowStatus(UiTexts::CatalogueLookupUnavailableTitle(), UiTexts::CatalogueLookupUnavailableDetail());
        RestoreFocus();
        co_return;
    }

    const std::int32_t pages = PageCountFor(prefix);
    TitleList found;
    bool failed = false;
    try {
        auto languageLoad = CatalogueServices::LanguageAsync(services);
        const auto language = co_await languageLoad;
        const std::string query = QueryFor(prefix);
        std::vector<Core::Task<TitleList>> requests;
        requests.reserve(static_cast<std::size_t>(pages));
        for (std::int32_t page = 1; page <= pages; ++page) {
            requests.push_back(secondary ? lookup->SearchSeriesAsync(query, std::nullopt, page, language)
                                         : lookup->SearchFilmsAsync(query, std::nullopt, page, language));
        }
        auto all = Core::Task<>::WhenAll(std::move(requests));
        auto results = co_await all;
        found.reserve(TitlesPerPage * static_cast<std::size_t>(pages));
        for (auto& page : results) {
            for (auto& title : page) found.push_back(std::move(title));
        }
    } catch (const Core::OperationCanceledException&) {
        co_return;
    } catch (const std::exception& error) {
        logger.Error(error, "The category grid lookup for {0} (kind {1}) failed", prefix, secondary ? 1 : 0);
        // The failure is only noted here, so that the check below covers it too: an outdated load
        // must not put its error over the grid of a newer one.
        failed = true;
    }
    // An outdated load leaves without RestoreFocus, so the pending view remains for the newer
    // load.
    if (!current()) co_return;
    if (failed) {
        // A failing lookup is not "no titles": the viewer sees that the catalogue is away.
        host->ShowStatus(UiTexts::CatalogueLookupUnavailableTitle(), UiTexts::CatalogueLookupUnavailableDetail());
        RestoreFocus();
        co_return;
    }

    TitleList kept;
    std::set<std::string> seen;
    for (auto& title : found) {
        // A search hit need not begin with the prefix, so titles stay only if their name or
        // alternative name does.
        const bool matches = Core::CatalogText::MatchesPrefix(title.Name(), prefix) ||
                             Core::CatalogText::MatchesPrefix(title.AlternativeName(), prefix);
        if (!matches) continue;
        // The same title can turn up on more than one page; the first one with an id is kept and
        // later ones are dropped.
        if (!seen.insert(title.Id()).second) continue;
        kept.push_back(std::move(title));
    }
    auto gating = CatalogueGate::LoadTitlesAsync(services, std::move(kept));
    auto shown = co_await gating;
    if (!current()) co_return;
    // Tested after the gate, so this covers a search without matches as well as one whose matches
    // the gate held back.
    if (shown.empty()) {
        host->ShowStatus(TextFormat::Format(UiTexts::CategoryGridNoTitlesTitle(), prefix), UiTexts::CategoryGridNoTitlesDetail());
        RestoreFocus();
        co_return;
    }
    auto marking = MediaCardFactory::CreateTitleBadgeLookupAsync(shown);
    auto marks = co_await marking;
    if (!current()) co_return;
    // No wait follows the last check, so the cards go in as one block and two loads cannot mix in
    // the grid.
    for (const auto& title : shown) {
        m_adapter->Add(std::make_shared<TitleCardObject>(TitleCardModel(title, marks(title), std::nullopt)));
    }
    host->HideStatus();
    RestoreFocus();
}

void CategoryGridFragment::OnItemSelected(const std::shared_ptr<Platform::Object>& item) {
    auto host = Host();
    if (!host) return;
    if (IsExactly<TitleCardObject>(item)) {
        const int position = m_adapter ? m_adapter->IndexOf(item) : -1;
        // Positions 0 to Columns - 1 form the first row, so a card at position Columns already
        // opens the second. An unknown item has a negative position and does not count.
        const bool firstRow = position >= 0 && position < Columns;
        host->ShowHeaderFor(&static_cast<const TitleCardObject&>(*item).Model().Title(), firstRow);
        return;
    }
    host->ShowHeaderFor(nullptr, false);
}

void CategoryGridFragment::OnItemClicked(const std::shared_ptr<Platform::Object>& item) {
    auto activity = GetActivity();
    if (!activity || !IsExactly<TitleCardObject>(item)) return;
    const auto& title = static_cast<const TitleCardObject&>(*item).Model().Title();
    if (CatalogueOpeners::IsCatalogueId(title.Id())) {
        CatalogueOpeners::OpenDetails(activity.get(), title);
        return;
    }
    // Unlike CatalogueOpeners::OpenTitle, which uses the play launcher, this grid sends a title
    // without the catalogue prefix to the stream search.
    StreamSearchActivity::Start(activity.get(), SearchTextFor(title), title.Id(), std::nullopt);
}

}  // namespace Tavro::App
