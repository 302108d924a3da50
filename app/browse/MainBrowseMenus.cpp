// The card menus of the main browse screen and the operations they run: the library entry menus
// (history, recent and saved-list cards), the search entry, job and catalogue title menus, and
// the store-writing entry operations.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/MainBrowseFragment.h"
#include "app/catalogue/CatalogueActions.h"
#include "app/catalogue/TitleLinks.h"
#include "app/host/MainApplication.h"
#include "app/host/TitleMatchPrompt.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/tvhome/JobNotificationService.h"
#include "app/uikit/CardItems.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/JobCardModel.h"
#include "app/uikit/MediaCardInfo.h"
#include "app/uikit/TextFormat.h"
#include "app/uikit/TitleActions.h"
#include "app/uikit/TitleCardModel.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/MetadataMatchKey.h"
#include "core/di/ServiceCollection.h"
#include "core/jobs/IJobService.h"
#include "core/library/ILibraryStore.h"
#include "core/library/ISearchHistoryStore.h"
#include "core/library/StorageError.h"
#include "core/logging/Logger.h"
#include "core/search/EpisodeNavigation.h"
#include "core/search/FileNameFacts.h"
#include "platform/app/Activity.h"
#include "platform/content/Resources.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Texts = Resources::UiTexts;
using Drawables = Platform::Resources;

// The menu kinds of the library rows.
constexpr int UnfinishedMenu = 0;
constexpr int FinishedMenu = 1;
// Covers two sorts of saved card, a stored file and a stored search; ShowLibraryMenuAsync tells
// them apart with IsSearchKey on the file key.
constexpr int SavedMenu = 2;

// The text logged in place of the title id of an entry without one.
constexpr const char* NoTitleId = "(none)";

// Falls back to a default-built Logger when the services or the logger factory are not there, so
// callers can log without checking first.
Core::Logger MenuLogger() {
    auto services = MainApplication::Services();
    auto loggers = services ? services->GetService<Core::LoggerFactory>() : nullptr;
    return loggers ? loggers->CreateLogger("MainBrowseFragment") : Core::Logger{};
}

// For operations that cannot go on without services. It throws instead of returning null, so
// callers use the result straight away; MenuLogger asks MainApplication itself because logging
// must not throw for that reason.
std::shared_ptr<Core::ServiceProvider> RequiredServices() {
    auto services = MainApplication::Services();
    if (!services) throw Core::InvalidOperationException("The application's services are not ready.");
    return services;
}

void ShortToast(Platform::Context* context, const std::string& text) {
    if (context) Platform::Toast::MakeText(context, text, Platform::Toast::LengthShort)->Show();
}

// Turns the empty string that an entry uses for "no title id" into an empty optional, the form the
// search screens take. "" gives nullopt, "abc" gives "abc".
std::optional<std::string> NonEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

void Add(TitleMenuList& entries, std::int32_t icon, std::string label, std::function<void()> action,
         bool highlighted = false) {
    entries.emplace_back(ChoiceItem{icon, std::move(label), highlighted}, std::move(action));
}

// Last step of the library and job menus: the entries must all be added before this call, because
// the rows are made from the list here.
void ShowMenu(const MainBrowseFragment::ActivityPtr& activity, const std::string& title,
              std::shared_ptr<TitleMenuList> entries) {
    // The callback shares ownership of the entries and the activity, so both still exist when a
    // choice is reported after this function has returned. The position is used as an index into
    // the same list the rows came from, so the list must not be reordered once it is shown.
    Dialogs::ShowChoiceList(activity.get(), title, MenuRows(*entries),
                            [entries, activity](int position) { RunMenuEntry(*entries, position); });
}

}  // namespace

// ---- menu callbacks ----

