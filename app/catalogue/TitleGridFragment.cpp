/*
 * Fills the grid with title cards and reacts to their selection and clicks. Each resume starts
 * LoadAsync, which reads mode and key from the host activity, lists the titles, then reads the
 * card marks and adds the cards. For a credit it also starts a separate read of the description,
 * which goes to the host's subtitle. Loads can overlap and outlive the screen, so a shared
 * generation counter and weak references decide after each wait whether the result may still be
 * shown.
 */
#include "app/catalogue/TitleGridFragment.h"

#include <exception>
#include <optional>
#include <vector>

#include "app/catalogue/CatalogueActions.h"
#include "app/catalogue/CatalogueServices.h"
#include "app/catalogue/DetailsScreenLink.h"
#include "app/catalogue/TitleGridActivity.h"
#include "app/host/MainApplication.h"
#include "app/player/PlayerExtras.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/ImageCardPresenters.h"
#include "app/uikit/MediaCardFactory.h"
#include "app/uikit/PlayLauncher.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogueIdPrefix.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/di/ServiceCollection.h"
#include "platform/app/Activity.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/leanback/VerticalGridPresenter.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;
using TitleList = std::vector<Core::CatalogTitle>;

constexpr const char* LogCategory = "TitleGrid";

// The word is placed in log messages, as in "No group titles for" followed by the key.
const char* ModeName(TitleGridMode mode) {
    switch (mode) {
        case TitleGridMode::Group:
            return "group";
        case TitleGridMode::Credit:
            return "credit";
        default:
            return "related";
    }
}

// Picks the provider call and hands back its task without awaiting it. The strings are taken by
// value so that they can be moved into the call.
Core::Task<TitleList> ListFor(Core::IMetadataProvider& provider, TitleGridMode mode, std::string key,
                              std::optional<std::string> language) {
    switch (mode) {
        case TitleGridMode::Group:
            return provider.GetGridTitles2Async(std::move(key), std::move(language));
        case TitleGridMode::Credit:
            return provider.GetGridTitles3Async(std::move(key), std::move(language));
        default:
            return provider.GetGridTitlesAsync(std::move(key), std::move(language));
    }
}

// A credit description that could not be read leaves the subtitle as it is.
void LogCreditFailure(const std::shared_ptr<Core::ServiceProvider>& services, const std::string& key,
                      const std::exception& error) {
    CatalogueServices::LoggerFor(services, LogCategory)
        .Information("The credit {0} could not be described: {1}", key, std::string(error.what()));
}

}  // namespace

void TitleGridFragment::OnCreate(const Platform::Bundle* savedInstanceState) {
    VerticalGridSupportFragment::OnCreate(savedInstanceState);
    SetGridPresenter(std::make_shared<Platform::VerticalGridPresenter>(Columns));
    // The fragment holds the presenter and the adapter, so a strong reference in their callbacks
    // would form a cycle and keep it alive. Each callback locks the weak one and does nothing once
    // the fragment is gone.
    std::weak_ptr<Fragment> weak = weak_from_this();
    m_cardPresenter = std::make_shared<TitleCardPresenter>(
        [weak](const std::shared_ptr<const TitleCardModel>& model, Platform::View&) {
            auto self = weak.lock();
            auto activity = self ? self->GetActivity() : nullptr;
            if (!activity || !model) return;
            CatalogueActions::ShowItemOptionsAsync(activity.get(), model, nullptr);
        });
    m_gridAdapter = std::make_shared<Platform::ArrayObjectAdapter>(m_cardPresenter);
    SetAdapter(m_gridAdapter);
    SetOnItemViewClickedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                        Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        if (auto self = std::static_pointer_cast<TitleGridFragment>(weak.lock())) self->OnItemClicked(item);
    });
    SetOnItemViewSelectedListener([weak](Platform::Presenter::ViewHolder*, const std::shared_ptr<Platform::Object>& item,
                                         Platform::RowPresenterViewHolder*, const std::shared_ptr<Platform::Row>&) {
        if (auto self = std::static_pointer_cast<TitleGridFragment>(weak.lock())) self->OnItemSelected(item);
    });
}

// Loading here and not in OnCreate refreshes titles and marks whenever the user comes back to the
// screen.
void TitleGridFragment::OnResume() {
    VerticalGridSupportFragment::OnResume();
    LoadAsync();
}

