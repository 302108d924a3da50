/*
 * Checks what happens to the cards of a stream search after the files are found: title lookups,
 * stored progress, library and download actions, and the card menu. A test seeds the fake source,
 * metadata, library or jobs, opens a query, and then calls the fragment directly or presses keys.
 * The work behind these calls is asynchronous, so each outcome is awaited through the card, a
 * fake's counters, a dialog or a log line. Tests that need a special library assign it before
 * Start.
 */
#include <gtest/gtest.h>

#include "app/catalogue/TitleGridActivity.h"
#include "app/player/PlayerActivity.h"
#include "app/tests/streamsearch/StreamSearchTestSupport.h"
#include "app/uikit/CardTexts.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/catalogue/IStreamSource.h"
#include "core/library/StorageError.h"
#include "platform/content/Resources.h"
#include "platform/leanback/ImageCardView.h"
#include "platform/view/KeyEvent.h"
#include "platform/widget/AlertDialog.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Resources::UiTexts;
using TestSupport::MakeTitle;
using R = Platform::Resources;

class CardActionsTest : public TestSupport::StreamSearchFixture {
protected:
    std::string SourceId() { return source->Id(); }

    // Moves down from the search field (over the filter strip) until a file card has the focus.
    bool FocusFirstCard() {
        // At most five presses, so a screen without cards ends the loop. Focus is tested before
        // each press and once more after the last, so a card reached by the fifth press still
        // counts.
        for (int i = 0; i < 5; ++i) {
            if (dynamic_cast<Platform::ImageCardView*>(harness->FocusedView())) return true;
            harness->PressKey(Platform::KeyEvent::KeycodeDpadDown);
            harness->RunUntilIdle();
        }
        return dynamic_cast<Platform::ImageCardView*>(harness->FocusedView()) != nullptr;
    }

    Core::WatchHistoryEntry Progress(const std::string& key, const std::string& name, bool saved = false) {
        Core::WatchHistoryEntry entry;
        // Source id and file key together identify the entry, so the key passed in must be that of
        // a file the test added, or the card will not find its progress.
        entry.SourceId = SourceId();
        entry.FileKey = key;
        entry.FileName = name;
        entry.Position = std::chrono::minutes(12);
        entry.Duration = std::chrono::minutes(90);
        // The saved mark lives in the same entry as the progress, so a saved file is also one with
        // details.
        entry.SavedListMark = saved;
        return entry;
    }
};