void MainBrowseFragment::ShowItemActions(const CardPtr& item) {
    auto activity = GetActivity();
    if (!activity || !item) return;
    // The entry's own Finished flag picks the menu, not the row the card sits in, so a history
    // card and a recent card of the same state get the same choices.
    if (item->Entry().Finished) {
        ShowFinishedEntryActionsAsync(activity, item);
    } else {
        ShowUnfinishedEntryActionsAsync(activity, item);
    }
}

void MainBrowseFragment::ShowSavedCardMenu(const CardPtr& item) {
    auto activity = GetActivity();
    if (!activity || !item) return;
    // Saved cards skip the Finished test of ShowItemActions: their menu depends on the file key
    // and the stored position instead.
    ShowSavedEntryActionsAsync(activity, item);
}

void MainBrowseFragment::ShowTitleCardMenu(const std::shared_ptr<const TitleCardModel>& model) {
    auto activity = GetActivity();
    if (!activity || !model) return;
    ShowTitleOptions(activity, model);
}

void MainBrowseFragment::ShowTitleOptions(const ActivityPtr& activity, std::shared_ptr<const TitleCardModel> model) {
    // Taken before the options open, so a later refresh returns to the place the viewer had at
    // this moment, even if the focus has moved since.
    const auto selection = CaptureSelection();
    // A weak pointer lets the fragment go while the options are open; a change reported after that
    // does nothing.
    std::weak_ptr<Fragment> weak = weak_from_this();
    CatalogueActions::OnChanged onChanged = [weak, selection]() -> Core::Task<> {
        // The refresh is started but not awaited, so the caller gets a completed task at once and
        // does not wait for the rows to be rebuilt. AddRefreshTitleAction differs here: it hands
        // back the refresh task itself.
        if (auto self = std::static_pointer_cast<MainBrowseFragment>(weak.lock())) self->RefreshAsync(selection);
        return Core::Task<>::CompletedTask();
    };
    CatalogueActions::ShowItemOptionsAsync(activity.get(), std::move(model), std::move(onChanged));
}

void MainBrowseFragment::ShowLabeledEntryMenu(const std::shared_ptr<const LabeledEntry>& entry) {
    auto activity = GetActivity();
    if (!activity || !entry) return;
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    // A copy, because both dialogs use the entry after this call and the caller's card may be
    // replaced by a row rebuild in between.
    const LabeledEntry chosen = *entry;
    std::vector<ChoiceItem> items = {ChoiceItem{Drawables::DrawableIcMenuDelete, Texts::BrowseMenuDeleteSearch(), true}};
    Dialogs::ShowChoiceList(activity.get(), chosen.Text, std::move(items), [self, activity, chosen](int position) {
        // The list has a single row, so position 0 is the delete choice and other values are
        // ignored. Nothing is removed until the second dialog is confirmed.
        if (position != 0) return;
        Dialogs::ShowConfirm(activity.get(), Texts::BrowseMenuDeleteSearchTitle(),
                             TextFormat::Format(Texts::BrowseMenuDeleteSearchMessage(), chosen.Text),
                             Texts::BrowseMenuDeleteConfirm(), [self, chosen] { self->RemoveLabeledEntryAsync(chosen); },
                             false);
    });
}

