/*
 * Fills the browse screen with rows and handles clicks and selections on their cards. OnCreate
 * makes the adapter, presenters and listeners, which LoadAsync needs before it can do anything.
 * Each load clears the adapter, adds the two fixed rows, asks the provider for the sections, then
 * for their titles, and appends one row for each section that has titles. The load count ties a
 * running load to its turn: after an await it goes on only if no newer load has begun and the
 * fragment is still added. The host activity supplies kind and mode and shows status, header and
 * busy indicator.
 */
#include "app/catalogue/CategoryRowsFragment.h"

#include "app/catalogue/CatalogueOpeners.h"
#include "app/catalogue/CatalogueServices.h"
#include "app/catalogue/CategoryGridActivity.h"
#include "app/catalogue/CategoryRowsActivity.h"
#include "app/catalogue/CategoryTable.h"
#include "app/host/MainApplication.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/ImageCardPresenters.h"
#include "app/uikit/MediaCardFactory.h"
#include "app/uikit/TextCardPresenters.h"
#include "core/catalogue/CatalogSection.h"
#include "core/di/ServiceCollection.h"
#include "core/catalogue/IMetadataProvider.h"
#include "platform/app/Activity.h"
#include "platform/leanback/ListRowPresenter.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/Row.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Platform::ArrayObjectAdapter;
using Platform::HeaderItem;
using Platform::ListRow;
using Resources::UiTexts;
using TitleList = std::vector<Core::CatalogTitle>;

// The metadata provider; none when none is registered or its registration cannot make one.
std::shared_ptr<Core::IMetadataProvider> FindProvider(const std::shared_ptr<Core::ServiceProvider>& services,
                                                      const Core::Logger& logger) {
    if (!services) return nullptr;
    try {
        return services->GetService<Core::IMetadataProvider>();
    } catch (const std::exception& error) {
        // Turning the failure into null leaves LoadAsync with a single test for both a missing and
        // a failing provider.
        logger.Warning(error, "The metadata provider is not available");
        return nullptr;
    }
}

}  // namespace

// The result is null while the fragment is detached or sits in another kind of activity, so
// callers test it.
std::shared_ptr<CategoryRowsActivity> CategoryRowsFragment::Host() const {
    return std::dynamic_pointer_cast<CategoryRowsActivity>(GetActivity());
}

void CategoryRowsFragment::OnCreate(const Platform::Bundle* savedInstanceState) {
    BrowseSupportFragment::OnCreate(savedInstanceState);
    auto host = Host();
    SetTitle(host && host->IsSecondary() ? UiTexts::CategoryRowsSecondaryTitle() : UiTexts::CategoryRowsPrimaryTitle());
    SetHeadersState(HeadersEnabled);
    SetHeadersTransitionOnBackEnabled(true);
    m_rowsAdapter = std::make_shared<ArrayObjectAdapter>(std::make_shared<Platform::ListRowPresenter>());
    SetAdapter(m_rowsAdapter);
    // The fragment owns the presenter and holds the listeners; a strong pointer captured in them
    // would form a cycle that keeps the fragment alive for good.
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    m_titlePresenter = std::make_shared<TitleCardPresenter>(
        [weak](const std::shared_ptr<const TitleCardModel>& model, Platform::View&) {
            auto self = weak.lock();
            if (!self) return;
            if (auto activity = self->GetActivity()) CatalogueOpeners::ShowItemOptions(activity.get(), model);
        });
    m_entryPresenter = std::make_shared<ListEntryPresenter>();
    m_categoryPresenter = std::make_shared<CategoryCardPresenter>();
    SetOnItemViewClickedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                        Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        // The static cast holds because the weak pointer was taken from this very fragment. Once
        // the fragment is gone, lock gives null and the click is dropped.
        if (auto self = std::static_pointer_cast<CategoryRowsFragment>(weak.lock())) self->OnItemClicked(item);
    });
    SetOnItemViewSelectedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                         Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        if (auto self = std::static_pointer_cast<CategoryRowsFragment>(weak.lock())) self->OnItemSelected(item);
    });
}

void CategoryRowsFragment::OnResume() {
    BrowseSupportFragment::OnResume();
    LoadAsync();
}

void CategoryRowsFragment::Reload() { LoadAsync(); }