// Ten files against a limit of four: four lookups start and six must wait, which makes the limit
// observable.
const char* const Words[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota", "Kappa"};

TEST_F(CardActionsTest, NeverMoreThanFourTitleLookupsAtOnce) {
    for (const char* word : Words) {
        // Title and file share the word and the year, so each of the ten files has a title of its
        // own to match.
        metadata->AddTitle(MakeTitle(std::string("tt-") + word, std::string("Dune ") + word, 2021));
        AddFile(std::string("k-") + word, std::string("Dune ") + word + ".2021.1080p.mkv");
    }
    Start();
    // Held before the search opens; otherwise lookups could finish before they pile up to the
    // limit.
    metadata->HoldSearches();
    auto activity = Open("dune");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(RunUntil([&] { return metadata->SearchesInFlight() == StreamSearchFragment::TitleLookupLimit; }));
    // The wait above ends as soon as four are in flight. Settling gives a fifth lookup the chance
    // to start, which the next check would then catch.
    Settle();
    // The literal pins the value of the limit; the wait above would follow a changed constant.
    EXPECT_EQ(metadata->SearchesInFlight(), 4);
    metadata->ReleaseSearches();
    ASSERT_TRUE(RunUntil([&] { return LogsContain("10 of 10 files got a title match"); }));
    // The maximum also covers the time after the release, when the six waiting lookups take over
    // freed places.
    EXPECT_EQ(metadata->MaxSearchesInFlight(), 4);
    EXPECT_EQ(metadata->RememberedTitles().size(), 10u);
    EXPECT_EQ(CardAt(fragment->ResultsAdapter(), 0)->Title()->Id(), "tt-Alpha");
}

TEST_F(CardActionsTest, ARememberedTitleSkipsTheSearchAndProgressComesFromTheLibrary) {
    AddFile("k1", "Dune.2021.1080p.mkv");
    Start();
    // The three stores are filled and waited for before the search opens, so the card's first
    // annotation already finds the data.
    metadata->RememberTitleAsync(SourceId(), "k1", MakeTitle("tt-remembered", "Dune")).Wait();
    library->SaveWatchHistoryEntryAsync(Progress("k1", "Dune.2021.1080p.mkv")).Wait();
    Core::MediaDetails stored;
    stored.Video = Core::VideoTrackDetails{"hevc", 3840, 2160, std::nullopt};
    mediaDetails->SaveMediaDetailsAsync(SourceId(), "k1", stored).Wait();
    auto activity = OpenAndAnnotate("dune", 1);
    auto card = CardAt(FragmentOf(activity)->ResultsAdapter(), 0);
    ASSERT_TRUE(card->Title());
    EXPECT_EQ(card->Title()->Id(), "tt-remembered");
    // Both kinds of search are summed, so zero means that neither ran and the title came from
    // memory.
    EXPECT_EQ(metadata->CallCount("SearchFilmsAsync") + metadata->CallCount("SearchSeriesAsync"), 0);
    ASSERT_TRUE(card->Details());
    EXPECT_EQ(card->Details()->Position, std::chrono::minutes(12));
    ASSERT_TRUE(card->MediaDetails());
    EXPECT_EQ(card->MediaDetails()->Video->Width, 3840);
}

TEST_F(CardActionsTest, ANoneMatchIsRememberedAndSearchedAgainNextTime) {
    AddFile("k1", "Unknown.Thing.2001.mkv");
    Start();
    OpenAndAnnotate("unknown", 1);
    const auto remembered = metadata->RememberedTitles();
    ASSERT_EQ(remembered.size(), 1u);
    // The map has an entry for the file, but its value is empty: a lookup that found nothing is
    // stored too, unlike a file that was never looked up.
    EXPECT_FALSE(remembered.begin()->second.has_value());
    EXPECT_GT(metadata->CallCount("SearchFilmsAsync"), 0);
    EXPECT_EQ(metadata->CallCount("RememberTitleAsync"), 1);
    // The first search already logged the awaited text, so without clearing, the wait below would
    // end at once.
    logs->Clear();
    FragmentOf(harness->TopActivity<StreamSearchActivity>())->SubmitQuery("unknown");
    ASSERT_TRUE(RunUntil([&] { return LogsContain("files got a title match"); }));
    // The none answer does not count as remembered: the lookup runs and remembers again.
    EXPECT_EQ(metadata->CallCount("RememberTitleAsync"), 2);
}

TEST_F(CardActionsTest, AnHttpFailureOfOneLookupIsLoggedAndTheOthersGoOn) {
    AddFile("k1", "Dune.2021.1080p.mkv");
    AddFile("k2", "Arrival.2016.1080p.mkv");
    metadata->AddTitle(MakeTitle("tt-arrival", "Arrival", 2016));
    Start();
    // The remembered-title reads fail as a network failure would.
    metadata->SetFailure("GetRememberedTitleAsync", std::make_exception_ptr(Core::HttpRequestException("offline")));
    auto activity = Open("1080p");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->ResultsAdapter() && fragment->ResultsAdapter()->Size() == 2; }));
    // Failed lookups still count towards the total, so the summary appears with 0 of 2 instead of
    // being held back by the errors.
    ASSERT_TRUE(RunUntil([&] { return LogsContain("0 of 2 files got a title match"); }));
    EXPECT_TRUE(LogsContain("The title lookup of Dune.2021.1080p.mkv failed"));
    EXPECT_TRUE(LogsContain("The title lookup of Arrival.2016.1080p.mkv failed"));
    // Without the failure both go on to their searches.
    metadata->SetFailure("GetRememberedTitleAsync", nullptr);
    logs->Clear();
    fragment->SubmitQuery("1080p");
    // Only Arrival has a title in the fake, so 1 of 2 is the full result here; Dune is searched
    // for and stays without a match.
    ASSERT_TRUE(RunUntil([&] { return LogsContain("1 of 2 files got a title match"); }));
}