void MainBrowseFragment::ShowJobMenu(const std::shared_ptr<const JobCardModel>& model) {
    auto activity = GetActivity();
    // Both the card model and the job inside it may be absent; past this line the job can be
    // dereferenced.
    if (!activity || !model || !model->Job()) return;
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    // The menu works on a snapshot. Job events can replace the card while the menu is open, so the
    // state tested below is the one at opening time, and the operations later use only this copy's
    // id and name.
    const Core::BackgroundJob job = *model->Job();
    auto entries = std::make_shared<TitleMenuList>();
    const auto state = static_cast<std::int32_t>(job.State);
    // States 0 and 1 offer pause, state 6 offers resume, and the remaining states offer neither. A
    // job in state 3, for example, gets a menu with just the remove entry.
    if (state == 0 || state == 1) {
        Add(*entries, Drawables::DrawableIcMediaPause, Texts::BrowseJobPause(), [activity, job] { PauseJobAsync(activity, job); });
    } else if (state == 6) {
        Add(*entries, Drawables::DrawableIcMediaPlay, Texts::BrowseJobResume(), [activity, job] { ResumeJobAsync(activity, job); });
    }
    // Removing deletes the downloaded file, so it asks first, with the cancel button focused.
    Add(*entries, Drawables::DrawableIcMenuDelete, Texts::BrowseJobRemove(),
        [self, activity, job] {
            // The fragment is captured strongly here because RemoveJobAsync is a member that
            // refreshes the rows afterwards; pausing and resuming are static and need only the
            // activity.
            Dialogs::ShowConfirm(activity.get(), Texts::BrowseJobRemoveTitle(),
                                 TextFormat::Format(Texts::BrowseJobRemoveMessage(), job.Name), Texts::BrowseJobRemove(),
                                 [self, activity, job] { self->RemoveJobAsync(activity, job); }, false);
        },
        true);
    ShowMenu(activity, job.Name, entries);
}

// ---- library menus ----

Core::Task<> MainBrowseFragment::ShowUnfinishedEntryActionsAsync(ActivityPtr activity, CardPtr item) {
    auto showing = ShowLibraryMenuAsync(std::move(activity), std::move(item), UnfinishedMenu);
    co_await showing;
}

Core::Task<> MainBrowseFragment::ShowFinishedEntryActionsAsync(ActivityPtr activity, CardPtr item) {
    auto showing = ShowLibraryMenuAsync(std::move(activity), std::move(item), FinishedMenu);
    co_await showing;
}

Core::Task<> MainBrowseFragment::ShowSavedEntryActionsAsync(ActivityPtr activity, CardPtr item) {
    auto showing = ShowLibraryMenuAsync(std::move(activity), std::move(item), SavedMenu);
    co_await showing;
}

