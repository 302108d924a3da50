/*
 * Drives the title grid screen against a fake metadata provider. A mode and a key in the start
 * intent choose one of three lists; the fragment loads it and shows either cards or an empty
 * status, and a click on a card starts another screen. The fixture opens the screen and reads back
 * its cards and status. Loads are asynchronous, so the tests wait for a visible result or a
 * finished task before checking. Answers and failures must be set before the load they are meant
 * for, and a replaced provider before Start.
 */
#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "app/details/DetailsActivity.h"
#include "app/catalogue/TitleGridActivity.h"
#include "app/catalogue/TitleGridFragment.h"
#include "app/player/PlayerActivity.h"
#include "app/player/PlayerExtras.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/tests/catalogue/CatalogueFixture.h"
#include "app/uikit/CardObjects.h"
#include "app/uikit/TextFormat.h"
#include "app/uikit/UiKitResources.h"
#include "core/Errors.h"
#include "platform/leanback/ObjectAdapter.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Resources::UiTexts;
using Grid = Core::Testing::FakeMetadataProvider::Grid;

// The fake catalogue whose related lists answer only when the test says, in any order.
class HeldGridProvider : public Core::Testing::FakeMetadataProvider {
public:
    // Each call parks a new source and hands out its unfinished task, so a load hangs until Answer
    // completes it. The key and language are ignored; a call is known only by its place in the
    // order of arrival.
    Core::Task<TitleList> GetGridTitlesAsync(std::string, Language, Core::CancellationToken = {}) override {
        std::lock_guard lock(m_mutex);
        m_pending.emplace_back();
        return m_pending.back().GetTask();
    }
    // Counts the calls made so far, including answered ones, because entries are not removed. A
    // test waits on it to know that a load has reached the provider.
    std::size_t Pending() {
        std::lock_guard lock(m_mutex);
        return m_pending.size();
    }
    // The index is the zero-based order of the calls, and at() throws for a call that has not been
    // made yet.
    void Answer(std::size_t index, TitleList titles) {
        Core::TaskCompletionSource<TitleList> source;
        {
            std::lock_guard lock(m_mutex);
            source = m_pending.at(index);
        }
        // The result is set after the lock is released. Completing a task may run the code waiting
        // for it, and if that asked for another list on this thread it would need the same mutex,
        // which is not recursive.
        source.SetResult(std::move(titles));
    }

private:
    std::mutex m_mutex;
    std::deque<Core::TaskCompletionSource<TitleList>> m_pending;
};

class TitleGridScreenTest : public TestSupport::CatalogueFixture {
protected:
    // The extras are written directly instead of through the Start methods, so a test can also
    // send an empty key or an unknown mode. The load may still be running when this returns.
    std::shared_ptr<TitleGridActivity> Open(std::int32_t mode, const std::string& key, const std::string& title) {
        Platform::Intent intent(app.get(), TitleGridActivity::ClassName);
        intent.PutExtra(TitleGridActivity::TitleGridModeExtra, mode);
        intent.PutExtra(TitleGridActivity::TitleGridKeyExtra, key);
        intent.PutExtra(TitleGridActivity::TitleGridTitleExtra, title);
        auto activity = harness->StartActivity<TitleGridActivity>(intent);
        harness->Layout();
        harness->RunUntilIdle();
        return activity;
    }

    static std::shared_ptr<TitleGridFragment> FragmentOf(const std::shared_ptr<TitleGridActivity>& activity) {
        return std::dynamic_pointer_cast<TitleGridFragment>(
            activity->GetSupportFragmentManager().FindFragmentById(TitleGridActivity::FragmentContainerId()));
    }

    // A hidden panel gives a pair of empty strings, whatever text its views still hold. A first
    // part that is not empty therefore means that a status is on screen.
    static std::pair<std::string, std::string> Status(const std::shared_ptr<TitleGridActivity>& activity) {
        auto panel = activity->FindViewById<Platform::View>(UiKitResources::StatusPanelId());
        if (!panel || panel->GetVisibility() != Platform::View::Visible) return {};
        return {activity->FindViewById<Platform::TextView>(UiKitResources::StatusTitleId())->GetText(),
                activity->FindViewById<Platform::TextView>(UiKitResources::StatusDetailId())->GetText()};
    }

    static std::vector<std::string> CardNames(const std::shared_ptr<TitleGridFragment>& fragment) {
        std::vector<std::string> names;
        const auto& adapter = fragment->GridAdapter();
        for (int i = 0; i < adapter->Size(); ++i) {
            // The cast is unchecked, so the grid must hold nothing but title cards when this is
            // called.
            names.push_back(static_cast<const TitleCardObject&>(*adapter->Get(i)).Model().Name());
        }
        return names;
    }