// Library reads wait until released, so that the test can watch the refreshes they cause.
class HeldLibrary : public Core::InMemoryLibraryStore {
public:
    using InMemoryLibraryStore::InMemoryLibraryStore;
    // The strings are taken by value, so they live in the coroutine frame and stay valid while the
    // read is suspended.
    Core::Task<std::optional<Core::WatchHistoryEntry>> GetWatchHistoryEntryAsync(std::string sourceId, std::string fileKey,
                                                                                 Core::CancellationToken token = {}) override {
        auto wait = Hold.GetTask();
        co_await wait;
        // The base read starts only after the release, so it returns what the store holds then.
        // One release lets all waiting reads go, and later ones no longer wait.
        auto read = InMemoryLibraryStore::GetWatchHistoryEntryAsync(sourceId, fileKey, token);
        co_return co_await read;
    }
    Core::TaskCompletionSource<> Hold;
};

struct ChangeCounter : Platform::ObjectAdapter::DataObserver {
    std::vector<int> Positions;
    // Keeps the start position and drops the item count, so a range of several items would be
    // recorded as one entry.
    void OnItemRangeChanged(int positionStart, int) override { Positions.push_back(positionStart); }
};

TEST_F(CardActionsTest, AHiddenCardGetsNoRefreshAndShowsItsDataOnceTheFilterClears) {
    auto held = std::make_shared<HeldLibrary>(profiles);
    library = held;
    AddFile("k720", "Dune.2021.720p.mkv");
    AddFile("k1080", "Dune.2021.1080p.mkv");
    Start();
    // Calls the base implementation by name; only the read is overridden, so seeding completes
    // while reads are held.
    held->InMemoryLibraryStore::SaveWatchHistoryEntryAsync(Progress("k720", "Dune.2021.720p.mkv")).Wait();
    held->InMemoryLibraryStore::SaveWatchHistoryEntryAsync(Progress("k1080", "Dune.2021.1080p.mkv")).Wait();
    // Opened without a query, so that the filter is in place before the first search runs.
    auto activity = Open(std::nullopt);
    auto fragment = FragmentOf(activity);
    fragment->MutableFilters().MinimumResolutionFilter = "1080p";
    fragment->SubmitQuery("dune");
    // Both files match the query, but the 720p one falls below the minimum, which leaves one card
    // in the adapter.
    ASSERT_TRUE(RunUntil([&] { return fragment->ResultsAdapter() && fragment->ResultsAdapter()->Size() == 1; }));
    // Registered after the list is filled and before the reads are released, so it records the
    // refreshes caused by annotation and not the filling.
    auto counter = std::make_shared<ChangeCounter>();
    fragment->ResultsAdapter()->RegisterObserver(counter);
    held->Hold.TrySetResult();
    ASSERT_TRUE(RunUntil([&] { return LogsContain("files got a title match"); }));
    // Both cards got their entries; only the shown one was refreshed.
    EXPECT_EQ(counter->Positions, std::vector<int>{0});
    fragment->ResultsAdapter()->UnregisterObserver(counter.get());
    fragment->MutableFilters().MinimumResolutionFilter.reset();
    // Shows the files already found without submitting a new query. The card that was hidden must
    // therefore have received its details while it was out of the adapter.
    fragment->ApplyFilters("ok");
    ASSERT_EQ(fragment->ResultsAdapter()->Size(), 2);
    EXPECT_TRUE(CardAt(fragment->ResultsAdapter(), 0)->Details());
    EXPECT_TRUE(CardAt(fragment->ResultsAdapter(), 1)->Details());
}

