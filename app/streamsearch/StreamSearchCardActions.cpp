// The file cards' second half of the stream search screen: what the library and the catalogue know
// about each file (annotation), the variants dialog, the library actions and the file action menu.
#include "app/catalogue/TitleGridActivity.h"
#include "app/catalogue/TitleLinks.h"
#include "app/host/LibraryTasks.h"
#include "app/host/MainApplication.h"
#include "app/host/TitleMatchPrompt.h"
#include "app/player/PlayerActivity.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/streamsearch/StreamSearchFragment.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/CardTexts.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/async/AsyncSemaphore.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/catalogue/IPasswordProtectedItem.h"
#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/MetadataMatchKey.h"
#include "core/di/ServiceCollection.h"
#include "core/jobs/IJobService.h"
#include "core/jobs/IJobStore.h"
#include "core/library/ILibraryStore.h"
#include "core/library/IMediaDetailsStore.h"
#include "core/library/StorageError.h"
#include "core/search/FileNameFacts.h"
#include "core/search/TitleLookup.h"
#include "core/search/TitleSearchService.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/app/Activity.h"
#include "platform/content/Resources.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

// Logs under the fragment's name, since the methods below are members of the fragment. Without
// services or a factory it returns the null logger, so the actions need no check.
Core::Logger ActionLogger() {
    auto services = MainApplication::Services();
    auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return factory ? factory->CreateLogger("StreamSearchFragment") : Core::Logger::Null();
}

// A null item, or one that does not implement the interface, counts as not protected: the cast
// yields null in both cases.
bool IsPasswordProtected(const std::shared_ptr<const Core::IStreamItem>& item) {
    const auto* protectedItem = dynamic_cast<const Core::IPasswordProtectedItem*>(item.get());
    return protectedItem != nullptr && protectedItem->IsPasswordProtected();
}

// None means that the card has no title. A title's id may still be empty, which FileActionEntries
// tests separately.
std::optional<std::string> TitleIdOf(const StreamItemCardModel& card) {
    if (!card.Title()) return std::nullopt;
    return card.Title()->Id();
}

// The catalogue rows search with the title's name when the card has one, else the file name.
std::string SearchTextOf(const StreamItemCardModel& card) {
    if (card.Title()) {
        auto name = card.Title()->Name();
        if (!name.empty()) return name;
    }
    return card.Name();
}

// A library entry alone is not enough: a file that only has watch progress has details but no
// mark.
bool IsSaved(const StreamItemCardModel& card) { return card.Details() && card.Details()->SavedListMark; }

void ShowShortToast(const std::shared_ptr<Platform::Activity>& activity, const std::string& text) {
    if (activity) Platform::Toast::MakeText(activity.get(), text, Platform::Toast::LengthShort)->Show();
}

}  // namespace

// ---- annotation ----

