/*
 * Checks where a request for a trailer ends, in the player, on a video's web page or on a web
 * search, and how the two title entries enter a menu and act when chosen. The largest test runs a
 * table of cases, and each case rebuilds the host and its fakes, arranges them, starts the
 * application, waits for the playback task and compares started players, opened addresses and
 * toasts. Fakes are arranged before Start throughout. The remaining tests cover the search intent,
 * argument checks and the details entry's two outcomes.
 */
#include <gtest/gtest.h>

#include "app/catalogue/TitleLinks.h"
#include "app/catalogue/TitleMenus.h"
#include "app/host/WebLinkOpener.h"
#include "app/player/PlayerActivity.h"
#include "app/player/PlayerExtras.h"
#include "app/tests/catalogue/CatalogueFixture.h"
#include "core/Errors.h"
#include "platform/content/Resources.h"
#include "resources/UiTexts.h"
#include "trailers/youtube/YouTubeTrailerProvider.h"

namespace Tavro::App {
namespace {

using Resources::UiTexts;
using Core::Testing::FakeTrailerProvider;

// The name mixes characters that need different escapes: a space becomes %20, the ampersand %26,
// and č its two UTF-8 bytes, %C4%8D. An unescaped ampersand would end the query value after "Tom
// ".
constexpr const char* Name = "Tom & Jerry č";
constexpr const char* SearchAddress = "https://www.youtube.com/results?search_query=Tom%20%26%20Jerry%20%C4%8D%20trailer";

class TitleLinksTest : public TestSupport::CatalogueFixture {};

TEST_F(TitleLinksTest, TheSearchAddressEscapesTheNameAndItsSuffix) {
    EXPECT_EQ(TitleLinks::TrailerSearchAddress(Name), SearchAddress);
}

// Every way to a trailer: the player's start or the browser's address, and the toasts after the
// looking-for one.
TEST_F(TitleLinksTest, EachDeadEndFallsBackToTheWebSearch) {
    using Setup = std::function<void(TitleLinksTest&)>;
    // The cast is unchecked, so it holds only while the fixture still has the fake; cases that
    // install the YouTube provider must not call it. It reads the field when called, and so
    // reaches the provider made for the current case.
    const auto fake = [](TitleLinksTest& t) { return std::static_pointer_cast<FakeTrailerProvider>(t.trailerProvider); };
    const Core::TrailerVideo video{"YouTube", "Xy1_Ab-9zQw", std::string("Official"), std::nullopt};
    struct Case {
        const char* name;
        Setup setup;
        std::optional<std::string> player;   // the address the player starts with
        std::optional<std::string> playerTitle;
        std::optional<std::string> browser;  // the address the browser opens
        // An attempt counts even when it fails: cases with false here still expect an address in
        // the field above, and differ only in the toast.
        bool browserWorks = true;
        std::vector<std::string> toasts;     // after the looking-for toast
    };
    const std::string opening(UiTexts::TitleLinksOpeningBrowser());
    const std::string noBrowser(UiTexts::TitleLinksNoBrowser());
    // An empty optional is itself an expectation: that route must not have been used at all.
    const Case cases[] = {
        {"no lookup", [](TitleLinksTest& t) { t.withLookup = false; }, std::nullopt, std::nullopt, SearchAddress, true, {opening}},
        {"lookup failure",
         [](TitleLinksTest& t) {
             // The failed lookup must not surface in the task, which still has to complete
             // successfully after opening the search.
             t.metadata->SetFailure("GetTitleLinksAsync", std::make_exception_ptr(Core::HttpRequestException("down")));
         },
         std::nullopt, std::nullopt, SearchAddress, true, {opening}},
        {"no video", [](TitleLinksTest&) {}, std::nullopt, std::nullopt, SearchAddress, true, {opening}},
        {"site in another case",
         [&](TitleLinksTest& t) {
             // The site is spelled in lower case and must still reach the provider. The player's
             // title joins the title's name and the video's name with an en dash.
             t.metadata->SetTrailers("ct:1", {Core::TrailerVideo{"youtube", "Xy1_Ab-9zQw", std::string("Official"), std::nullopt}});
             fake(t)->SetLink("Xy1_Ab-9zQw", {"http://127.0.0.1/trailer.mp4"});
         },
         "http://127.0.0.1/trailer.mp4", std::string("Tom & Jerry č – Official"), std::nullopt, true, {}},
        {"no display name",
         [&](TitleLinksTest& t) {
             // Without a video name, the second half of the player's title becomes the word
             // "trailer".
             t.metadata->SetTrailers("ct:1", {Core::TrailerVideo{"YouTube", "Xy1_Ab-9zQw", std::nullopt, std::nullopt}});
             fake(t)->SetLink("Xy1_Ab-9zQw", {"http://127.0.0.1/trailer.mp4"});
         },
         "http://127.0.0.1/trailer.mp4", std::string("Tom & Jerry č – trailer"), std::nullopt, true, {}},
        {"no provider for the site",
         [&](TitleLinksTest& t) {
             t.metadata->SetTrailers("ct:1", {Core::TrailerVideo{"Vimeo", "v1", std::nullopt, std::nullopt}});
         },
         std::nullopt, std::nullopt, SearchAddress, true, {opening}},
        {"nothing resolved", [&](TitleLinksTest& t) { t.metadata->SetTrailers("ct:1", {video}); }, std::nullopt,
         std::nullopt, SearchAddress, true, {opening}},
        {"resolve failure",
         [&](TitleLinksTest& t) {
             // Here the provider throws, while in the case before it merely has no link for the
             // video; both must end in the search.
             t.metadata->SetTrailers("ct:1", {video});
             fake(t)->SetFailure(std::make_exception_ptr(Core::HttpRequestException("refused")));
         },
         std::nullopt, std::nullopt, SearchAddress, true, {opening}},
        {"web link",
         [&](TitleLinksTest& t) {
             t.metadata->SetTrailers("ct:1", {video});
             // With PlayerOpensWatchPages off, the real provider's answer is a watch page, which
             // goes to the browser instead of the player.
             t.trailerProvider = std::make_shared<Trailers::YouTube::YouTubeTrailerProvider>(
                 std::make_shared<WebLinkOpener>(), Trailers::YouTube::YouTubeTrailerOptions{.PlayerOpensWatchPages = false});
         },
         std::nullopt, std::nullopt, "https://www.youtube.com/watch?v=Xy1_Ab-9zQw", true, {opening}},
        {"web link without a browser",
         [&](TitleLinksTest& t) {
             // A failed open of the watch page is final: exactly one external open is expected, so
             // no search may follow it.
             t.metadata->SetTrailers("ct:1", {video});
             t.trailerProvider = std::make_shared<Trailers::YouTube::YouTubeTrailerProvider>(
                 std::make_shared<WebLinkOpener>(), Trailers::YouTube::YouTubeTrailerOptions{.PlayerOpensWatchPages = false});
         },
         std::nullopt, std::nullopt, "https://www.youtube.com/watch?v=Xy1_Ab-9zQw", false, {noBrowser}},
        {"no browser for the search", [](TitleLinksTest&) {}, std::nullopt, std::nullopt, SearchAddress, false, {noBrowser}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen and application of the previous case are released before the host restarts.
        // The checks below count exact starts and opens, so nothing may carry over.
        screen.reset();
        app.reset();
        Restart();
        // New fakes drop the trailers and failures set by earlier cases, and withLookup returns to
        // true after the case that cleared it.
        metadata = std::make_shared<Core::Testing::FakeMetadataProvider>();
        trailerProvider = std::make_shared<FakeTrailerProvider>();
        withLookup = true;
        // Runs after the defaults, so that a case can override them, and before Start.
        c.setup(*this);
        Start();
        harness->SetExternalOpenSucceeds(c.browserWorks);
        auto task = TitleLinks::PlayTrailerAsync(screen.get(), "ct:1", Name);
        ASSERT_TRUE(Finish(task));
        // Dead ends are normal outcomes, so even the failure cases must leave the task without an
        // error.
        EXPECT_TRUE(task.IsCompletedSuccessfully());
        const auto played = Started(PlayerActivity::ClassName);
        if (c.player) {
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0].GetStringExtra(PlayerExtras::EntryLink), c.player);
            EXPECT_EQ(played[0].GetStringExtra(PlayerExtras::StreamName), c.playerTitle);
        } else {
            EXPECT_TRUE(played.empty());
        }
        if (c.browser) {
            ASSERT_EQ(harness->ExternalOpens().size(), 1u);
            EXPECT_EQ(harness->ExternalOpens()[0], *c.browser);
        } else {
            EXPECT_TRUE(harness->ExternalOpens().empty());
        }
        // The whole list is compared, so an extra, missing or reordered toast fails. The
        // looking-for toast comes first even when there is no lookup.
        std::vector<std::string> expected{std::string(UiTexts::TitleLinksLookingForTrailer())};
        expected.insert(expected.end(), c.toasts.begin(), c.toasts.end());
        EXPECT_EQ(ToastTexts(), expected);
    }
}

TEST_F(TitleLinksTest, TheSearchIsAnImplicitViewInANewTask) {
    Start();
    TitleLinks::OpenTrailerSearch(screen.get(), Name);
    const auto& started = harness->StartedIntents().back().Request;
    // With no component named, the system picks the application that handles the address.
    EXPECT_FALSE(started.GetComponent());
    EXPECT_EQ(started.GetAction(), std::optional<std::string>(Platform::Intent::ActionView));
    ASSERT_TRUE(started.GetData());
    EXPECT_EQ(started.GetData()->ToString(), SearchAddress);
    // Only this bit is tested, so other flags may be present.
    EXPECT_NE(started.GetFlags() & Platform::Intent::FlagActivityNewTask, 0);
}

TEST_F(TitleLinksTest, TheEntriesNeedATitleIdAndTheirArguments) {
    Start();
    TitleMenuList list;
    // An empty id adds nothing and raises no error, unlike a null argument or an empty name
    // further down.
    TitleLinks::ShowChoiceDialogWithTitle(&list, screen.get(), "", Name);
    TitleLinks::ShowChoiceDialog(&list, screen.get(), "", Name);
    EXPECT_TRUE(list.empty());
    TitleLinks::ShowChoiceDialogWithTitle(&list, screen.get(), "ct:1", Name);
    TitleLinks::ShowChoiceDialog(&list, screen.get(), "ct:1", Name);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first, (ChoiceItem{Platform::Resources::DrawableIcMediaPlay, std::string(UiTexts::TitleLinksTrailer())}));
    EXPECT_EQ(list[1].first,
              (ChoiceItem{Platform::Resources::DrawableIcMenuInfoDetails, std::string(UiTexts::TitleLinksDetails())}));

