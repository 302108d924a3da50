/*
 * Drives the stream search screen through a simulated host and checks paging, superseded searches,
 * layout, focus and the backdrop. Tests put files into an in-memory source, start the application,
 * open the screen with or without a query, then pump the main loop until the results adapter
 * reaches the expected state. The source records its searches, so a test can check what was asked
 * as well as what is shown, and it can hold answers back to force an overlap. Files and service
 * registrations are set up before Start.
 */
#include <gtest/gtest.h>

#include "app/catalogue/RowsPageActivity.h"
#include "app/settings/SettingsSnapshot.h"
#include "app/streamsearch/NavigationStrip.h"
#include "app/tests/streamsearch/StreamSearchTestSupport.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"
#include "core/testing/InMemoryUserPreferences.h"
#include "platform/app/ActivityManager.h"
#include "platform/content/Resources.h"
#include "platform/leanback/ImageCardView.h"
#include "platform/view/KeyEvent.h"
#include "platform/view/ViewGroup.h"
#include "platform/widget/EditText.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Drawable.h"
#include "platform/widget/ImageView.h"
#include "core/testing/InMemorySettingsStore.h"
#include "net/curl/CurlHttpClient.h"
#include "sources/webshare/WebshareClient.h"
#include "sources/webshare/WebshareCredentials.h"
#include "sources/webshare/WebshareStreamSource.h"
#include "testing/LocalHttpServer.h"

namespace Tavro::App {
namespace {

using Call = Core::Testing::InMemoryStreamSource::SearchCall;

class PagingTest : public TestSupport::StreamSearchFixture {
protected:
    // Names carry a running number, so the cards stay distinct and are not folded together as
    // near-duplicates: "Dune 0.2021.1080p.mkv", "Dune 1.2021.1080p.mkv" and so on.
    void AddFiles(int count, const std::string& word = "Dune") {
        for (int i = 0; i < count; ++i) {
            AddFile(word + "-" + std::to_string(i), word + " " + std::to_string(i) + ".2021.1080p.mkv");
        }
    }

    // Counts recorded searches with exactly this offset, so a page that was asked for twice shows
    // up as 2.
    std::size_t SearchesFrom(int offset) {
        std::size_t count = 0;
        for (const auto& call : source->Searches()) count += call.Offset == offset ? 1 : 0;
        return count;
    }

    // Looks before each press, so a card that already has focus is not moved away from. After the
    // fifth press the loop ends without a look, which is why the return line checks once more.
    bool FocusFirstCard() {
        for (int i = 0; i < 5; ++i) {
            if (dynamic_cast<Platform::ImageCardView*>(harness->FocusedView())) return true;
            harness->PressKey(Platform::KeyEvent::KeycodeDpadDown);
            harness->RunUntilIdle();
        }
        return dynamic_cast<Platform::ImageCardView*>(harness->FocusedView()) != nullptr;
    }