Core::Task<> StreamSearchFragment::AnnotateCardsAsync(std::string sourceId,
                                                      std::vector<std::shared_ptr<StreamItemCardModel>> cards,
                                                      std::shared_ptr<Platform::ArrayObjectAdapter> adapter,
                                                      Core::CancellationToken token) {
    // An empty result list ends here, before any service is resolved.
    if (cards.empty()) co_return;
    // The coroutine uses the fragment after each wait, so it holds a strong pointer to it until it
    // ends, even if the screen has let it go.
    auto keepAlive = shared_from_this();
    auto services = MainApplication::Services();
    auto library = services->GetRequiredService<Core::ILibraryStore>();
    auto mediaDetails = services->GetRequiredService<Core::IMediaDetailsStore>();
    auto metadata = services->GetRequiredService<Core::IMetadataProvider>();
    auto titleSearch = services->GetRequiredService<Core::TitleSearchService>();
    auto settings = services->GetRequiredService<Core::IAppSettings>();
    auto logger = ActionLogger();
    try {
        int withProgress = 0;
        // The first pass goes through the cards one after another and reads the two stores, so
        // progress and media details show before the slower title lookups start.
        for (const auto& card : cards) {
            // A cancellation between two cards throws here and ends in the catch at the bottom.
            token.ThrowIfCancellationRequested();
            const std::string key = card->Item()->Key();
            // Collects the outcome of both reads, so that a card is rebound once at most in this
            // pass, and not at all when neither store knows the file.
            bool changed = false;
            auto entryRead = library->GetWatchHistoryEntryAsync(sourceId, key, token);
            auto entry = co_await entryRead;
            if (entry) {
                card->SetDetails(std::move(entry));
                ++withProgress;
                changed = true;
            }
            auto detailsRead = mediaDetails->GetMediaDetailsAsync(sourceId, key, token);
            auto details = co_await detailsRead;
            if (details) {
                card->SetMediaDetails(std::move(details));
                changed = true;
            }
            if (changed) RefreshCard(card, adapter);
        }
        if (withProgress > 0) {
            logger.Debug("{WithProgress} of {Count} files have a library entry", withProgress, cards.size());
        }
        // Read once and passed to every lookup, so all titles of one annotation come in the same
        // language.
        auto languageRead = Core::MetadataLanguage::GetAsync(settings, token);
        const auto language = co_await languageRead;
        // The lookups share this semaphore, and each holds its own pointer to it. It bounds how
        // many run at the same time, however many cards there are.
        auto gate = std::make_shared<Core::AsyncSemaphore>(TitleLookupLimit);
        std::vector<Core::Task<>> lookups;
        lookups.reserve(cards.size());
        for (const auto& card : cards) {
            // The tasks are gathered before the first one is awaited, so that the lookups can
            // overlap; awaiting each here would run them one by one.
            lookups.push_back(
                LookupTitleAsync(sourceId, card, adapter, metadata, titleSearch, language, gate, logger, token));
        }
        logger.Debug("Looking up the titles of {Count} files, {Limit} at a time", cards.size(), TitleLookupLimit);
        // Every lookup ends before the annotation does; the first failure is passed on after that.
        std::exception_ptr failure;
        for (auto& lookup : lookups) {
            try {
                // The catch sits inside the loop so that one failure does not skip the remaining
                // waits. The first failure is the first in card order, not in time: if the second
                // and the fourth lookup fail, the second one's error is passed on.
                co_await lookup;
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        // A cancellation kept by the loop is rethrown here too and then ends in the catch below.
        // HTTP errors do not get this far, because LookupTitleAsync handles them for its own card.
        if (failure) std::rethrow_exception(failure);
        std::size_t titled = 0;
        // The count covers every card that has a title now, including one that had it before this
        // run.
        for (const auto& card : cards) {
            if (card->Title()) ++titled;
        }
        logger.Information("{Titled} of {Count} files got a title match", titled, cards.size());
    } catch (const Core::OperationCanceledException&) {
        // A cancelled annotation is a normal end, for example when a newer search replaces it.
        // Other exceptions go on to whoever awaits the task.
        co_return;
    }
}

Core::Task<> StreamSearchFragment::LookupTitleAsync(std::string sourceId, std::shared_ptr<StreamItemCardModel> card,
                                                    std::shared_ptr<Platform::ArrayObjectAdapter> adapter,
                                                    std::shared_ptr<Core::IMetadataProvider> metadata,
                                                    std::shared_ptr<Core::TitleSearchService> titleSearch,
                                                    std::optional<std::string> language,
                                                    std::shared_ptr<Core::AsyncSemaphore> gate, Core::Logger logger,
                                                    Core::CancellationToken token) {
    // The wait stands outside the try block: a cancellation here goes straight to
    // AnnotateCardsAsync.
    auto permit = gate->WaitAsync(token);
    co_await permit;
    // The lease is created only after the wait has succeeded, so a cancelled wait has no permit to
    // give back. It lives to the end of the coroutine and so also covers the early return and the
    // error path.
    Core::AsyncSemaphoreLease lease(gate);
    const std::string key = card->Item()->Key();
    const std::string name = card->Item()->Name();
    try {
        // A title remembered for this file spares the search, and a title the viewer chose earlier
        // is not replaced by a new guess as long as it is remembered.
        auto rememberedRead = metadata->GetRememberedTitleAsync(sourceId, key, token);
        auto remembered = co_await rememberedRead;
        if (remembered) {
            UpdateCard(card, adapter, remembered);
            co_return;
        }
        const auto parsed = Core::FileNameFacts::ParseTitle(name);
        auto search = Core::TitleLookup::SearchAsync(titleSearch, parsed, std::nullopt, language, std::nullopt, token);
        const auto found = co_await search;
        std::optional<Core::CatalogTitle> match;
        // A search that returned nothing leaves the match empty, and that empty match goes through
        // the same two steps below.
        if (found) match = Core::TitleLookup::PickBest(found, Core::TitleLookup::MatchHint(parsed));
        // A none match is remembered too; the next annotation asks again.
        auto remember = metadata->RememberTitleAsync(sourceId, key, match, token);
        // The match is stored before the card shows it; if storing fails, the card is left as it
        // was.
        co_await remember;
        UpdateCard(card, adapter, match);
    } catch (const Core::HttpRequestException& error) {
        // A failed request costs only this card its title. Errors of other kinds and cancellations
        // leave the coroutine and are collected by the caller.
        logger.Warning(error, "The title lookup of {Name} failed", name);
    }
}

// Puts a found title on the card, rebinds it and updates the selection display. An empty match
// changes nothing, so this method cannot remove a title; ForgetTitleAsync clears it directly.
void StreamSearchFragment::UpdateCard(const std::shared_ptr<StreamItemCardModel>& card,
                                      const std::shared_ptr<Platform::ArrayObjectAdapter>& adapter,
                                      const std::optional<Core::CatalogTitle>& match) {
    if (!match || !card) return;
    card->SetTitle(match);
    RefreshCard(card, adapter);
    // The selection display is drawn apart from the card, so it has to be updated as well when the
    // viewer is on this very card.
    if (card == m_selectedCard) ShowSelection(card);
}

// Finds the card's position by comparing model pointers, since a filter or sort may have moved it
// since the caller started. A card the adapter does not hold is passed over silently; its model
// already carries the new values for the next time it is shown.
void StreamSearchFragment::RefreshCard(const std::shared_ptr<StreamItemCardModel>& card,
                                       const std::shared_ptr<Platform::ArrayObjectAdapter>& adapter) {
    if (!card || !adapter) return;
    for (int i = 0; i < adapter->Size(); ++i) {
        auto item = adapter->Get(i);
        // The exact type test guards the cast, as the adapter hands out plain objects.
        if (IsExactly<StreamItemCardObject>(item) && static_cast<const StreamItemCardObject&>(*item).Model() == card) {
            // A range of one rebinds this card alone and leaves the pictures of its neighbours in
            // place.
            adapter->NotifyArrayItemRangeChanged(i, 1);
            return;
        }
    }
}

void StreamSearchFragment::ShowVariants(Platform::Activity& activity, const std::shared_ptr<StreamItemCardModel>& card) {
    if (!card || card->Duplicates().empty()) return;
    // The dialog's callback works on this copy, so an index still fits the list the viewer saw
    // even if the card's duplicates change while the dialog is open.
    const auto variants = card->Duplicates();
    std::vector<std::string> options;
    options.reserve(variants.size());
    for (const auto& variant : variants) options.push_back(EntryTexts::DescribeStreamItem(variant, 0));
    // The dialog may outlive the fragment and the screen, so its callback holds both weakly and
    // does nothing once either is gone.
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    std::weak_ptr<Platform::Activity> weakActivity =
        std::static_pointer_cast<Platform::Activity>(activity.shared_from_this());
    // The selected index of -1 matches no option, so no variant is marked beforehand.
    Dialogs::ShowSingleChoice(&activity, UiTexts::SearchVariantsTitle(), std::move(options), -1,
                              [weak, weakActivity, variants](int index) {
                                  auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock());
                                  auto screen = weakActivity.lock();
                                  // With three variants the indexes 0 to 2 are accepted; -1 and 3
                                  // are ignored.
                                  if (!self || !screen || index < 0 || index >= static_cast<int>(variants.size())) return;
                                  const auto& variant = variants[index];
                                  // The key, name, link and password state come from the chosen
                                  // variant and not from the card, whose own file is a different
                                  // one. Only the title text is shared.
                                  PlayerActivity::Start(screen.get(), variant->Key(), variant->Name(), false,
                                                        self->m_titleText, variant->Link(),
                                                        PlayerStartKind::SecondaryScreen, IsPasswordProtected(variant));
                              });
}

// ---- library actions ----

Core::Task<> StreamSearchFragment::SetSavedAsync(std::shared_ptr<StreamItemCardModel> card, bool saved) {
    // The menu starts this without awaiting it, so the coroutine has to keep the fragment alive
    // itself.
    auto keepAlive = shared_from_this();
    auto services = MainApplication::Services();
    auto library = services->GetRequiredService<Core::ILibraryStore>();
    const std::string sourceId = services->GetRequiredService<Core::IStreamSource>()->Id();
    const std::string key = card->Item()->Key();
    const std::string name = card->Item()->Name();
    auto logger = ActionLogger();
    try {
        if (saved) {
            // The entry is built from the card alone and carries no playback position. What the
            // card shows afterwards comes from the store, not from this object.
            Core::WatchHistoryEntry entry;
            entry.SourceId = sourceId;
            entry.FileKey = key;
            entry.FileName = name;
            // The entry holds a plain text, so a missing link is stored as an empty one.
            entry.Link = card->Item()->Link().value_or(std::string());
            // Without a title the id and both pictures keep their defaults. Season and episode are
            // filled only when the title names an episode.
            if (const auto& title = card->Title()) {
                entry.TitleId = title->Id();
                entry.Image1 = title->PosterUri();
                entry.Image2 = title->BackdropUri();
                if (auto episode = title->Episode()) {
                    entry.Season = episode->Season;
                    entry.Episode = episode->Episode;
                }
            }
            entry.Time = std::chrono::system_clock::now();
            entry.SavedListMark = true;
            // No cancellation token is passed, so leaving the screen does not stop a change the
            // viewer asked for.
            auto add = library->AddToSavedListAsync(entry);
            co_await add;
            // The toast and the log line follow the wait, so they appear only when the store has
            // accepted the change.
            ShowToast(UiTexts::SearchSavedAdded());
            logger.Information("{Name} was added to the saved list", name);
        } else {
            auto remove = library->RemoveFromSavedListAsync(sourceId, key);
            co_await remove;
            ShowToast(UiTexts::SearchSavedRemoved());
            logger.Information("{Name} was removed from the saved list", name);
        }
        // The card takes over what the store returns now, for both branches. The result may be
        // none, which clears the details and with them the saved mark.
        auto reread = library->GetWatchHistoryEntryAsync(sourceId, key);
        auto entry = co_await reread;
        card->SetDetails(std::move(entry));
        // The adapter is read from the member after the waits, so the refresh goes to the results
        // shown at that moment.
        RefreshCard(card, m_resultsAdapter);
    } catch (const Core::StorageError& error) {
        // An error while reading the entry back also ends here, although the change itself has
        // been made and announced by then.
        logger.Warning(error, "The saved list could not be changed for {Name} ({Saved})", name, saved);
    }
}

void StreamSearchFragment::ConfirmForgetProgress(Platform::Activity& activity,
                                                 const std::shared_ptr<StreamItemCardModel>& card) {
    // The question can stay open after the fragment has gone, so the fragment is held weakly. The
    // card is held strongly, as the action needs its key and name later.
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    Dialogs::ShowConfirm(&activity, UiTexts::SearchForgetProgressTitle(),
                         TextFormat::Format(UiTexts::SearchForgetProgressQuestion(), card->Name()),
                         UiTexts::SearchForgetProgressConfirm(),
                         [weak, card] {
                             if (auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock())) {
                                 self->ForgetProgressAsync(card);
                             }
                         },
                         false);
}