TEST_F(CardActionsTest, AMatchArrivingForTheSelectedCardUpdatesTheHeaderAndTheBackdrop) {
    AddFile("k1", "Dune.2021.1080p.mkv");
    metadata->AddTitle(MakeTitle("tt-dune", "Dune", 2021));
    Start();
    metadata->HoldSearches();
    auto activity = Open("dune");
    auto fragment = FragmentOf(activity);
    // Makes sure that the lookup has started and is being held, so the match is certain to arrive
    // after the card has the focus.
    ASSERT_TRUE(RunUntil([&] { return metadata->SearchesInFlight() == 1; }));
    // The viewer moves onto the card before its match is known.
    ASSERT_TRUE(FocusFirstCard());
    EXPECT_FALSE(activity->BackdropAddress());
    metadata->ReleaseSearches();
    // Nothing is pressed after the release, so the backdrop can only come from the match reaching
    // the card that is already selected.
    ASSERT_TRUE(RunUntil([&] { return activity->BackdropAddress().has_value(); }));
    EXPECT_EQ(*activity->BackdropAddress(), "http://127.0.0.1:1/backdrop-tt-dune.jpg");
}

TEST_F(CardActionsTest, TheVariantsOfACardWithThreeDuplicatesPlayTheChosenFile) {
    AddFile("k-a", "Dune.2021.1080p.mkv");
    // Added to the source directly in order to give this one file a password. The four names
    // differ in case, separators and extension, yet must fall together into one card.
    source->AddFile({"k-b", "dune 2021 1080p.mkv", 1001, "http://127.0.0.1/k-b", std::string("secret")});
    AddFile("k-c", "DUNE_2021_1080p.mp4");
    AddFile("k-d", "Dune-2021-1080p.avi");
    Start();
    auto activity = OpenAndAnnotate("dune", 1);
    auto fragment = FragmentOf(activity);
    auto card = CardAt(fragment->ResultsAdapter(), 0);
    // Four files make one shown item and three duplicates.
    ASSERT_EQ(card->Duplicates().size(), 3u);
    fragment->ShowVariants(*activity, card);
    auto dialog = harness->ShownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Title(), UiTexts::SearchVariantsTitle());
    ASSERT_EQ(dialog->Items().size(), 3u);
    // The dialog lists the duplicates without the shown file, so row 0 is the first duplicate and
    // not the card's own item.
    EXPECT_EQ(dialog->Items()[0], EntryTexts::DescribeStreamItem(card->Duplicates()[0], 0));
    // No row is checked, as none of the listed files is the current one.
    EXPECT_EQ(dialog->CheckedItem(), -1);
    ASSERT_TRUE(dialog->ClickItem(0));
    auto played = Started(PlayerActivity::ClassName);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].GetStringExtra(PlayerExtras::StreamKey), card->Duplicates()[0]->Key());
    EXPECT_NE(card->Duplicates()[0]->Key(), card->Item()->Key());
    // The test leaves open which duplicate comes first and derives the expected flag from its key:
    // true for k-b, false for the others.
    EXPECT_EQ(played[0].GetBooleanExtra(PlayerExtras::PasswordProtected, false),
              card->Duplicates()[0]->Key() == "k-b");
}

// ---- library actions ----

