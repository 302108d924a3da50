/*
 * Launches a title from a plain screen and checks whether the player or the stream search opens.
 * Start brings up the application, stores the direct-play switch and opens the screen, after which
 * Launch calls PlayOrSearch and counts its callback. The search runs against an in-memory source
 * that can fail or be held back. RunUntil turns the harness loop until something has happened, and
 * the started intents and toasts then show the outcome.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/player/PlayerActivity.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/tests/host/HostFixture.h"
#include "app/uikit/PlayLauncher.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/settingobjects/DirectPlaySetting.h"
#include "core/settings/IAppSettings.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/app/Intent.h"
#include "resources/UiTexts.h"

namespace Tavro::App {
namespace {

using Resources::UiTexts;

// A plain screen to launch from.
class LaunchingScreen : public Platform::Activity {};

class PlayLauncherTest : public TestSupport::HostFixture {
protected:
    std::shared_ptr<MainApplication> app;
    std::shared_ptr<Platform::Activity> screen;
    int callbacks = 0;

    // Files and failures are put into the source before this call, and Launch needs the screen
    // that it leaves behind.
    void Start(bool directPlay) {
        app = StartApplication();
        // Waits for the write to finish, so the launch already sees the chosen value.
        Core::DirectPlaySetting(Services()->GetRequiredService<Core::IAppSettings>()).SetAsync(directPlay).Wait();
        Platform::ActivityRegistry::Instance().RegisterActivity<LaunchingScreen>("LaunchingScreen");
        screen = harness->StartActivity(Platform::Intent(app.get(), "LaunchingScreen"));
        ASSERT_TRUE(screen);
    }

    // Name and year match the file "Dune.2021.1080p.mkv" used in these tests, and the id reappears
    // in the extras of the started intents.
    static Core::CatalogTitle Film(const std::string& name) {
        Core::CatalogTitleVariant variant;
        variant.Id = "tt-1";
        variant.Name = name;
        variant.Year = 2021;
        return Core::CatalogTitle({variant});
    }

    // The title is a local that ends with this call, so the pointer handed over is valid only
    // while PlayOrSearch itself runs, not during the later search.
    void Launch(const std::string& name = "Dune") {
        const auto title = Film(name);
        PlayLauncher::PlayOrSearch(screen.get(), &title, PlayerStartKind::SecondaryScreen, [this] { ++callbacks; });
    }

    // The deadline is 20 seconds of real time, not harness time, and the short sleep leaves room
    // for work on other threads. A false result means the condition did not come true in time.
    bool RunUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness->RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more turn handles work posted right after the condition came true, such as the
        // callback.
        harness->RunUntilIdle();
        return true;
    }

    // Copies the matching requests in the order they were started, so a test can check both their
    // number and their extras. No match gives an empty list.
    std::vector<Platform::Intent> Started(const std::string& component) {
        std::vector<Platform::Intent> found;
        for (const auto& started : harness->StartedIntents()) {
            if (started.Request.GetComponent() == component) found.push_back(started.Request);
        }
        return found;
    }
    bool Navigated() {
        return !Started(PlayerActivity::ClassName).empty() || !Started(StreamSearchActivity::ClassName).empty();
    }
    // No toast at all is a missing value, which lets the table below expect silence.
    std::optional<std::string> LastToast() {
        if (harness->Toasts().empty()) return std::nullopt;
        return harness->Toasts().back().Text;
    }
};

// Each row is a full run from start to navigation. A usable file opens the player, and the other
// three rows end in the search screen: silently with the switch off, with a toast after a failure
// or without a match. The name "Dune Messiah" finds no match although both words occur in the
// second file's name.
TEST_F(PlayLauncherTest, TheOutcomesOfADirectPlay) {
    struct Case {
        const char* name;
        bool directPlay;
        std::optional<std::string> password;  // of the one file; none: an open file
        bool failing;
        std::string titleName;
        bool plays;
        std::optional<std::string> toast;
    } cases[] = {
        {"switch off", false, std::nullopt, false, "Dune", false, std::nullopt},
        {"search throws", true, std::nullopt, true, "Dune", false, UiTexts::PlaySearchFailed()},
        {"nothing fits", true, std::nullopt, false, "Dune Messiah", false, UiTexts::PlayNoMatchingFile()},
        {"found", true, std::nullopt, false, "Dune", true, UiTexts::PlayDirectProgress()},
        {"found protected", true, std::string("secret"), false, "Dune", true, UiTexts::PlayDirectProgress()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source for each row keeps the files and the failure of the previous one out.
        source = std::make_shared<Core::Testing::InMemoryStreamSource>();
        source->AddFile({"k1", "Dune.2021.1080p.mkv", 1000, "http://127.0.0.1/k1", c.password});
        source->AddFile({"k2", "Dune.2021.Messiah.Sample.mkv", 10, "http://127.0.0.1/k2", std::nullopt});
        if (c.failing) {
            source->SetFailure(Core::Testing::InMemoryStreamSource::Operation::Search,
                               std::make_exception_ptr(Core::HttpRequestException("offline")));
        }
        callbacks = 0;
        Start(c.directPlay);
        Launch(c.titleName);
        ASSERT_TRUE(RunUntil([&] { return Navigated(); }));
        // Lets a shown toast end, so that one waiting behind it shows.
        harness->Advance(std::chrono::seconds(4));
        EXPECT_EQ(callbacks, 1);
        EXPECT_EQ(LastToast(), c.toast);
        const auto players = Started(PlayerActivity::ClassName);
        const auto searches = Started(StreamSearchActivity::ClassName);
        if (c.plays) {
            ASSERT_EQ(players.size(), 1u);
            EXPECT_TRUE(searches.empty());
            EXPECT_EQ(players[0].GetStringExtra(PlayerExtras::StreamKey), std::optional<std::string>("k1"));
            EXPECT_EQ(players[0].GetStringExtra(PlayerExtras::TitleId), std::optional<std::string>("tt-1"));
            // The intent says whether a password is needed, so the open and the protected file
            // differ in this flag.
            EXPECT_EQ(players[0].GetBooleanExtra(PlayerExtras::PasswordProtected, false), c.password.has_value());
            // The start kind travels as a number, 2 for SecondaryScreen. The default of 0 makes a
            // missing extra fail.
            EXPECT_EQ(players[0].GetIntExtra(PlayerExtras::StartKind, 0), 2);
        } else {
            EXPECT_TRUE(players.empty());
            ASSERT_EQ(searches.size(), 1u);
            EXPECT_TRUE(searches[0].GetStringExtra(StreamSearchActivity::ExtraQuery).has_value());
            EXPECT_EQ(searches[0].GetStringExtra(StreamSearchActivity::ExtraTitleText), std::optional<std::string>("tt-1"));
        }
        // Screens are finished and the loop is drained while the old harness still exists.
        harness->GetPlatform().Activities().FinishAll();
        harness->RunUntilIdle();
        // The screen goes with its harness.
        screen.reset();
        Restart();
        // Start registers just LaunchingScreen, so the application's own screens are registered
        // again for the next row.
        MainApplication::RegisterActivities();
    }
}

TEST_F(PlayLauncherTest, AScreenThatWentDuringTheSearchEndsItWithoutNavigating) {
    source->AddFile({"k1", "Dune.2021.1080p.mkv", 1000, "http://127.0.0.1/k1", std::nullopt});
    Start(true);
    // Set before the launch, so the search is sure to be still pending when the screen finishes.
    source->HoldSearches();
    Launch();
    // Waits until the source has received the search. Finishing the screen earlier would test a
    // launch that had not got that far.
    ASSERT_TRUE(RunUntil([&] { return !source->Searches().empty(); }));
    screen->Finish();
    harness->RunUntilIdle();
    source->ReleaseSearches();
    // There is no event to wait for when nothing should happen, so the loop gets 20 turns over at
    // least 40 ms to let a wrong navigation show itself.
    for (int i = 0; i < 20; ++i) {
        harness->RunUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(Navigated());
    EXPECT_EQ(callbacks, 0);
}

// Each call lacks exactly one argument, and the error is thrown by the call itself, before any
// search.
TEST_F(PlayLauncherTest, MissingArgumentsAreArgumentErrors) {
    Start(true);
    const auto title = Film("Dune");
    EXPECT_THROW(PlayLauncher::PlayOrSearch(nullptr, &title, PlayerStartKind::SecondaryScreen), Core::ArgumentNullException);
    EXPECT_THROW(PlayLauncher::PlayOrSearch(screen.get(), nullptr, PlayerStartKind::SecondaryScreen),
                 Core::ArgumentNullException);
}

}  // namespace
}  // namespace Tavro::App