// Removes the whole library entry of the file, not just its position.
Core::Task<> StreamSearchFragment::ForgetProgressAsync(std::shared_ptr<StreamItemCardModel> card) {
    auto keepAlive = shared_from_this();
    auto services = MainApplication::Services();
    auto library = services->GetRequiredService<Core::ILibraryStore>();
    const std::string sourceId = services->GetRequiredService<Core::IStreamSource>()->Id();
    const std::string name = card->Item()->Name();
    auto logger = ActionLogger();
    try {
        auto remove = library->RemoveWatchHistoryEntryAsync(sourceId, card->Item()->Key());
        co_await remove;
        // Clearing the details also makes IsSaved false for this card, and the next menu leaves
        // out the rows for playing from the start, resuming and forgetting progress. It happens
        // only after the store succeeded; on an error the card keeps its details.
        card->SetDetails(std::nullopt);
        logger.Information("The progress of {Name} was forgotten", name);
        RefreshCard(card, m_resultsAdapter);
    } catch (const Core::StorageError& error) {
        logger.Warning(error, "The progress of {Name} could not be forgotten", name);
    }
}

// Forgets the title in two places, the library and the remembered match of the metadata provider,
// before the card changes. If the remembered match stayed, the next annotation would find it and
// put the same title back.
Core::Task<> StreamSearchFragment::ForgetTitleAsync(std::shared_ptr<StreamItemCardModel> card) {
    auto keepAlive = shared_from_this();
    auto services = MainApplication::Services();
    auto library = services->GetRequiredService<Core::ILibraryStore>();
    auto metadata = services->GetRequiredService<Core::IMetadataProvider>();
    const std::string sourceId = services->GetRequiredService<Core::IStreamSource>()->Id();
    const std::string key = card->Item()->Key();
    const std::string name = card->Item()->Name();
    auto logger = ActionLogger();
    try {
        auto forgetItem = library->ForgetItemAsync(sourceId, key);
        co_await forgetItem;
        const std::string kind(Core::MetadataMatchKey);
        auto forgetMatch = metadata->ForgetRememberedTitleAsync(sourceId, key, kind);
        co_await forgetMatch;
        // Set directly, because UpdateCard ignores an empty match.
        card->SetTitle(std::nullopt);
        logger.Information("The title of {Name} was forgotten", name);
        ShowShortToast(GetActivity(), TextFormat::Format(UiTexts::SearchTitleForgotten(), name));
        RefreshCard(card, m_resultsAdapter);
        // Without this the selection display would go on showing the forgotten title until the
        // viewer moves to another card.
        if (card == m_selectedCard) ShowSelection(card);
    } catch (const Core::StorageError& error) {
        // An error in either step ends here before the card is touched, so it still shows its
        // title.
        logger.Warning(error, "The title of {Name} could not be forgotten", name);
    }
}