// Builds the menu in display order: play entries, episode and season searches, trailer, watched
// mark, title matching, title refresh, delete. The order of the Add calls is the order on screen.
// For a file entry the menu appears only after the catalogue lookup has ended, since several
// entries depend on its result.
Core::Task<> MainBrowseFragment::ShowLibraryMenuAsync(ActivityPtr activity, CardPtr item, int kind) {
    // Keeps the fragment alive over the lookup below, and the entries added after it capture the
    // same pointer for their own operations.
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    if (!activity || !item) co_return;
    // Stays usable after the co_await because item is a by-value parameter, held in the
    // coroutine's frame until it ends.
    const auto& entry = item->Entry();
    auto entries = std::make_shared<TitleMenuList>();
    // Makes one play action per call; true starts from the beginning, false lets the player
    // resume. The action holds the card itself, so it reads the key and name when chosen,
    // independent of this coroutine's locals.
    const auto play = [activity, item](bool skipResume) {
        return [activity, item, skipResume] {
            StartPlayer(activity.get(), item->Entry().FileKey, item->Entry().FileName, skipResume, std::nullopt);
        };
    };
    // The trailer entry; a card without a title has none (the entry needs a name to show).
    const auto addTrailer = [&](const std::string& titleId) {
        if (titleId.empty() || item->Title().empty()) return;
        TitleLinks::ShowChoiceDialogWithTitle(entries.get(), activity.get(), titleId, item->Title());
    };

    // A saved search has no file behind it, so it gets no play, episode or title matching entries.
    // This branch shows its menu and ends before the lookup, so it never suspends.
    if (kind == SavedMenu && IsSearchKey(entry.FileKey)) {
        Add(*entries, Drawables::DrawableIcMenuSearch, Texts::BrowseMenuSearchTitle(), [activity, item] {
            OpenStreamSearch(activity.get(), item->Entry().FileName, NonEmpty(item->Entry().TitleId));
        });
        addTrailer(entry.TitleId);
        AddRefreshTitleAction(*entries, activity, *item);
        AddDeleteEntry(*entries, activity, item, kind);
        ShowMenu(activity, item->Title(), entries);
        co_return;
    }

    if (kind == FinishedMenu) {
        Add(*entries, Drawables::DrawableIcMenuRevert, Texts::BrowseMenuWatchAgain(), play(true));
        Add(*entries, Drawables::DrawableIcMediaPlay, Texts::BrowseMenuPlayWatched(), play(false));
    } else {
        // Unfinished cards always offer to continue; a saved card does so only when some of it has
        // been played. A saved entry at position 0 therefore has just the play-from-start entry.
        if (kind == UnfinishedMenu || entry.Position.count() > 0) {
            Add(*entries, Drawables::DrawableIcMediaPlay, Texts::BrowseMenuPlay(), play(false));
        }
        Add(*entries, Drawables::DrawableIcMenuRevert, Texts::BrowseMenuPlayFromStart(), play(true));
        // Puts play-from-start first for a saved card that also has a position: [play, from start]
        // becomes [from start, play]. With position 0 the size is 1 and nothing is swapped. The
        // test relies on no other entry having been added yet, so new entries belong below this
        // line.
        if (kind == SavedMenu && entries->size() == 2) std::swap((*entries)[0], (*entries)[1]);
    }

    auto lookup = FindCatalogTitleAsync(item);
    const std::optional<Core::CatalogTitle> title = co_await lookup;

    // The matched title may be empty here; the episode checks then work from the file name alone,
    // and the searches go out without a title name.
    BuildStreamSearchActions(*entries, activity, *item, title);
    // An entry's own title id wins; only an entry without one borrows the matched title's.
    addTrailer(entry.TitleId.empty() && title ? title->Id() : entry.TitleId);
    // Only history and recent cards carry a watched toggle, and each kind offers the opposite of
    // its present state; a saved card gets neither.
    if (kind == UnfinishedMenu) {
        Add(*entries, Drawables::DrawableIcMenuView, Texts::BrowseMenuMarkWatched(), [self, item] { self->SetWatchedAsync(item, true); });
    } else if (kind == FinishedMenu) {
        Add(*entries, Drawables::DrawableIcMenuRotate, Texts::BrowseMenuMarkUnwatched(), [self, item] { self->SetWatchedAsync(item, false); });
    }
    Add(*entries, Drawables::DrawableIcMenuSearch, Texts::BrowseMenuChooseTitle(), [self, activity, item] { self->MatchTitleAsync(activity, item); });
    Add(*entries, Drawables::DrawableIcMenuCloseClearCancel, Texts::BrowseMenuClearTitle(), [self, item] { self->ClearTitleMatchAsync(item); });
    AddRefreshTitleAction(*entries, activity, *item);
    AddDeleteEntry(*entries, activity, item, kind);
    ShowMenu(activity, item->Title(), entries);
}

// Adds the highlighted delete entry, which asks before it acts. Finished and unfinished cards
// share the history wording and operation; only the saved kind uses the saved list's.
void MainBrowseFragment::AddDeleteEntry(TitleMenuList& entries, const ActivityPtr& activity, const CardPtr& item, int kind) {
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    const bool saved = kind == SavedMenu;
    // Formatted now and captured by value, so the question names the card as it was when the menu
    // was built.
    const std::string message =
        TextFormat::Format(saved ? Texts::BrowseMenuDeleteSavedMessage() : Texts::BrowseMenuDeleteHistoryMessage(), item->Title());
    // One confirm action per menu.
    auto confirm = std::make_shared<std::function<void()>>([self, item, saved] {
        if (saved) {
            self->RemoveSavedEntryAsync(item);
        } else {
            self->RemoveHistoryEntryAsync(item);
        }
    });
    Add(entries, Drawables::DrawableIcMenuDelete, saved ? Texts::BrowseMenuDeleteSaved() : Texts::BrowseMenuDeleteHistory(),
        [activity, message, confirm] {
            Dialogs::ShowConfirm(activity.get(), Texts::BrowseMenuDeleteTitle(), message, Texts::BrowseMenuDeleteConfirm(),
                                 [confirm] { (*confirm)(); }, false);
        },
        true);
}