    // Ids follow the position, starting at ct:101. Lists made by separate calls therefore share
    // ids: One and Four in the reload test are both ct:101 and differ only by name.
    static std::vector<Core::CatalogTitle> Titles(std::initializer_list<const char*> names) {
        std::vector<Core::CatalogTitle> titles;
        int n = 100;
        for (const char* name : names) titles.push_back(TestSupport::MakeTitle("ct:" + std::to_string(++n), name));
        return titles;
    }
};

TEST_F(TitleGridScreenTest, StartPutsModeKeyAndTitleAndRefusesABlankKey) {
    Start();
    TitleGridActivity::Start(screen.get(), "ct:1", std::nullopt);
    TitleGridActivity::StartForGroup(screen.get(), "g1", std::string("Saga"));
    TitleGridActivity::StartForCredit(screen.get(), "p1", std::string("Anna"));
    const auto started = Started(TitleGridActivity::ClassName);
    ASSERT_EQ(started.size(), 3u);
    // Mode 0 is the related list, 1 a group and 2 a credit. A missing title is stored as an empty
    // string, not left out.
    const std::tuple<int, const char*, const char*> expected[] = {{0, "ct:1", ""}, {1, "g1", "Saga"}, {2, "p1", "Anna"}};
    for (std::size_t i = 0; i < 3; ++i) {
        // The default of -1 keeps a missing mode extra from passing as mode 0.
        EXPECT_EQ(started[i].GetIntExtra(TitleGridActivity::TitleGridModeExtra, -1), std::get<0>(expected[i]));
        EXPECT_EQ(started[i].GetStringExtra(TitleGridActivity::TitleGridKeyExtra), std::get<1>(expected[i]));
        EXPECT_EQ(started[i].GetStringExtra(TitleGridActivity::TitleGridTitleExtra), std::get<2>(expected[i]));
    }
    // Runs the call and gives the name of the parameter it was refused for, or none when it was
    // accepted. An exception of another kind passes through and fails the test.
    const auto param = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const Core::ArgumentException& error) {
            return error.ParamName();
        }
        return std::string("none");
    };
    EXPECT_EQ(param([&] { TitleGridActivity::Start(nullptr, "ct:1", std::nullopt); }), "context");
    // A key of spaces or a tab is refused like an empty one.
    for (const char* blank : {"", "  ", "\t"}) {
        EXPECT_EQ(param([&] { TitleGridActivity::StartForCredit(screen.get(), blank, std::nullopt); }), "key");
    }
}

TEST_F(TitleGridScreenTest, EachModeAsksItsListAndShowsItsHeadlineAndEmptyStatus) {
    Start();
    const std::pair<std::string, std::string> related{std::string(UiTexts::TitleGridEmptyTitle()),
                                                      std::string(UiTexts::TitleGridEmptyDetail())};
    const std::pair<std::string, std::string> group{std::string(UiTexts::TitleGridEmptyGroupTitle()),
                                                    std::string(UiTexts::TitleGridEmptyGroupDetail())};
    const std::pair<std::string, std::string> credit{std::string(UiTexts::TitleGridEmptyCreditTitle()),
                                                     std::string(UiTexts::TitleGridEmptyCreditDetail())};
    // The related headline is built around the title, while a group or a credit shows the title as
    // it is.
    const std::string relatedHeadline = TextFormat::Format(UiTexts::TitleGridRelatedHeadline(), std::string("Name"));
    struct Case {
        std::int32_t mode;
        std::string key;
        const char* call;  // none: no list call
        std::string headline;
        std::pair<std::string, std::string> empty;
    };
    // Mode 7 is unknown and has to behave like mode 0. An empty key must not reach the provider at
    // all, yet the screen still shows its headline and the empty status of its mode.
    const Case cases[] = {
        {0, "k", "GetGridTitlesAsync", relatedHeadline, related},   {0, "", nullptr, relatedHeadline, related},
        {1, "k", "GetGridTitles2Async", "Name", group},             {1, "", nullptr, "Name", group},
        {2, "k", "GetGridTitles3Async", "Name", credit},            {2, "", nullptr, "Name", credit},
        {7, "k", "GetGridTitlesAsync", relatedHeadline, related},   {7, "", nullptr, relatedHeadline, related},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " key '" << c.key << "'");
        // The provider's call log grows over all cases, so the entries made before this screen was
        // opened are counted here and cut off below.
        const auto before = metadata->Calls().size();
        auto activity = Open(c.mode, c.key, "Name");
        // No titles were set for these keys, so each list ends empty and the status marks the end
        // of the load.
        ASSERT_TRUE(RunUntil([&] { return !Status(activity).first.empty(); }));
        auto fragment = FragmentOf(activity);
        EXPECT_EQ(fragment->GetTitle(), c.headline);
        EXPECT_EQ(Status(activity), c.empty);
        auto calls = metadata->Calls();
        calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
        // The description of a credit is a request of its own beside the list, so it is taken out
        // before the list calls are compared.
        std::erase_if(calls, [](const std::string& call) { return call == "GetGridExtraTitlesAsync"; });
        EXPECT_EQ(calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
        activity->Finish();
        harness->RunUntilIdle();
    }
}