// Null while the fragment has no activity or sits in one of another type, so callers test the
// result before use.
TitleGridActivity* TitleGridFragment::Host() const {
    return dynamic_cast<TitleGridActivity*>(GetActivity().get());
}

// Group and credit titles are headlines by themselves; a related title is put into a text
// template. Without a host the template is filled with "".
std::string TitleGridFragment::HeadlineText() const {
    auto* host = Host();
    const std::string title = host ? host->Title() : std::string();
    const auto mode = host ? host->Mode() : TitleGridMode::Related;
    if (mode == TitleGridMode::Group || mode == TitleGridMode::Credit) return title;
    return TextFormat::Format(UiTexts::TitleGridRelatedHeadline(), title);
}

void TitleGridFragment::ShowEmpty() {
    auto* host = Host();
    if (!host) return;
    switch (host->Mode()) {
        case TitleGridMode::Group:
            host->ShowStatus(std::string(UiTexts::TitleGridEmptyGroupTitle()), std::string(UiTexts::TitleGridEmptyGroupDetail()));
            break;
        case TitleGridMode::Credit:
            host->ShowStatus(std::string(UiTexts::TitleGridEmptyCreditTitle()),
                             std::string(UiTexts::TitleGridEmptyCreditDetail()));
            break;
        default:
            host->ShowStatus(std::string(UiTexts::TitleGridEmptyTitle()), std::string(UiTexts::TitleGridEmptyDetail()));
            break;
    }
}

// Runs in two stages, the list and then the marks, with a check after each wait that this load
// still counts. A missing provider, an empty key, a failed listing and an empty list all end in
// ShowEmpty.
Core::Task<> TitleGridFragment::LoadAsync() {
    auto* host = Host();
    if (!host || !m_gridAdapter) co_return;
    // Makes older loads stale: if load 4 is still waiting when a resume starts load 5, the counter
    // reads 5, load 4 finds 4 != 5 and stops before touching the grid.
    const std::uint64_t generation = ++m_loadGeneration;
    const std::weak_ptr<Fragment> weak = weak_from_this();
    // True while this load is the newest one and the fragment is still on its screen.
    const auto current = [weak, generation]() -> std::shared_ptr<TitleGridFragment> {
        auto self = std::static_pointer_cast<TitleGridFragment>(weak.lock());
        if (!self || self->m_loadGeneration != generation || !self->Host() || !self->m_gridAdapter) return nullptr;
        return self;
    };

    SetTitle(HeadlineText());
    auto services = MainApplication::Services();
    auto provider = services ? services->GetService<Core::IMetadataProvider>() : nullptr;
    const auto mode = host->Mode();
    const std::string key = host->Key();
    const auto logger = CatalogueServices::LoggerFor(services, LogCategory);
    if (!provider || key.empty()) {
        ShowEmpty();
        co_return;
    }

    TitleList titles;
    bool listed = false;
    {
        // The lease lives only in this block, so it is given up before the cards are built, and
        // also when the listing throws or is cancelled.
        auto busy = host->ShowBusy();
        try {
            auto languageReading = CatalogueServices::LanguageAsync(services);
            auto language = co_await languageReading;
            auto listing = ListFor(*provider, mode, key, language);
            titles = co_await listing;
            listed = true;
        } catch (const Core::OperationCanceledException&) {
            // A cancelled listing leaves the grid and the status panel as they were, unlike a
            // failed one, which clears the cards below.
            co_return;
        } catch (const std::exception& error) {
            logger.Warning(error, "The {0} titles of {1} could not be listed", ModeName(mode), key);
        }
    }

    // The fragment may have been destroyed during the wait, so members are used only after this
    // check; the code above it since the wait touches locals alone. The strong reference then
    // keeps the fragment alive through the wait for the marks.
    auto self = current();
    if (!self) co_return;
    if (!listed) {
        m_gridAdapter->Clear();
        ShowEmpty();
        co_return;
    }
    auto activity = GetActivity();
    // Not awaited, so the cards do not wait for the description. It comes before the empty check
    // because a credit without titles can still have a description.
    if (mode == TitleGridMode::Credit) LoadCreditInfoAsync(activity.get(), provider);
    m_gridAdapter->Clear();
    if (titles.empty()) {
        logger.Information("No {0} titles for {1}", ModeName(mode), key);
        ShowEmpty();
        co_return;
    }
    // Takes away a panel left by an earlier load that found nothing, now that there are titles to
    // show.
    Host()->HideStatus();

    MediaCardFactory::TitleBadgeLookup marks;
    // Marks are an extra: when reading them fails the cards are still added, each with mark 0.
    try {
        auto marking = MediaCardFactory::CreateTitleBadgeLookupAsync(titles);
        marks = co_await marking;
    } catch (const Core::OperationCanceledException&) {
        co_return;
    } catch (const std::exception& error) {
        logger.Warning(error, "The card marks of the {0} titles of {1} could not be read", ModeName(mode), key);
        marks = nullptr;
    }
    // A newer load may have started while the marks were read; its cards must not be mixed with
    // these.
    self = current();
    if (!self) co_return;
    m_gridAdapter->Clear();
    for (const auto& title : titles) {
        m_gridAdapter->Add(std::make_shared<TitleCardObject>(TitleCardModel(title, marks ? marks(title) : 0)));
    }
}