    // An unknown name resolves to id 0 and gives null. The result is a raw pointer that owns
    // nothing, so use it only while the activity's view tree holds the view.
    Platform::View* ViewNamed(const std::shared_ptr<StreamSearchActivity>& activity, const char* name) {
        const int id = Platform::Resources::Instance().GetIdentifier(name, "id", activity->GetPackageName());
        return id == 0 ? nullptr : activity->FindViewById<Platform::View>(id).get();
    }
};

// Walks the selection right from card 0. With 30 cards and a distance of 5 the loop stops at
// position 24, where no further page may have been asked for; one more press reaches 25 and must
// load the remaining ten.
TEST_F(PagingTest, TheNextPageLoadsOnceTheSelectionIsFiveFromTheEnd) {
    AddFiles(40);
    Start();
    auto activity = Open("dune");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->ResultsAdapter() && fragment->ResultsAdapter()->Size() == 30; }));
    // Read before the second page loads, so that the later counts all refer to the offset where
    // that page begins.
    const int next = fragment->NextOffset();
    ASSERT_TRUE(FocusFirstCard());
    for (int position = 1; position < 30 - StreamSearchFragment::LoadMoreDistance; ++position) {
        harness->PressKey(Platform::KeyEvent::KeycodeDpadRight);
        harness->RunUntilIdle();
        ASSERT_EQ(fragment->SelectedCard(), CardAt(fragment->ResultsAdapter(), position));
    }
    EXPECT_EQ(SearchesFrom(next), 0u) << "position 24 of 30 loads nothing";
    harness->PressKey(Platform::KeyEvent::KeycodeDpadRight);
    ASSERT_TRUE(RunUntil([&] { return fragment->ResultsAdapter()->Size() == 40; }));
    EXPECT_EQ(SearchesFrom(next), 1u);
    // The last pages add nothing more and ask nothing more.
    for (int i = 0; i < 14; ++i) harness->PressKey(Platform::KeyEvent::KeycodeDpadRight);
    // Fourteen presses from position 25 end at 39, the last of the 40 cards.
    harness->RunUntilIdle();
    EXPECT_EQ(SearchesFrom(next), 1u);
    EXPECT_EQ(fragment->LoadedCount(), 40);
}

// Both searches are in flight at once: the source holds the first while the second is submitted,
// then releases them together. The counts tell the winner, since "Arrival" has two files and
// "Dune" three, and a single row shows that the older result was not added beside the newer one.
TEST_F(PagingTest, ASecondSubmissionSupersedesAHeldFirst) {
    AddFiles(3, "Dune");
    AddFiles(2, "Arrival");
    Start();
    auto activity = Open(std::nullopt);
    auto fragment = FragmentOf(activity);
    source->HoldSearches();
    fragment->SubmitQuery("dune");
    harness->RunUntilIdle();
    fragment->SubmitQuery("arrival");
    harness->RunUntilIdle();
    source->ReleaseSearches();
    ASSERT_TRUE(RunUntil([&] { return fragment->ResultsAdapter() != nullptr; }));
    // Gives a late answer to the first query time to arrive; without it the checks could pass
    // before that answer had a chance to do damage.
    Settle();
    EXPECT_EQ(fragment->CurrentQuery(), std::optional<std::string>("arrival"));
    EXPECT_EQ(fragment->ResultsAdapter()->Size(), 2);
    EXPECT_EQ(fragment->RowsAdapter()->Size(), 1);
}

// Here the overlap is between a next page and a new search. If the held page of ten "Dune" files
// were still appended, the counts would be 12 instead of 2.
TEST_F(PagingTest, ANextPageOfAnOlderSearchIsDiscarded) {
    AddFiles(40, "Dune");
    AddFiles(2, "Arrival");
    Start();
    auto activity = Open("dune");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->ResultsAdapter() && fragment->ResultsAdapter()->Size() == 30; }));
    source->HoldSearches();
    fragment->LoadMoreAsync();
    harness->RunUntilIdle();
    ASSERT_TRUE(fragment->IsLoadingMore());
    fragment->SubmitQuery("arrival");
    harness->RunUntilIdle();
    source->ReleaseSearches();
    ASSERT_TRUE(RunUntil([&] { return fragment->CurrentQuery() == std::optional<std::string>("arrival"); }));
    Settle();
    EXPECT_EQ(fragment->ResultsAdapter()->Size(), 2);
    EXPECT_EQ(fragment->LoadedCount(), 2);
    // The loading mark has to be cleared even though its page was thrown away.
    EXPECT_FALSE(fragment->IsLoadingMore());
}