// An absent item, an absent metadata provider and a storage failure all give an empty result, so
// the menu can still be shown without the title-dependent checks.
Core::Task<std::optional<Core::CatalogTitle>> MainBrowseFragment::FindCatalogTitleAsync(CardPtr item) {
    if (!item) co_return std::nullopt;
    auto provider = RequiredServices()->GetService<Core::IMetadataProvider>();
    if (!provider) co_return std::nullopt;
    try {
        // The match is looked up by source id and file key together, the same pair that
        // ClearTitleMatchAsync uses to forget it. Awaiting inside the try is what lets the handler
        // below see a failure of the read.
        auto finding = provider->GetRememberedTitleAsync(item->Entry().SourceId, item->Entry().FileKey);
        co_return co_await finding;
    } catch (const Core::StorageError& error) {
        MenuLogger().Warning(error, "The title of {0} could not be read", item->Entry().FileName);
        co_return std::nullopt;
    }
}

void MainBrowseFragment::BuildStreamSearchActions(TitleMenuList& entries, const ActivityPtr& activity,
                                                  const MediaCardInfo& item, const std::optional<Core::CatalogTitle>& title) {
    const auto& entry = item.Entry();
    const Core::ParsedTitle parsed = Core::FileNameFacts::ParseTitle(entry.FileName);
    // Both numbers must be present and above zero, otherwise no entry is added at all. Season 2
    // episode 5 passes, while season 0 episode 3, or a name with a season only, does not. The
    // dereference of the season further down depends on this check.
    if (!parsed.Season || *parsed.Season <= 0 || !parsed.Episode || *parsed.Episode <= 0) return;
    const std::optional<std::string> titleName = title ? std::optional<std::string>(title->Name()) : std::nullopt;
    // The searches carry the entry's own title id, never the matched one.
    const std::optional<std::string> titleId = NonEmpty(entry.TitleId);
    const std::string name = entry.FileName;
    if (!Core::EpisodeNavigation::IsLastEpisode(parsed, title)) {
        Add(entries, Drawables::DrawableIcMediaNext, Texts::BrowseMenuNextEpisode(), [activity, parsed, name, titleId, titleName] {
            // The address is that of the lambda's own copy of the parsed name, which lives as long
            // as the menu action, and not of the local above. The step is 1 for the next episode
            // and -1 for the previous one.
            StreamSearchActivity::StartForItemByQueryA(activity.get(), &parsed, name, 1, titleId, titleName);
        });
    }
    if (Core::EpisodeNavigation::HasPreviousEpisode(parsed)) {
        Add(entries, Drawables::DrawableIcMediaPrevious, Texts::BrowseMenuPreviousEpisode(), [activity, parsed, name, titleId, titleName] {
            StreamSearchActivity::StartForItemByQueryA(activity.get(), &parsed, name, -1, titleId, titleName);
        });
    }
    if (!Core::EpisodeNavigation::IsLastSeason(parsed, title)) {
        Add(entries, Drawables::DrawableIcMediaFf, Texts::BrowseMenuNextSeason(), [activity, parsed, name, titleId, titleName] {
            StreamSearchActivity::StartForItemByQueryB(activity.get(), &parsed, name, titleId, titleName);
        });
    }
    // Season 1 has nothing before it, so the entry starts at season 2. Unlike the next-season
    // test, this needs no catalogue title.
    if (*parsed.Season > 1) {
        Add(entries, Drawables::DrawableIcMediaRew, Texts::BrowseMenuPreviousSeason(), [activity, parsed, name, titleId, titleName] {
            StreamSearchActivity::StartForItemByQueryC(activity.get(), &parsed, name, titleId, titleName);
        });
    }
}