Core::Task<> CategoryRowsFragment::LoadAsync() {
    // This strong pointer lives in the coroutine frame and keeps the fragment alive across the
    // awaits, which the lambdas capturing this rely on.
    auto self = std::static_pointer_cast<CategoryRowsFragment>(shared_from_this());
    if (!m_rowsAdapter || !m_titlePresenter || !m_entryPresenter || !m_categoryPresenter) co_return;
    // If load 4 is waiting when a mode change starts load 5, m_generation becomes 5 while load 4
    // still holds 4, so its next check ends it.
    const std::uint64_t generation = ++m_generation;
    m_rowsAdapter->Clear();
    auto host = Host();
    // Declared outside the if so that the lease lasts until the coroutine ends, whichever
    // co_return it takes.
    std::optional<LoadingIndicatorLease> lease;
    if (host) lease = host->ShowLoading();
    const bool secondary = host && host->IsSecondary();
    // Kind and mode are read once, so the marked mode card and the title requests of one load
    // agree.
    const std::int32_t mode = host ? host->Mode() : 0;
    const std::int32_t kind = secondary ? CatalogueKind::Secondary : CatalogueKind::Primary;
    auto services = MainApplication::Services();
    auto logger = CatalogueServices::LoggerFor(services, "CategoryRowsFragment");
    auto provider = FindProvider(services, logger);
    const auto current = [this, generation] { return generation == m_generation && IsAdded(); };
    // The host is looked up anew at the time of the call, since the activity may have gone during
    // an await.
    const auto showUnavailable = [this] {
        if (auto now = Host()) {
            now->ShowStatus(UiTexts::CatalogueLookupUnavailableTitle(), UiTexts::CatalogueLookupUnavailableDetail());
        }
    };

    auto languageLoad = CatalogueServices::LanguageAsync(services);
    const auto language = co_await languageLoad;
    // The check has to come before the rows are added: the adapter is shared, and a superseded
    // load would append its rows to those of the newer one.
    if (!current()) co_return;

    // The two fixed rows: the list modes and the name keys.
    auto modes = std::make_shared<ArrayObjectAdapter>(m_categoryPresenter);
    const std::string labels[CategoryRowsActivity::ModeCount] = {
        UiTexts::CategoryRowsModeFirst(), UiTexts::CategoryRowsModeSecond(), UiTexts::CategoryRowsModeThird()};
    // The card's value is the mode itself, which a click hands to SetMode. With mode 1 the cards
    // carry 0, 1 and 2, and the second is the marked one.
    for (std::int32_t value = 0; value < CategoryRowsActivity::ModeCount; ++value) {
        modes->Add(std::make_shared<CategoryCardObject>(CategoryCard{value, labels[value], value == mode}));
    }
    m_rowsAdapter->Add(std::make_shared<ListRow>(std::make_shared<HeaderItem>(ModesRowId, UiTexts::CategoryRowsModesHeader()), modes));
    auto letters = std::make_shared<ArrayObjectAdapter>(m_entryPresenter);
    for (const auto& key : CategoryTable::Keys()) letters->Add(std::make_shared<ListEntryObject>(CategoryEntry{key}));
    m_rowsAdapter->Add(
        std::make_shared<ListRow>(std::make_shared<HeaderItem>(LettersRowId, UiTexts::CategoryRowsLettersHeader()), letters));

    // Without a metadata provider there are no sections: the fixed rows stay and the status says so.
    if (!provider) {
        logger.Warning("No metadata provider: the category rows of kind {0} have no sections", kind);
        showUnavailable();
        co_return;
    }

    std::vector<Core::CatalogSection> sections;
    try {
        auto sectionLoad = secondary ? provider->GetOtherCategoriesAsync(language) : provider->GetCategoriesAsync(language);
        sections = co_await sectionLoad;
    } catch (const Core::OperationCanceledException&) {
        // A cancelled load ends quietly, with the fixed rows in place and the status untouched.
        co_return;
    } catch (const std::exception& error) {
        logger.Error(error, "The catalogue sections of kind {0} could not be loaded", kind);
        // An error is treated like an empty answer, so both reach the unavailable status below,
        // after the check that this load is still the current one.
        sections.clear();
    }
    if (!current()) co_return;
    if (sections.empty()) {
        showUnavailable();
        co_return;
    }

    std::vector<TitleList> titles;
    bool failed = false;
    try {
        // One request per section is collected first and then awaited as a group, so the sections
        // need not wait for one another. The order of the requests is that of the sections, which
        // the pairing by index below depends on.
        std::vector<Core::Task<TitleList>> requests;
        requests.reserve(sections.size());
        for (const auto& section : sections) {
            requests.push_back(secondary ? provider->GetOtherCategoryTitlesAsync(section.Id, language, mode)
                                         : provider->GetCategoryTitlesAsync(section.Id, language, mode));
        }
        auto all = Core::Task<>::WhenAll(std::move(requests));
        titles = co_await all;
    } catch (const Core::OperationCanceledException&) {
        co_return;
    } catch (const std::exception& error) {
        // One failing section ends the load after the fixed rows; the status says so.
        logger.Error(error, "The titles of the catalogue sections of kind {0} could not be loaded", kind);
        // The failure is only noted here; the status waits for the check below, so that a
        // superseded load cannot put its message over the newer load's screen.
        failed = true;
    }
    if (!current()) co_return;
    if (failed) {
        showUnavailable();
        co_return;
    }

    bool added = false;
    // Titles and sections are paired by index, and the shorter list sets the end. Sections without
    // titles get no row: of five sections with two empty, three rows appear.
    for (std::size_t i = 0; i < sections.size() && i < titles.size(); ++i) {
        if (titles[i].empty()) continue;
        auto marking = MediaCardFactory::CreateTitleBadgeLookupAsync(titles[i]);
        auto marks = co_await marking;
        // The badge lookup awaits once per section, so rows arrive one after another and a newer
        // load may have cleared the adapter in between. Without this check the remaining sections
        // would land among the new rows.
        if (!current()) co_return;
        auto cards = std::make_shared<ArrayObjectAdapter>(m_titlePresenter);
        for (const auto& title : titles[i]) {
            cards->Add(std::make_shared<TitleCardObject>(TitleCardModel(title, marks(title), std::nullopt)));
        }
        // The section id becomes the header id, next to the -2 and -1 of the fixed rows.
        m_rowsAdapter->Add(std::make_shared<ListRow>(
            std::make_shared<HeaderItem>(static_cast<std::int64_t>(sections[i].Id), sections[i].Name), cards));
        added = true;
    }
    if (auto now = Host()) {
        // A status left by an earlier load stays up until this point and goes only when at least
        // one section row was added. If every section was empty, the unavailable status is shown
        // instead.
        if (added) {
            now->HideStatus();
        } else {
            showUnavailable();
        }
    }
}