    // Turns the outcome into a comparable string: the parameter's name, or "none" if nothing was
    // thrown. Other exception types pass through and fail the test.
    const auto param = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const Core::ArgumentException& error) {
            return error.ParamName();
        }
        return std::string("none");
    };
    EXPECT_EQ(param([&] { TitleLinks::ShowChoiceDialog(nullptr, screen.get(), "ct:1", Name); }), "list");
    EXPECT_EQ(param([&] { TitleLinks::ShowChoiceDialogWithTitle(&list, nullptr, "ct:1", Name); }), "context");
    EXPECT_EQ(param([&] { TitleLinks::ShowChoiceDialogWithTitle(&list, screen.get(), "ct:1", ""); }), "displayName");
    // The task is created before this helper's try block is entered, so an error thrown directly
    // by the call would escape. The checks below therefore require argument errors to arrive
    // through the task.
    const auto faulted = [](const Core::Task<>& task) {
        try {
            task.Wait();
        } catch (const Core::ArgumentException& error) {
            return error.ParamName();
        }
        return std::string("none");
    };
    // Playback rejects an empty id, whereas the menu entries silently skip it.
    EXPECT_EQ(faulted(TitleLinks::PlayTrailerAsync(screen.get(), "", Name)), "titleId");
    EXPECT_EQ(faulted(TitleLinks::PlayTrailerAsync(screen.get(), "ct:1", "")), "displayName");
    EXPECT_EQ(faulted(TitleLinks::PlayTrailerAsync(nullptr, "ct:1", Name)), "context");
}