// Removes the file's download when one is active and otherwise starts one. The decision is made
// when the row is chosen, not when the menu was opened.
Core::Task<> StreamSearchFragment::ToggleDownloadAsync(std::shared_ptr<Platform::Activity> activity,
                                                       std::shared_ptr<StreamItemCardModel> card,
                                                       std::optional<Core::BackgroundJob> knownJob) {
    auto keepAlive = shared_from_this();
    const std::string name = card->Item()->Name();
    auto logger = ActionLogger();
    try {
        // The services are resolved inside the try block, so a failure there is logged as well;
        // the menu does not await this task and would not see it.
        auto services = MainApplication::Services();
        auto source = services->GetRequiredService<Core::IStreamSource>();
        auto jobStore = services->GetRequiredService<Core::IJobStore>();
        auto jobService = services->GetRequiredService<Core::IJobService>();
        auto find = jobStore->FindJobAsync(source->Id(), card->Item()->Key());
        auto job = co_await find;
        // The job may have changed while the menu was open, so the store's answer comes first and
        // the menu's job is only the fallback. If the store returns a job that has ended since, it
        // is not active and a new download starts.
        if (!job) job = std::move(knownJob);
        if (job && Core::BackgroundJobStates::IsActive(job->State)) {
            auto remove = jobService->RemoveJobAsync(job->Id);
            co_await remove;
            ShowToast(UiTexts::SearchJobRemoved());
            logger.Information("The download of {Name} was removed", name);
            // Removing and starting exclude each other; without this return the removed download
            // would start again at once.
            co_return;
        }
        // Starting needs a living screen, so it is skipped when the viewer left during the lookup.
        // The removal above does without one.
        if (!GetActivity() || !activity) co_return;
        auto start = LibraryTasks::StartJobAsync(activity.get(), card->Item());
        co_await start;
    } catch (const Core::OperationCanceledException&) {
        // This handler stands before the general one, so that a cancelled start is not logged as a
        // failure.
        co_return;
    } catch (const std::exception& error) {
        logger.Warning(error, "The download of {Name} could not be changed", name);
    }
}