void MainBrowseFragment::AddRefreshTitleAction(TitleMenuList& entries, const ActivityPtr& activity, const MediaCardInfo& item) {
    const auto mark = item.Mark();
    const std::string titleId = item.Entry().TitleId;
    // The mark and the title id must both fit: a card marked 1 with an empty title id gets no
    // entry, and neither does one marked 0 that has an id.
    if ((mark != 1 && mark != 2) || titleId.empty()) return;
    // Captured while the menu is being built, not when the entry is chosen, so the refresh goes
    // back to the place in the rows from that time.
    const auto selection = CaptureSelection();
    std::weak_ptr<Fragment> weak = weak_from_this();
    TitleActions::Refresh onDone = [weak, selection]() -> Core::Task<> {
        // Returns the refresh task, so whoever runs the callback can wait until the rows are
        // rebuilt. With the fragment gone there is nothing to refresh and the task is already
        // complete.
        if (auto self = std::static_pointer_cast<MainBrowseFragment>(weak.lock())) return self->RefreshAsync(selection);
        return Core::Task<>::CompletedTask();
    };
    Add(entries, Drawables::DrawableIcMenuRotate, Texts::BrowseMenuRefreshTitle(), [activity, titleId, onDone] {
        TitleActions::RunAsync(activity.get(), titleId, onDone);
    });
}

// ---- job operations ----

Core::Task<> MainBrowseFragment::PauseJobAsync(ActivityPtr activity, Core::BackgroundJob job) {
    // Static and without a row refresh: it touches only the job service and the captured activity.
    // The toast comes after the await, so a pause that throws is not announced as done.
    auto jobs = RequiredServices()->GetRequiredService<Core::IJobService>();
    auto pausing = jobs->PauseJobAsync(job.Id);
    co_await pausing;
    ShortToast(activity.get(), Texts::BrowseJobPaused());
}

Core::Task<> MainBrowseFragment::ResumeJobAsync(ActivityPtr activity, Core::BackgroundJob job) {
    auto services = RequiredServices();
    auto jobs = services->GetRequiredService<Core::IJobService>();
    // Stays null when the lookup below throws. The resume call is made all the same with the null
    // source, and its result decides what the viewer is told.
    std::shared_ptr<Core::IStreamSource> source;
    try {
        source = services->GetService<Core::IStreamSource>();
    } catch (const std::exception& error) {
        MenuLogger().Warning(error, "The stream source is not available to resume {0}", job.Name);
    }
    auto resuming = jobs->ResumeJobAsync(source, job.Id);
    const std::optional<Core::BackgroundJob> continued = co_await resuming;
    if (!continued) {
        // Nothing came back: saying it resumed would be wrong.
        ShortToast(activity.get(), Texts::BrowseJobNotResumed());
        co_return;
    }
    // Uses the id of the job that came back, not the one from the menu's snapshot, so the
    // notification follows the job the service actually continued.
    JobNotificationService::Start(activity.get(), continued->Id);
    ShortToast(activity.get(), Texts::BrowseJobResumed());
}

Core::Task<> MainBrowseFragment::RemoveJobAsync(ActivityPtr activity, Core::BackgroundJob job) {
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    // Must come before the removal and the refresh, which change the rows the location refers to.
    // The fragment is held by self over both awaits, since RefreshAsync is called on it after the
    // first one.
    const auto selection = CaptureSelection();
    auto jobs = RequiredServices()->GetRequiredService<Core::IJobService>();
    auto removing = jobs->RemoveJobAsync(job.Id);
    co_await removing;
    // Uses the activity captured by the menu instead of ShowToast, which would stay silent once
    // the fragment has no activity.
    ShortToast(activity.get(), Texts::BrowseJobRemoved());
    auto refreshing = RefreshAsync(selection);
    co_await refreshing;
}