// The raw activity pointer is used only before the first wait. After it the activity is reached
// through the weak reference, since the screen may have closed meanwhile.
Core::Task<> TitleGridFragment::LoadCreditInfoAsync(Platform::Activity* activity,
                                                    std::shared_ptr<Core::IMetadataProvider> provider) {
    auto* grid = dynamic_cast<TitleGridActivity*>(activity);
    // The description comes from a second interface that a provider need not implement; without it
    // the subtitle is left alone.
    auto lookup = std::dynamic_pointer_cast<Core::IMetadataLookup>(provider);
    if (!grid || !lookup) co_return;
    const std::weak_ptr<Platform::Context> weakActivity = activity->weak_from_this();
    const std::string key = grid->Key();
    auto services = MainApplication::Services();
    try {
        auto languageReading = CatalogueServices::LanguageAsync(services);
        auto language = co_await languageReading;
        auto reading = lookup->GetGridExtraTitlesAsync(key, language);
        const auto info = co_await reading;
        auto alive = std::static_pointer_cast<Platform::Activity>(weakActivity.lock());
        if (!alive || alive->IsFinishing() || alive->IsDestroyed()) co_return;
        // The plain cast is enough because the same object passed the dynamic_cast at the start. A
        // missing description is passed as none, which hides the subtitle.
        static_cast<TitleGridActivity*>(alive.get())
            ->SetSubtitle(info ? std::optional<std::string>(info->Description) : std::nullopt);
    } catch (const Core::HttpRequestException& error) {
        LogCreditFailure(services, key, error);
    } catch (const Core::OperationCanceledException& error) {
        // Cancellation is logged here like a failure, whereas LoadAsync ends silently on it.
        LogCreditFailure(services, key, error);
    } catch (const Core::InvalidOperationException& error) {
        LogCreditFailure(services, key, error);
    }
}

// The header follows the focus: a title card passes a pointer to the title inside its own model,
// and another kind of item hides the header.
void TitleGridFragment::OnItemSelected(const std::shared_ptr<Platform::Object>& item) {
    auto* host = Host();
    if (!host) return;
    if (IsExactly<TitleCardObject>(item)) {
        host->UpdateHeader(&static_cast<const TitleCardObject&>(*item).Model().Title());
    } else {
        host->UpdateHeader(nullptr);
    }
}

// The id decides the target. One that starts with the catalogue prefix opens the details screen;
// another goes to the play launcher, which gets the whole title and not just its id.
void TitleGridFragment::OnItemClicked(const std::shared_ptr<Platform::Object>& item) {
    auto activity = GetActivity();
    if (!activity || !IsExactly<TitleCardObject>(item)) return;
    const auto& title = static_cast<const TitleCardObject&>(*item).Model().Title();
    const std::string id = title.Id();
    if (id.starts_with(Core::CatalogueIdPrefix)) {
        DetailsScreenLink::Open(activity.get(), id, title.Name());
        return;
    }
    PlayLauncher::PlayOrSearch(activity.get(), &title, PlayerStartKind::SecondaryScreen);
}

}  // namespace Tavro::App