// Lets the viewer pick the title for a file. The answer may come long after this method has
// returned, so the callback looks up the fragment and its current adapter only then. An answer
// without a title leaves the card as it is, because UpdateCard ignores it.
void StreamSearchFragment::ChooseTitle(Platform::Activity& activity, const std::shared_ptr<StreamItemCardModel>& card,
                                       const std::string& sourceId) {
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    TitleMatchPrompt::RunAsync(&activity, sourceId, card->Item()->Key(), card->Item()->Name(),
                               [weak, card](std::optional<Core::CatalogTitle> title) {
                                   auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock());
                                   if (self) self->UpdateCard(card, self->m_resultsAdapter, title);
                               });
}

void StreamSearchFragment::OpenTitleGrid(Platform::Activity& activity, const std::shared_ptr<StreamItemCardModel>& card,
                                         const std::string& titleId) {
    // The grid gets the title's name as search text, or the file name when the title's name is
    // empty.
    TitleGridActivity::Start(&activity, titleId, SearchTextOf(*card));
}

// ---- the file action menu ----

void StreamSearchFragment::OnCardMenu(const std::shared_ptr<StreamItemCardModel>& card) {
    auto activity = GetActivity();
    if (!activity || !card) return;
    // Not awaited: the menu opens once the job lookup has ended.
    ShowFileActionsAsync(activity, card);
}