// ---- entry operations ----

Core::Task<> MainBrowseFragment::RunEntryOperationAsync(std::function<Core::Task<>()> writes, std::function<void()> done,
                                                        std::function<void(const std::exception&)> failed) {
    // The callers pass callbacks holding at most a weak pointer, so this one keeps the fragment
    // alive until the writes, the message and the refresh are through.
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    // Read before any write, so the rebuilt rows can return to the place the viewer had when the
    // operation began.
    const auto selection = CaptureSelection();
    try {
        auto writing = writes();
        // done runs only if this await returns normally; a StorageError goes to the handler below,
        // so the success message is skipped and the rows are not rebuilt. Other exception types
        // are not caught here and leave through the task.
        co_await writing;
        done();
        auto refreshing = RefreshAsync(selection);
        co_await refreshing;
    } catch (const Core::StorageError& error) {
        failed(error);
        ShowToast(Texts::BrowseEntrySaveFailed());
    }
}

Core::Task<> MainBrowseFragment::SetWatchedAsync(CardPtr item, bool watched) {
    auto library = RequiredServices()->GetRequiredService<Core::ILibraryStore>();
    // A copy rather than a reference: the callbacks outlive this statement and carry the entry's
    // keys and name without needing the card. The item must not be null, as it is dereferenced
    // without a check; the same holds for the other entry operations.
    const auto entry = item->Entry();
    // Returns the store's task without awaiting it. RunEntryOperationAsync does that, which is
    // what puts a failed write inside its try block.
    auto writes = [library, entry, watched]() { return library->SetEntryFlagAsync(entry.SourceId, entry.FileKey, watched); };
    auto done = [entry, watched] { MenuLogger().Information("Marked {0} as watched {1}", entry.FileName, watched); };
    auto failed = [entry, watched](const std::exception& error) {
        MenuLogger().Warning(error, "Could not mark {0} as watched {1}", entry.FileName, watched);
    };
    auto running = RunEntryOperationAsync(writes, done, failed);
    co_await running;
}

// Does not go through RunEntryOperationAsync, because the prompt does the matching and reports
// back through a callback. The refresh happens only when that callback is called.
Core::Task<> MainBrowseFragment::MatchTitleAsync(ActivityPtr activity, CardPtr item) {
    auto self = std::static_pointer_cast<MainBrowseFragment>(shared_from_this());
    const auto selection = CaptureSelection();
    std::weak_ptr<Fragment> weak = weak_from_this();
    // The matched title itself is ignored; the rebuilt rows read the current state again. Since
    // the callback can be kept by the prompt, it holds the fragment weakly.
    TitleMatchPrompt::MatchedCallback onMatched = [weak, selection](std::optional<Core::CatalogTitle>) {
        if (auto fragment = std::static_pointer_cast<MainBrowseFragment>(weak.lock())) fragment->RefreshAsync(selection);
    };
    const auto entry = item->Entry();
    auto prompting = TitleMatchPrompt::RunAsync(activity.get(), entry.SourceId, entry.FileKey, entry.FileName, onMatched);
    co_await prompting;
}