TEST_F(TitleLinksTest, TheDetailsEntryOpensTheItemMenuOrTheUnavailableMessage) {
    auto found = TestSupport::MakeTitle("ct:1", "Found");
    metadata->AddTitle(found);
    Start();
    TitleMenuList list;
    TitleLinks::ShowChoiceDialog(&list, screen.get(), "ct:1", "Found");
    // An unknown id still gets an entry; that the title is missing shows only when the entry is
    // chosen.
    TitleLinks::ShowChoiceDialog(&list, screen.get(), "ct:404", "Missing");
    list[0].second();
    ASSERT_TRUE(RunUntil([&] { return harness->ShownDialog() != nullptr; }));
    EXPECT_EQ(harness->ShownDialog()->Title(), std::optional<std::string>("Found"));
    // The first dialog must be gone, or the next wait would be met by it at once.
    harness->ShownDialog()->Dismiss();
    harness->RunUntilIdle();
    list[1].second();
    ASSERT_TRUE(RunUntil([&] { return harness->ShownDialog() != nullptr; }));
    // With no title found, the dialog is headed by the name given to the entry.
    EXPECT_EQ(harness->ShownDialog()->Title(), std::optional<std::string>("Missing"));
    EXPECT_EQ(harness->ShownDialog()->Message(), std::optional<std::string>(std::string(UiTexts::TitleMenuDetailsUnavailable())));
}

}  // namespace
}  // namespace Tavro::App