Core::Task<> StreamSearchFragment::ShowFileActionsAsync(std::shared_ptr<Platform::Activity> activity,
                                                        std::shared_ptr<StreamItemCardModel> card) {
    auto keepAlive = shared_from_this();
    auto services = MainApplication::Services();
    const std::string sourceId = services->GetRequiredService<Core::IStreamSource>()->Id();
    auto jobStore = services->GetRequiredService<Core::IJobStore>();
    // The job has to be known before the rows are built, since it decides whether the menu offers
    // to start or to remove the download.
    auto find = jobStore->FindJobAsync(sourceId, card->Item()->Key());
    const auto job = co_await find;
    // The viewer may have left the screen while the job was looked up.
    if (!GetActivity() || activity->IsFinishing() || activity->IsDestroyed()) co_return;
    auto entries = FileActionEntries(activity, card, sourceId, job);
    // The rows must be taken before the entries are moved into the shared list on the next line.
    // Both keep the same order, so a row's index finds its action.
    auto items = MenuRows(entries);
    // The dialog's callback runs after this coroutine has ended, so the actions live in a shared
    // list that the callback owns.
    auto actions = std::make_shared<TitleMenuList>(std::move(entries));
    Dialogs::ShowChoiceList(activity.get(), card->Name(), std::move(items),
                            [actions](int index) { RunMenuEntry(*actions, index); });
}