// The return value of OnEditorAction tells whether the key was taken. Three spaces count as blank,
// so action 3 is refused and nothing is searched; with "dune" in the field the same action is
// taken. The final count of one search covers all three calls.
TEST_F(PagingTest, TheSearchKeySubmitsOnceAndBlankTextIsNotTaken) {
    AddFiles(2);
    Start();
    auto activity = Open(std::nullopt);
    auto fragment = FragmentOf(activity);
    auto* editor = fragment->GetSearchTextEditor();
    ASSERT_TRUE(editor);
    editor->SetText("   ");
    EXPECT_FALSE(editor->OnEditorAction(3));
    harness->RunUntilIdle();
    EXPECT_TRUE(source->Searches().empty());
    editor->SetText("dune");
    // A key that does not submit (next) is not taken.
    EXPECT_FALSE(editor->OnEditorAction(5));
    EXPECT_TRUE(editor->OnEditorAction(3));
    ASSERT_TRUE(RunUntil([&] { return fragment->ResultsAdapter() && fragment->ResultsAdapter()->Size() == 2; }));
    EXPECT_EQ(source->Searches().size(), 1u);
}

// A profile with an age limit of 6 is the current one, so the screen must start the rows page with
// the same query and close without searching the source itself.
TEST_F(PagingTest, ASetCatalogueGateHandsTheQueryToTheRowsPage) {
    auto preferences = std::make_shared<Core::InMemoryUserPreferences>();
    preferences->LoadAsync().Wait();
    const auto kid = preferences->CreateProfileAsync("Kid", "#43A047", std::nullopt).Result();
    preferences->SetProfileAgeLimitAsync(kid.Id, 6).Wait();
    auto child = std::make_shared<Core::InMemoryProfileContext>(kid.Id);
    // Captures the locals by reference, so it has to run while this test body is active; Start
    // follows directly.
    extraRegistrations = [&](Core::ServiceCollection& services) {
        services.AddSingleton<Core::IProfileContext>(child);
        services.AddSingleton<Core::IUserPreferences>(preferences);
    };
    Start();
    auto activity = Open("dune");
    auto rows = Started(RowsPageActivity::ClassName);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].GetStringExtra(RowsPageActivity::ExtraQuery), std::optional<std::string>("dune"));
    // Opening may already have ended the activity, so a null pointer, a finishing activity and a
    // destroyed one are all accepted.
    EXPECT_TRUE(!activity || activity->IsFinishing() || activity->IsDestroyed());
    EXPECT_TRUE(source->Searches().empty());
}

// A re-created activity gets its saved fragments back from the fragment manager. Adding another
// one unconditionally during creation would leave two in the container.
TEST_F(PagingTest, ReCreationKeepsOneFragment) {
    AddFiles(2);
    Start();
    auto activity = Open("dune");
    ASSERT_TRUE(RunUntil([&] { return FragmentOf(activity)->ResultsAdapter() != nullptr; }));
    harness->GetPlatform().Activities().Recreate(*activity);
    harness->RunUntilIdle();
    auto recreated = harness->TopActivity<StreamSearchActivity>();
    ASSERT_TRUE(recreated);
    EXPECT_NE(recreated, activity);
    EXPECT_EQ(recreated->GetSupportFragmentManager().GetFragments().size(), 1u);
    EXPECT_TRUE(FragmentOf(recreated));
}