TEST_F(CardActionsTest, AddingToTheSavedListStoresAFreshEntryAndKeepsStoredProgress) {
    AddFile("k1", "Dune.2021.1080p.mkv");
    metadata->AddTitle(MakeTitle("tt-dune", "Dune", 2021));
    Start();
    library->SaveWatchHistoryEntryAsync(Progress("k1", "Dune.2021.1080p.mkv")).Wait();
    auto activity = OpenAndAnnotate("dune", 1);
    auto fragment = FragmentOf(activity);
    auto card = CardAt(fragment->ResultsAdapter(), 0);
    fragment->SetSavedAsync(card, true);
    // The call above is not waited for, so the card is polled until its details carry the new
    // mark.
    ASSERT_TRUE(RunUntil([&] { return card->Details() && card->Details()->SavedListMark; }));
    EXPECT_EQ(harness->Toasts().back().Text, UiTexts::SearchSavedAdded());
    // The store merges: the progress stays, the entry carries the title and the file.
    EXPECT_EQ(card->Details()->Position, std::chrono::minutes(12));
    EXPECT_EQ(card->Details()->TitleId, "tt-dune");
    EXPECT_EQ(card->Details()->Link, "http://127.0.0.1/k1");
    // Asks the store itself, so that a card updated only on screen would not pass.
    auto saved = library->GetSavedListAsync(10).Result();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].FileName, "Dune.2021.1080p.mkv");

    // The menu now offers the removal, which clears the mark.
    auto entries = fragment->FileActionEntries(activity, card, SourceId(), std::nullopt);
    auto removal = std::find_if(entries.begin(), entries.end(),
                                [](const auto& e) { return e.first.Label == UiTexts::SearchMenuRemoveSaved(); });
    // Checked before the iterator is used, because the end iterator must not be dereferenced.
    ASSERT_NE(removal, entries.end());
    removal->second();
    ASSERT_TRUE(RunUntil([&] { return card->Details() && !card->Details()->SavedListMark; }));
    // Lets the toast about adding end first; otherwise the last toast could still be that one.
    harness->Advance(std::chrono::seconds(4));
    EXPECT_EQ(harness->Toasts().back().Text, UiTexts::SearchSavedRemoved());
}

TEST_F(CardActionsTest, ForgettingProgressAsksFirst) {
    AddFile("k1", "Dune.2021.1080p.mkv");
    Start();
    library->SaveWatchHistoryEntryAsync(Progress("k1", "Dune.2021.1080p.mkv")).Wait();
    auto activity = OpenAndAnnotate("dune", 1);
    auto fragment = FragmentOf(activity);
    auto card = CardAt(fragment->ResultsAdapter(), 0);
    ASSERT_TRUE(card->Details());
    // Declining comes first on the same card, so the confirming round starts with the progress
    // still there.
    for (bool confirm : {false, true}) {
        fragment->ConfirmForgetProgress(*activity, card);
        auto dialog = harness->ShownDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->Message(), TextFormat::Format(UiTexts::SearchForgetProgressQuestion(), card->Name()));
        dialog->ClickButton(confirm ? Platform::DialogInterface::ButtonPositive : Platform::DialogInterface::ButtonNegative);
        if (!confirm) {
            // A removal would be asynchronous, so time is given for one to happen before checking
            // that nothing changed.
            Settle();
            EXPECT_TRUE(card->Details()) << "declining keeps the progress";
            EXPECT_TRUE(library->GetWatchHistoryEntryAsync(SourceId(), "k1").Result().has_value());
        }
    }
    // The outcome of the confirming round, checked after the loop on the card and then in the
    // store.
    ASSERT_TRUE(RunUntil([&] { return !card->Details(); }));
    EXPECT_FALSE(library->GetWatchHistoryEntryAsync(SourceId(), "k1").Result().has_value());
}

TEST_F(CardActionsTest, ForgettingTheTitleEmptiesTheCardAndNamesTheFile) {
    AddFile("k1", "Dune.2021.1080p.mkv");
    metadata->AddTitle(MakeTitle("tt-dune", "Dune", 2021));
    Start();
    auto activity = OpenAndAnnotate("dune", 1);
    auto fragment = FragmentOf(activity);
    auto card = CardAt(fragment->ResultsAdapter(), 0);
    ASSERT_TRUE(card->Title());
    fragment->ForgetTitleAsync(card);
    ASSERT_TRUE(RunUntil([&] { return !card->Title(); }));
    // The toast uses the card's name, which is still available after the title has been emptied.
    EXPECT_EQ(harness->Toasts().back().Text, TextFormat::Format(UiTexts::SearchTitleForgotten(), card->Name()));
    EXPECT_EQ(metadata->CallCount("ForgetRememberedTitleAsync"), 1);
}