Core::Task<> MainBrowseFragment::ClearTitleMatchAsync(CardPtr item) {
    auto services = RequiredServices();
    auto library = services->GetRequiredService<Core::ILibraryStore>();
    // The provider is optional here while the library is required: without a provider the library
    // part is still cleared.
    auto provider = services->GetService<Core::IMetadataProvider>();
    const auto entry = item->Entry();
    const std::string cardTitle = item->Title();
    // This lambda is a coroutine that reads its captures again after its first await, so the
    // function object must outlive the run. RunEntryOperationAsync takes it by value and keeps it
    // in its own frame, which ensures that.
    auto writes = [library, provider, entry]() -> Core::Task<> {
        // The library goes first; if it throws, the provider's match is left as it was.
        auto forgetting = library->ForgetItemAsync(entry.SourceId, entry.FileKey);
        co_await forgetting;
        if (provider) {
            auto unmatching = provider->ForgetRememberedTitleAsync(entry.SourceId, entry.FileKey, std::string(Core::MetadataMatchKey));
            co_await unmatching;
        }
    };
    std::weak_ptr<Fragment> weak = weak_from_this();
    // Runs after both writes and before the refresh, so the toast uses the card title copied
    // earlier and does not depend on the rebuilt rows.
    auto done = [weak, entry, cardTitle] {
        MenuLogger().Information("Cleared the title of {0} ({1})", entry.FileName, entry.TitleId.empty() ? NoTitleId : entry.TitleId);
        if (auto self = std::static_pointer_cast<MainBrowseFragment>(weak.lock())) {
            self->ShowToast(TextFormat::Format(Texts::BrowseTitleCleared(), cardTitle));
        }
    };
    auto failed = [entry](const std::exception& error) { MenuLogger().Warning(error, "Could not clear the title of {0}", entry.FileName); };
    auto running = RunEntryOperationAsync(writes, done, failed);
    co_await running;
}

Core::Task<> MainBrowseFragment::RemoveHistoryEntryAsync(CardPtr item) {
    auto library = RequiredServices()->GetRequiredService<Core::ILibraryStore>();
    const auto entry = item->Entry();
    auto writes = [library, entry]() { return library->RemoveWatchHistoryEntryAsync(entry.SourceId, entry.FileKey); };
    auto done = [entry] { MenuLogger().Information("Removed {0} from the viewing history", entry.FileName); };
    auto failed = [entry](const std::exception& error) {
        MenuLogger().Warning(error, "Could not remove {0} from the viewing history", entry.FileName);
    };
    auto running = RunEntryOperationAsync(writes, done, failed);
    co_await running;
}

Core::Task<> MainBrowseFragment::RemoveSavedEntryAsync(CardPtr item) {
    auto library = RequiredServices()->GetRequiredService<Core::ILibraryStore>();
    const auto entry = item->Entry();
    auto writes = [library, entry]() { return library->RemoveFromSavedListAsync(entry.SourceId, entry.FileKey); };
    std::weak_ptr<Fragment> weak = weak_from_this();
    // Removing a saved entry shows a toast, while removing a history entry only logs; in both
    // cases the card disappears with the refresh that follows.
    auto done = [weak, entry] {
        MenuLogger().Information("Removed {0} from the saved list", entry.FileName);
        if (auto self = std::static_pointer_cast<MainBrowseFragment>(weak.lock())) self->ShowToast(Texts::BrowseSavedRemoved());
    };
    auto failed = [entry](const std::exception& error) {
        MenuLogger().Warning(error, "Could not remove {0} from the saved list", entry.FileName);
    };
    auto running = RunEntryOperationAsync(writes, done, failed);
    co_await running;
}

Core::Task<> MainBrowseFragment::RemoveLabeledEntryAsync(LabeledEntry entry) {
    auto searches = RequiredServices()->GetRequiredService<Core::ISearchHistoryStore>();
    // Stored searches are removed by their text, so the text is the only part of the entry the
    // callbacks need.
    const std::string text = entry.Text;
    auto writes = [searches, text]() { return searches->RemoveQueryAsync(text); };
    auto done = [text] { MenuLogger().Information("Removed the search {0}", text); };
    auto failed = [text](const std::exception& error) { MenuLogger().Warning(error, "Could not remove the search {0}", text); };
    auto running = RunEntryOperationAsync(writes, done, failed);
    co_await running;
}

// Asks for the activity at the time of the call, unlike the job operations, which keep the one
// from the menu. After a long write the fragment may have none, and the message is then dropped.
void MainBrowseFragment::ShowToast(const std::string& text) {
    auto activity = GetActivity();
    if (!activity) return;
    ShortToast(activity.get(), text);
}

}  // namespace Tavro::App