TEST_F(PagingTest, TheStripPushesTheRowsDownAndSteersFocus) {
    AddFiles(2);
    Start();
    auto activity = Open("dune");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->ResultsAdapter() && fragment->ResultsAdapter()->Size() == 2; }));
    // The expected margins derive from measured heights, so one layout pass has to run first; the
    // second applies whatever changed while the loop ran.
    harness->Layout();
    harness->RunUntilIdle();
    harness->Layout();
    auto* strip = activity->Strip();
    ASSERT_TRUE(strip && strip->IsPlaced() && strip->IsFocusHooked());
    auto* bar = ViewNamed(activity, "lb_search_bar");
    auto* rows = ViewNamed(activity, "lb_results_frame");
    auto* editor = ViewNamed(activity, "lb_search_text_editor");
    ASSERT_TRUE(bar && rows && editor);
    auto topOf = [](Platform::View* view) {
        return dynamic_cast<Platform::MarginLayoutParams*>(view->GetLayoutParams())->TopMargin;
    };
    // With a bar bottom of 100 and a strip height of 40, the strip starts at 106 and the rows at
    // 106 + 40 + 6 = 152. Once the strip is hidden the rows move up to 106.
    const int top = bar->GetBottom() + 6;
    EXPECT_EQ(topOf(strip->Root().get()), top);
    EXPECT_EQ(topOf(rows), top + strip->Root()->GetHeight() + 6);
    strip->Hide();
    harness->Layout();
    harness->RunUntilIdle();
    harness->Layout();
    EXPECT_EQ(topOf(rows), top);

    // Focus: up from the rows to the first entry, up from the strip to the text field, down from
    // the text field to the first entry; the other directions stay with the platform.
    strip->Update(fragment->StripLabels(), fragment->StripActive());
    harness->Layout();
    auto* first = strip->Entries()[0].get();
    // Despite its name this is the whole results frame, which stands for a search that starts in
    // the rows.
    auto* card = fragment->ResultsAdapter() ? rows : nullptr;
    struct Case {
        Platform::View* from;
        int direction;
        Platform::View* to;
    } cases[] = {{card, 33, first},  {first, 33, editor}, {strip->Entries()[3].get(), 33, editor},
                 {editor, 130, first}, {first, 130, nullptr}, {editor, 17, nullptr}, {nullptr, 33, nullptr}};
    // Direction 33 is up, 130 is down and 17 is left. A null result means the strip has no answer
    // and leaves the move to the platform, as for left from the text field, down from the strip,
    // or a search without a starting view.
    for (const auto& c : cases) EXPECT_EQ(strip->FocusSearch(c.from, c.direction), c.to) << c.direction;
}

TEST_F(PagingTest, TheSettingsSearchAsksWhatTheScreenAsks) {
    AddFiles(3);
    Start();
    // No remembered audio track: the search still runs.
    auto snapshot = SettingsSnapshot::LoadAsync(source, std::string("dune"), StreamSearchFragment::PageSize,
                                                StreamSearchFragment::PageLimit);
    ASSERT_TRUE(RunUntil([&] { return snapshot.IsCompleted(); }));
    EXPECT_EQ(snapshot.Result().Entries.size(), 3u);
    ASSERT_EQ(source->Searches().size(), 1u);
    // Copied, because opening the screen adds another entry to the recorded list.
    const Call bySnapshot = source->Searches()[0];
    auto activity = Open("dune");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->ResultsAdapter() != nullptr; }));
    ASSERT_EQ(source->Searches().size(), 2u);
    const Call byScreen = source->Searches()[1];
    EXPECT_EQ(byScreen.Query, bySnapshot.Query);
    EXPECT_EQ(byScreen.Offset, bySnapshot.Offset);
    EXPECT_EQ(byScreen.Limit, bySnapshot.Limit);
    EXPECT_EQ(byScreen.Filter, bySnapshot.Filter);
}