TEST_F(CardActionsTest, TheDownloadToggleFollowsTheJobState) {
    AddFile("k1", "Dune.2021.1080p.mkv");
    Start();
    auto activity = OpenAndAnnotate("dune", 1);
    auto fragment = FragmentOf(activity);
    auto card = CardAt(fragment->ResultsAdapter(), 0);
    struct Case {
        std::optional<Core::BackgroundJobState> state;
        // True where the toggle must remove the existing job, false where it must start one.
        // Queued, running and finished jobs are removed; the other states and a missing job lead
        // to a start.
        bool removes;
    } cases[] = {{std::nullopt, false},
                 {Core::BackgroundJobState::Queued, true},
                 {Core::BackgroundJobState::Running, true},
                 {Core::BackgroundJobState::Finished, true},
                 {Core::BackgroundJobState::Reserved3, false},
                 {Core::BackgroundJobState::FileMissing, false},
                 {Core::BackgroundJobState::Stopped, false}};
    for (const auto& c : cases) {
        // The wait below ends when either list has an entry, so leftovers of the previous case
        // would end it too early.
        jobService->Started.clear();
        jobService->Removed.clear();
        // Lets the last toast end, so that the next one shows.
        harness->Advance(std::chrono::seconds(4));
        if (c.state) {
            // The state is only written to the job store and not passed to the toggle, which has
            // to look it up itself.
            jobs->SaveJobAsync({"job-1", SourceId(), "k1", card->Name(), std::nullopt, 1000, *c.state}).Wait();
        } else {
            // In the first case job-1 was never saved, so this removes an id that does not exist.
            jobs->RemoveJobAsync("job-1").Wait();
        }
        fragment->ToggleDownloadAsync(activity, card, std::nullopt);
        // Waits for either outcome, so a wrong choice shows up in the two counts below instead of
        // as a timeout.
        ASSERT_TRUE(RunUntil([&] { return !jobService->Started.empty() || !jobService->Removed.empty(); }))
            << "state " << (c.state ? static_cast<int>(*c.state) : -1);
        EXPECT_EQ(jobService->Removed.size(), c.removes ? 1u : 0u);
        // Together with the count above this demands exactly one action: a finished job gives one
        // removal and no start.
        EXPECT_EQ(jobService->Started.size(), c.removes ? 0u : 1u);
        harness->Advance(std::chrono::seconds(4));
        if (c.removes) {
            EXPECT_EQ(harness->Toasts().back().Text, UiTexts::SearchJobRemoved());
        }
    }
}

// Fails every saved-list write as the SQLite store does when its file is locked.
class FailingLibrary : public Core::InMemoryLibraryStore {
public:
    using InMemoryLibraryStore::InMemoryLibraryStore;
    Core::Task<> AddToSavedListAsync(Core::WatchHistoryEntry, Core::CancellationToken = {}) override {
        // The error is carried by the returned task, so it surfaces where the task is awaited and
        // not at the call. Other writes keep the base behaviour, which the test needs to seed
        // progress.
        return Core::Task<>::FromException<void>(std::make_exception_ptr(Core::StorageError("database is locked")));
    }
};

TEST_F(CardActionsTest, AStoreErrorLeavesTheCardAsItWas) {
    library = std::make_shared<FailingLibrary>(profiles);
    AddFile("k1", "Dune.2021.1080p.mkv");
    Start();
    library->SaveWatchHistoryEntryAsync(Progress("k1", "Dune.2021.1080p.mkv")).Wait();
    auto activity = OpenAndAnnotate("dune", 1);
    auto fragment = FragmentOf(activity);
    auto card = CardAt(fragment->ResultsAdapter(), 0);
    // Progress was seeded, so there are real details that a failed change could lose.
    const auto before = card->Details();
    fragment->SetSavedAsync(card, true);
    // On failure the card does not change, so the log line is the sign that the attempt is over.
    ASSERT_TRUE(RunUntil([&] { return LogsContain("The saved list could not be changed for Dune.2021.1080p.mkv"); }));
    EXPECT_EQ(card->Details(), before);
}

// ---- the menu ----