// Builds the menu's rows with their actions, in the order they are shown. Besides what TitleLinks
// adds, a card with no title, duplicates or library entry gets five rows: filters, choose title,
// add to saved, download and forget title. A card with all three gets ten: the title grid and the
// variants come after the filters, and play from start, resume and forget progress join the end.
TitleMenuList StreamSearchFragment::FileActionEntries(const std::shared_ptr<Platform::Activity>& activity,
                                                                   const std::shared_ptr<StreamItemCardModel>& card,
                                                                   const std::string& sourceId,
                                                                   const std::optional<Core::BackgroundJob>& job) {
    using R = Platform::Resources;
    TitleMenuList entries;
    std::weak_ptr<Platform::Fragment> weak = weak_from_this();
    std::weak_ptr<Platform::Activity> weakActivity = activity;
    // Runs a member with the fragment and the screen, when both are still there.
    auto run = [weak, weakActivity](std::function<void(StreamSearchFragment&, Platform::Activity&)> action) {
        // The returned closure holds its own copy of the action and weak pointers only, so an open
        // menu does not keep the screen alive. Both pointers are locked for the length of the
        // call.
        return [weak, weakActivity, action] {
            auto self = std::static_pointer_cast<StreamSearchFragment>(weak.lock());
            auto screen = weakActivity.lock();
            if (self && screen) action(*self, *screen);
        };
    };
    const auto titleId = TitleIdOf(*card);
    const std::string searchText = SearchTextOf(*card);
    // A title with an empty id counts as no title for the grid row, which needs an id to open.
    const bool hasTitleId = titleId && !titleId->empty();

    entries.push_back({{R::DrawableIcMenuPreferences, UiTexts::SearchMenuFilters(), false},
                       run([](StreamSearchFragment& self, Platform::Activity& screen) { self.ShowFilterMenu(&screen); })});
    // Both calls get the list itself, so the rows they add stand between the filters and the title
    // grid. Without a title they receive an empty id and only the search text to go by.
    TitleLinks::ShowChoiceDialogWithTitle(&entries, activity.get(), titleId.value_or(std::string()), searchText);
    TitleLinks::ShowChoiceDialog(&entries, activity.get(), titleId.value_or(std::string()), searchText);
    if (hasTitleId) {
        entries.push_back({{R::DrawableIcMenuGallery, UiTexts::SearchMenuTitleGrid(), false},
                           run([card, id = *titleId](StreamSearchFragment& self, Platform::Activity& screen) {
                               self.OpenTitleGrid(screen, card, id);
                           })});
    }
    if (!card->Duplicates().empty()) {
        entries.push_back({{R::DrawableIcMenuView, UiTexts::SearchMenuVariants(), false},
                           run([card](StreamSearchFragment& self, Platform::Activity& screen) {
                               self.ShowVariants(screen, card);
                           })});
    }
    entries.push_back({{R::DrawableIcMenuSearch, UiTexts::SearchMenuChooseTitle(), false},
                       run([card, sourceId](StreamSearchFragment& self, Platform::Activity& screen) {
                           self.ChooseTitle(screen, card, sourceId);
                       })});
    // Fixed when the menu is built, so the chosen row does what its text said even if the card's
    // details change while the menu is open.
    const bool saved = IsSaved(*card);
    entries.push_back({{saved ? R::DrawableIcMenuCloseClearCancel : R::DrawableIcMenuAdd,
                        saved ? UiTexts::SearchMenuRemoveSaved() : UiTexts::SearchMenuAddSaved(), false},
                       run([card, saved](StreamSearchFragment& self, Platform::Activity&) {
                           self.SetSavedAsync(card, !saved);
                       })});
    // No job and a job that has ended are treated alike: both offer a new download.
    const bool active = job && Core::BackgroundJobStates::IsActive(job->State);
    entries.push_back({{active ? R::DrawableIcMenuDelete : R::DrawableIcMenuSave,
                        active ? UiTexts::SearchMenuRemoveDownload() : UiTexts::SearchMenuDownload(), active},
                       run([card, job](StreamSearchFragment& self, Platform::Activity& screen) {
                           // ToggleDownloadAsync waits on the stores, so it gets a shared pointer
                           // to the screen instead of the reference, which is valid only during
                           // this call. The job goes along as its fallback.
                           self.ToggleDownloadAsync(std::static_pointer_cast<Platform::Activity>(screen.shared_from_this()), card, job);
                       })});
    // Made once because the row stands in two places: last for a card without a library entry, and
    // before forgetting the progress for a card with one.
    auto forgetTitle = run([card](StreamSearchFragment& self, Platform::Activity&) { self.ForgetTitleAsync(card); });
    // Without a library entry there is no position to resume or forget, so the menu ends here.
    if (!card->Details()) {
        entries.push_back({{R::DrawableIcMenuCloseClearCancel, UiTexts::SearchMenuForgetTitle(), false}, forgetTitle});
        return entries;
    }
    entries.push_back({{R::DrawableIcMediaPlay, UiTexts::SearchMenuPlayFromStart(), false},
                       run([card](StreamSearchFragment& self, Platform::Activity& screen) {
                           // The last argument tells the two playback rows apart: false plays from
                           // the start, true resumes.
                           self.PlayItem(screen, *card, false);
                       })});
    entries.push_back({{R::DrawableIcMenuRevert, UiTexts::SearchMenuResume(), false},
                       run([card](StreamSearchFragment& self, Platform::Activity& screen) {
                           self.PlayItem(screen, *card, true);
                       })});
    entries.push_back({{R::DrawableIcMenuCloseClearCancel, UiTexts::SearchMenuForgetTitle(), false}, forgetTitle});
    entries.push_back({{R::DrawableIcMenuDelete, UiTexts::SearchMenuForgetProgress(), false},
                       run([card](StreamSearchFragment& self, Platform::Activity& screen) {
                           // This row asks for confirmation first, unlike the one for forgetting
                           // the title, which acts at once.
                           self.ConfirmForgetProgress(screen, card);
                       })});
    return entries;
}

}  // namespace Tavro::App