// Makes a one-colour image whose size serves as its identity. The check is an EXPECT because a
// fatal ASSERT returns void and cannot be used in a function that returns a value.
std::string PngOf(int width, int height) {
    auto bitmap = Platform::Bitmap::CreateBitmap(width, height);
    bitmap->EraseColor(0xFF3366AA);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(bitmap->Compress(Platform::Bitmap::CompressFormat::Png, 90, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// The first image is answered 100 ms late, so it arrives after the second has been asked for.
// Their widths, 64 and 32, tell which one is on screen.
TEST_F(PagingTest, TwoQuickBackdropsShowOnlyTheSecondAtItsFadedAlpha) {
    Tavro::Testing::LocalHttpServer server;
    auto first = Tavro::Testing::ScriptedResponse::Text(200, PngOf(64, 36), "image/png");
    first.Delay = std::chrono::milliseconds(100);
    server.On("GET", "/first.png", first);
    server.On("GET", "/second.png", Tavro::Testing::ScriptedResponse::Text(200, PngOf(32, 18), "image/png"));
    Start();
    auto activity = Open(std::nullopt);
    activity->SetBackdrop(server.Url("/first.png"));
    activity->SetBackdrop(server.Url("/second.png"));
    EXPECT_EQ(activity->BackdropAddress(), std::optional<std::string>(server.Url("/second.png")));
    // Gives 0 while no bitmap is shown, which doubles as the "not loaded yet" signal for the wait
    // below.
    auto shownWidth = [&]() -> int {
        auto drawable = std::dynamic_pointer_cast<Platform::BitmapDrawable>(activity->Backdrop()->GetDrawable());
        return drawable && drawable->GetBitmap() ? drawable->GetBitmap()->GetWidth() : 0;
    };
    ASSERT_TRUE(RunUntil([&] { return shownWidth() != 0; }));
    harness->Advance(StreamSearchActivity::FadeDuration * 2);
    // The first answer comes later and is not shown.
    Settle();
    // The server delays in real time, so advancing the harness is not enough; 150 ms outlasts the
    // 100 ms delay.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Settle();
    EXPECT_EQ(shownWidth(), 32);
    EXPECT_FLOAT_EQ(activity->Backdrop()->GetAlpha(), StreamSearchActivity::BackdropAlpha);
}

// The Webshare source over a local answer fills the row like any other source.
TEST_F(PagingTest, ALocalWebshareAnswerFillsTheRow) {
    Tavro::Testing::LocalHttpServer server;
    auto answer = [](int total, const std::string& files) {
        return Tavro::Testing::ScriptedResponse::Xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><status>OK</status><total>" +
                                                     std::to_string(total) + "</total>" + files +
                                                     "<app_version>30</app_version></response>");
    };
    auto file = [](const std::string& ident, const std::string& name, std::int64_t size) {
        return "<file><ident>" + ident + "</ident><name>" + name + "</name><type>mkv</type><img/><stripe/>"
               "<stripe_count>0</stripe_count><size>" + std::to_string(size) + "</size><queued>0</queued></file>";
    };
    // W1 and W2 differ in separators and by 1 MB in about 3 GB, so they fold into one card. W3 has
    // another resolution and stays apart.
    server.On("POST", "/api/search/",
              answer(3, file("W1", "Dune.2021.1080p.mkv", 3000000000) + file("W2", "Dune 2021 1080p.mkv", 3001000000) +
                            file("W3", "Dune.2021.720p.mkv", 1500000000)));
    Sources::Webshare::WebshareClientOptions options;
    options.BaseAddress = server.Url("/api/");
    options.Retry.FirstDelay = std::chrono::milliseconds(1);
    auto http = std::make_shared<Net::Curl::CurlHttpClient>();
    auto client = std::make_shared<Sources::Webshare::WebshareClient>(
        http, std::make_shared<Sources::Webshare::WebshareCredentials>(std::make_shared<Core::InMemorySettingsStore>()),
        options);
    auto webshare = std::make_shared<Sources::Webshare::WebshareStreamSource>(client, http);
    extraRegistrations = [webshare](Core::ServiceCollection& services) {
        services.AddSingleton<Core::IStreamSource>(webshare);
    };
    Start();
    auto activity = Open("dune");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->ResultsAdapter() != nullptr; }));
    // The two uploads of one release are one card with a near-duplicate.
    ASSERT_EQ(fragment->ResultsAdapter()->Size(), 2);
    EXPECT_EQ(CardAt(fragment->ResultsAdapter(), 0)->Item()->Key(), "W1");
    EXPECT_EQ(CardAt(fragment->ResultsAdapter(), 0)->Duplicates().size(), 1u);
    // The total counts the files the server reported, not the cards, hence 3 against 2.
    EXPECT_EQ(fragment->TotalCount(), 3);
    const auto search = server.RequestsTo("POST", "/api/search/");
    ASSERT_FALSE(search.empty());
    EXPECT_EQ(search[0].FormField("what"), std::optional<std::string>("dune"));
}

}  // namespace
}  // namespace Tavro::App