TEST_F(CardActionsTest, TheMenuRowsFollowTheCardState) {
    AddFile("k1", "Dune.2021.1080p.mkv");
    Start();
    auto activity = OpenAndAnnotate("dune", 1);
    auto fragment = FragmentOf(activity);
    using Row = ChoiceItem;
    // The expected rows as icon, label and flag; only the row that removes a download sets the
    // flag.
    const Row filters{R::DrawableIcMenuPreferences, UiTexts::SearchMenuFilters(), false};
    const Row trailer{R::DrawableIcMediaPlay, UiTexts::TitleLinksTrailer(), false};
    const Row details{R::DrawableIcMenuInfoDetails, UiTexts::TitleLinksDetails(), false};
    const Row grid{R::DrawableIcMenuGallery, UiTexts::SearchMenuTitleGrid(), false};
    const Row variants{R::DrawableIcMenuView, UiTexts::SearchMenuVariants(), false};
    const Row choose{R::DrawableIcMenuSearch, UiTexts::SearchMenuChooseTitle(), false};
    const Row add{R::DrawableIcMenuAdd, UiTexts::SearchMenuAddSaved(), false};
    const Row remove{R::DrawableIcMenuCloseClearCancel, UiTexts::SearchMenuRemoveSaved(), false};
    const Row download{R::DrawableIcMenuSave, UiTexts::SearchMenuDownload(), false};
    const Row undownload{R::DrawableIcMenuDelete, UiTexts::SearchMenuRemoveDownload(), true};
    const Row forgetTitle{R::DrawableIcMenuCloseClearCancel, UiTexts::SearchMenuForgetTitle(), false};
    const Row fromStart{R::DrawableIcMediaPlay, UiTexts::SearchMenuPlayFromStart(), false};
    const Row resume{R::DrawableIcMenuRevert, UiTexts::SearchMenuResume(), false};
    const Row forgetProgress{R::DrawableIcMenuDelete, UiTexts::SearchMenuForgetProgress(), false};
    struct Case {
        const char* name;
        // Unset leaves the card without a title. An empty string gives it a title without an id,
        // which must offer the same rows as no title: no trailer, details or grid.
        std::optional<std::string> titleId;
        int duplicates;
        bool details;
        // Takes effect only with details set, because the mark is part of the history entry.
        bool saved;
        std::optional<Core::BackgroundJobState> job;
        // Compared as a vector, so the order counts as well as the presence. With progress, for
        // example, play from start and resume come before forgetting the title, and forgetting the
        // progress is last.
        std::vector<Row> rows;
    } cases[] = {
        {"nothing", std::nullopt, 0, false, false, std::nullopt, {filters, choose, add, download, forgetTitle}},
        {"empty title id", std::string(""), 0, false, false, std::nullopt, {filters, choose, add, download, forgetTitle}},
        {"title", std::string("tt-1"), 0, false, false, std::nullopt,
         {filters, trailer, details, grid, choose, add, download, forgetTitle}},
        {"duplicates", std::nullopt, 2, false, false, std::nullopt, {filters, variants, choose, add, download, forgetTitle}},
        {"progress", std::nullopt, 0, true, false, std::nullopt,
         {filters, choose, add, download, fromStart, resume, forgetTitle, forgetProgress}},
        {"saved", std::nullopt, 0, true, true, std::nullopt,
         {filters, choose, remove, download, fromStart, resume, forgetTitle, forgetProgress}},
        {"running job", std::nullopt, 0, false, false, Core::BackgroundJobState::Running,
         {filters, choose, add, undownload, forgetTitle}},
        {"finished job", std::nullopt, 0, false, false, Core::BackgroundJobState::Finished,
         {filters, choose, add, undownload, forgetTitle}},
        {"stopped job", std::nullopt, 0, false, false, Core::BackgroundJobState::Stopped,
         {filters, choose, add, download, forgetTitle}},
    };
    for (const auto& c : cases) {
        // Built by hand instead of taken from the results, so each case starts with a fresh card
        // and no state from the one before.
        auto card = std::make_shared<StreamItemCardModel>(
            std::make_shared<Core::Testing::InMemoryStreamItem>("k1", "Dune.2021.1080p.mkv", 1000, std::nullopt));
        if (c.titleId) card->SetTitle(MakeTitle(*c.titleId, "Dune"));
        std::vector<std::shared_ptr<const Core::IStreamItem>> duplicates;
        for (int i = 0; i < c.duplicates; ++i) {
            // The index keeps the keys distinct: two duplicates become d0 and d1.
            duplicates.push_back(std::make_shared<Core::Testing::InMemoryStreamItem>("d" + std::to_string(i), "d", 1, std::nullopt));
        }
        card->SetDuplicates(duplicates);
        if (c.details) card->SetDetails(Progress("k1", card->Name(), c.saved));
        std::optional<Core::BackgroundJob> job;
        if (c.job) job = Core::BackgroundJob{"job-1", SourceId(), "k1", card->Name(), std::nullopt, 1000, *c.job};
        std::vector<Row> rows;
        // Only the rows are collected; the actions paired with them are not run here.
        for (const auto& entry : fragment->FileActionEntries(activity, card, SourceId(), job)) rows.push_back(entry.first);
        // A mismatch does not stop the loop, so the case name tells which state failed.
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

TEST_F(CardActionsTest, TheGridOpensWithTheIdentifierTheMenuRead) {
    AddFile("k1", "Dune.2021.1080p.mkv");
    metadata->AddTitle(MakeTitle("tt-dune", "Dune", 2021));
    Start();
    auto activity = OpenAndAnnotate("dune", 1);
    auto fragment = FragmentOf(activity);
    auto card = CardAt(fragment->ResultsAdapter(), 0);
    ASSERT_TRUE(card->Title());
    // The entries are built while the card still has its title, and their actions are kept for use
    // after it is gone.
    auto entries = fragment->FileActionEntries(activity, card, SourceId(), std::nullopt);
    // The title goes after the menu offered the grid.
    card->SetTitle(std::nullopt);
    auto grid = std::find_if(entries.begin(), entries.end(),
                             [](const auto& e) { return e.first.Label == UiTexts::SearchMenuTitleGrid(); });
    ASSERT_NE(grid, entries.end());
    grid->second();
    harness->RunUntilIdle();
    auto grids = Started(TitleGridActivity::ClassName);
    ASSERT_EQ(grids.size(), 1u);
    // The card no longer has a title at this point, so the id must have been captured when the
    // entries were built.
    EXPECT_EQ(grids[0].GetStringExtra(TitleGridActivity::TitleGridKeyExtra), std::optional<std::string>("tt-dune"));
    // The heading passed along is the file name, which does not depend on the title.
    EXPECT_EQ(grids[0].GetStringExtra(TitleGridActivity::TitleGridTitleExtra),
              std::optional<std::string>("Dune.2021.1080p.mkv"));
}

TEST_F(CardActionsTest, MenuOnAFileCardOpensTheMenuTitledWithTheFile) {
    AddFile("k1", "Dune.2021.1080p.mkv");
    Start();
    jobs->SaveJobAsync({"job-1", SourceId(), "k1", "Dune.2021.1080p.mkv", std::nullopt, 1000,
                        Core::BackgroundJobState::Running}).Wait();
    auto activity = OpenAndAnnotate("dune", 1);
    auto fragment = FragmentOf(activity);
    // The menu key goes to the focused view, so a card must have the focus before the key is
    // pressed.
    ASSERT_TRUE(FocusFirstCard());
    harness->PressKey(Platform::KeyEvent::KeycodeMenu);
    ASSERT_TRUE(RunUntil([&] { return harness->ShownDialog() != nullptr; }));
    auto dialog = harness->ShownDialog();
    EXPECT_EQ(dialog->Title(), std::optional<std::string>("Dune.2021.1080p.mkv"));
    // Choosing the filters row opens the filter menu.
    ASSERT_TRUE(dialog->ClickItem(0));
    // The old dialog may still be the shown one right after the click, so the wait asks for a
    // different dialog and not just for any.
    ASSERT_TRUE(RunUntil([&] { return harness->ShownDialog() && harness->ShownDialog() != dialog; }));
    EXPECT_EQ(harness->ShownDialog()->Title(), UiTexts::SearchFilterMenuTitle());
}

}  // namespace
}  // namespace Tavro::App