TEST_F(TitleGridScreenTest, TheCardsFillTheGridAndAResumeReloadsIt) {
    metadata->SetGridTitles(Grid::Group, "g1", Titles({"One", "Two", "Three"}));
    Start();
    auto activity = Open(1, "g1", "Saga");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->GridAdapter()->Size() == 3; }));
    EXPECT_EQ(CardNames(fragment), (std::vector<std::string>{"One", "Two", "Three"}));
    // The empty pair means that the status panel is hidden while there are cards.
    EXPECT_EQ(Status(activity), (std::pair<std::string, std::string>{}));
    EXPECT_EQ(fragment->GetGridPresenter()->GetNumberOfColumns(), 5);
    EXPECT_EQ(activity->Subtitle()->GetVisibility(), Platform::View::Gone);

    metadata->SetGridTitles(Grid::Group, "g1", Titles({"Four"}));
    fragment->OnPause();
    // Pause and resume are called on the fragment by hand. The resume has to load again and
    // replace the cards: the grid must end with Four alone, not with Four behind the old three.
    fragment->OnResume();
    ASSERT_TRUE(RunUntil([&] { return CardNames(fragment) == std::vector<std::string>{"Four"}; }));
}

TEST_F(TitleGridScreenTest, AFailingListClearsTheGridAndShowsTheEmptyStatus) {
    // The first load succeeds so that the failing one has a card to clear.
    metadata->SetGridTitles(Grid::Related, "ct:1", Titles({"One"}));
    Start();
    auto activity = Open(0, "ct:1", "Film");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->GridAdapter()->Size() == 1; }));
    // The failure is set after the first load, so it hits only the requests that follow.
    metadata->SetFailure("GetGridTitlesAsync", std::make_exception_ptr(Core::HttpRequestException("down")));
    // Calling the load directly gives the test a task to wait for.
    auto load = fragment->LoadAsync();
    ASSERT_TRUE(Finish(load));
    // The failure is handled inside the load and must not reach its caller, so the task ends
    // normally.
    EXPECT_TRUE(load.IsCompletedSuccessfully());
    EXPECT_EQ(fragment->GridAdapter()->Size(), 0);
    // To the viewer a failed list looks like an empty one; the log entry checked below is what
    // tells them apart.
    EXPECT_EQ(Status(activity).first, std::string(UiTexts::TitleGridEmptyTitle()));
    EXPECT_TRUE(LogsContain("could not be listed"));
}