void CategoryRowsFragment::OnItemSelected(const std::shared_ptr<Platform::Object>& item) {
    auto host = Host();
    if (!host) return;
    // While the side headers are showing, or when the selected card is not a title, null is passed
    // so that no title stays in the header. The type test also has to precede the static cast
    // below.
    if (IsShowingHeaders() || !IsExactly<TitleCardObject>(item)) {
        host->ShowHeaderFor(nullptr);
        return;
    }
    host->ShowHeaderFor(&static_cast<const TitleCardObject&>(*item).Model().Title());
}

void CategoryRowsFragment::OnItemClicked(const std::shared_ptr<Platform::Object>& item) {
    auto activity = GetActivity();
    if (!activity || !item) return;
    auto host = Host();
    if (IsExactly<CategoryCardObject>(item)) {
        // Choosing the mode already marked does nothing, as SetMode returns early. Another mode
        // comes back through Reload, which rebuilds the rows with the new mark.
        if (host) host->SetMode(static_cast<const CategoryCardObject&>(*item).Model().Value);
    } else if (IsExactly<ListEntryObject>(item)) {
        const std::int32_t kind = host && host->IsSecondary() ? CatalogueKind::Secondary : CatalogueKind::Primary;
        // The key goes on unchanged as the grid's prefix, for example "C", or "#" from the last
        // card.
        CategoryGridActivity::Start(activity.get(), kind, static_cast<const ListEntryObject&>(*item).Model().Key);
    } else if (IsExactly<TitleCardObject>(item)) {
        CatalogueOpeners::OpenTitle(activity.get(), static_cast<const TitleCardObject&>(*item).Model().Title());
    }
}

}  // namespace Tavro::App