TEST_F(TitleGridScreenTest, TheCreditDescriptionNeedsALookupAndSurvivesItsHandledFailures) {
    struct Case {
        const char* name;
        bool lookup;
        std::exception_ptr failure;
        bool shown;
    };
    // The description is shown only with a lookup that answers. Each of the three failures has to
    // be swallowed and leave the subtitle hidden.
    const Case cases[] = {
        {"with a lookup", true, nullptr, true},
        {"without a lookup", false, nullptr, false},
        {"http failure", true, std::make_exception_ptr(Core::HttpRequestException("down")), false},
        {"cancelled", true, std::make_exception_ptr(Core::OperationCanceledException()), false},
        {"invalid operation", true, std::make_exception_ptr(Core::InvalidOperationException("no key")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen and the app are released before the platform they run on is restarted.
        screen.reset();
        app.reset();
        Restart();
        // A new provider starts with no failures and a call count of zero, so nothing carries over
        // from the previous case. It and the lookup switch are set before Start so that the app
        // starts with them.
        metadata = std::make_shared<Core::Testing::FakeMetadataProvider>();
        metadata->SetGridTitles(Grid::Credit, "p1", Titles({"One"}));
        metadata->SetCreditInfo("p1", Core::CreditInfo{"Actress born in Brno."});
        if (c.failure) metadata->SetFailure("GetGridExtraTitlesAsync", c.failure);
        withLookup = c.lookup;
        Start();
        auto activity = Open(2, "p1", "Anna");
        auto fragment = FragmentOf(activity);
        // The card is expected in every case, so a missing or failing description must not disturb
        // the list.
        ASSERT_TRUE(RunUntil([&] { return fragment->GridAdapter()->Size() == 1; }));
        // Waits until the description has been asked for; otherwise a hidden subtitle could merely
        // mean that the request had not been made yet.
        if (c.lookup) ASSERT_TRUE(RunUntil([&] { return metadata->CallCount("GetGridExtraTitlesAsync") == 1; }));
        harness->RunUntilIdle();
        EXPECT_EQ(activity->Subtitle()->GetVisibility() == Platform::View::Visible, c.shown);
        EXPECT_EQ(activity->Subtitle()->GetText(), c.shown ? "Actress born in Brno." : "");
    }
}

TEST_F(TitleGridScreenTest, ASeriesCardOpensItsDetailsAndAnyOtherTitlePlays) {
    auto series = TestSupport::MakeTitle("ct:7", "Series");
    // Being registered as a series is what sends this title to its details. The second title is in
    // the grid but not registered, so it takes the other way.
    metadata->AddTitle(series, Core::Testing::FakeMetadataProvider::Kind::Series);
    metadata->SetGridTitles(Grid::Related, "ct:1", {series, TestSupport::MakeTitle("local-3", "Film")});
    Start();
    auto activity = Open(0, "ct:1", "Film");
    auto fragment = FragmentOf(activity);
    ASSERT_TRUE(RunUntil([&] { return fragment->GridAdapter()->Size() == 2; }));

    fragment->OnItemClicked(fragment->GridAdapter()->Get(0));
    // The screen is not opened within the click itself, so the start is waited for.
    ASSERT_TRUE(RunUntil([&] { return !Started(DetailsActivity::ClassName).empty(); }));
    const auto details = Started(DetailsActivity::ClassName).front();
    EXPECT_EQ(details.GetStringExtra(DetailsActivity::DetailsTitleIdExtra), std::optional<std::string>("ct:7"));
    EXPECT_EQ(details.GetStringExtra(DetailsActivity::DetailsTitleNameExtra), std::optional<std::string>("Series"));
    EXPECT_TRUE(Started(StreamSearchActivity::ClassName).empty());

    fragment->OnItemClicked(fragment->GridAdapter()->Get(1));
    // A title that is not a series may go to the stream search or straight to the player. The test
    // accepts either and then checks the extras of whichever was started.
    ASSERT_TRUE(RunUntil([&] { return !Started(StreamSearchActivity::ClassName).empty() || !Started(PlayerActivity::ClassName).empty(); }));
    const auto searched = Started(StreamSearchActivity::ClassName);
    if (!searched.empty()) EXPECT_EQ(searched[0].GetStringExtra(StreamSearchActivity::ExtraQuery), std::optional<std::string>("Film"));
    for (const auto& played : Started(PlayerActivity::ClassName)) {
        // The default of 0 differs from the expected 2, so a player started without this extra
        // fails the check.
        EXPECT_EQ(played.GetIntExtra(PlayerExtras::StartKind, 0), 2);
    }

    // Other items and a fragment without its screen do nothing.
    const auto before = harness->StartedIntents().size();
    // An item that is not a title card and a null item are both ignored, so the number of started
    // intents stays the same.
    fragment->OnItemClicked(std::make_shared<EmptyRowItem>());
    fragment->OnItemClicked(nullptr);
    EXPECT_EQ(harness->StartedIntents().size(), before);
}

TEST_F(TitleGridScreenTest, TwoLoadsAnsweringInReverseOrderShowOneSetOfCards) {
    auto held = std::make_shared<HeldGridProvider>();
    // The held provider has to replace the fake before Start, or the screen would load from the
    // ordinary one.
    metadata = held;
    Start();
    auto activity = Open(0, "ct:1", "Film");
    auto fragment = FragmentOf(activity);
    // Opening the screen starts the first load. Waiting until it has reached the provider gives it
    // index 0 and the load started below index 1.
    ASSERT_TRUE(RunUntil([&] { return held->Pending() == 1; }));
    auto second = fragment->LoadAsync();
    ASSERT_TRUE(RunUntil([&] { return held->Pending() == 2; }));

    // The newer load is answered first and fills the grid before the older one gets its titles.
    held->Answer(1, Titles({"New A", "New B"}));
    ASSERT_TRUE(Finish(second));
    // This answer comes from a load that has been overtaken. If it were applied, Old would replace
    // or join the two new cards.
    held->Answer(0, Titles({"Old"}));
    harness->RunUntilIdle();
    // Nothing visible marks the moment when a late answer has been dropped. Twenty rounds of 2 ms,
    // at least 40 ms in all, give it time to appear if it was wrongly applied.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        harness->RunUntilIdle();
    }
    EXPECT_EQ(CardNames(fragment), (std::vector<std::string>{"New A", "New B"}));
}

}  // namespace
}  // namespace Tavro::App
