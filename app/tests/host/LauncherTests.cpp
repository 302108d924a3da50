/*
 * Checks where the launcher sends an intent: to the catalogue, to a search or player screen on top
 * of it, or to a set-up, profile or start gate screen. Most tests sign in with StartSignedIn, pass
 * an intent to Launch and compare the list of screens that the launcher started, in order. Launch
 * also remembers how many launchers were on the task stack, and LauncherFinished compares against
 * that number, so it speaks only of the latest Launch. The tests that loop over cases keep one
 * application for all of them, except the one about a missing session, which restarts after each
 * case.
 */
#include <gtest/gtest.h>

#include "app/browse/MainBrowseActivity.h"
#include "app/catalogue/RowsPageActivity.h"
#include "app/host/LauncherGates.h"
#include "app/player/PlayerActivity.h"
#include "app/settings/MetadataSetupActivity.h"
#include "app/settings/SetupActivity.h"
#include "app/settings/SetupMarkers.h"
#include "app/settings/StartGateActivity.h"
#include "backend/contracts/BackendRecord.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "core/profiles/StartupCoordinator.h"
#include "core/search/CatalogKeys.h"
#include "core/settings/IUserPreferences.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Intent.h"
#include "platform/app/Uri.h"
#include "HostFixture.h"

namespace Tavro::App {
namespace {

using Platform::Intent;

// Flags expected on the catalogue's intent when a second screen is opened right after it.
constexpr std::int32_t ClearTask = 0x10008000;
// Flags expected on the catalogue's intent when it is the only screen opened.
constexpr std::int32_t BringToTop = 0x24000000;

class LauncherTest : public TestSupport::HostFixture {
protected:
    // The order matters: the account must exist before the sign-in can yield a token, and the
    // token must be stored before the application starts. The first-run settings come from the
    // application's services, so they can only be written after the start. A startup task that
    // answers true shows that the stored token gave a session.
    void StartSignedIn() {
        source->AddAccount("viewer", "secret");
        StoreSecret(AppService::SourceCredentialsKey, *source->SignInAsync({"viewer", "secret"}).Result().SessionToken);
        StartApplication();
        PastTheFirstRun();
        ASSERT_TRUE(MainApplication::StartupTask().Result());
    }

    // A viewer who has acknowledged the notice and answered the metadata set-up.
    void PastTheFirstRun() {
        // Without these two values a launch could stop at a first-run screen instead of reaching
        // the route under test. Both writes are waited for, so the next launch sees them.
        auto settings = Services()->GetRequiredService<Core::IAppSettings>();
        settings->SetAsync(std::string(Core::PreferenceKeys::BackendRecordAcknowledgedKey),
                           BackendServices::Contracts::BackendRecord::DefaultKey())
            .Wait();
        settings->SetAsync(std::string(Core::PreferenceKeys::MetadataSetupDoneKey), std::string(StoredDoneMarker)).Wait();
    }

    // Starts the launcher with the intent and returns what it started, in order.
    std::vector<Intent> Launch(Intent intent) {
        // Only the component is replaced; action, data and extras stay as the test set them, since
        // they are what the launcher routes on.
        intent.SetComponent(LauncherActivity::ClassName);
        const auto before = harness->StartedIntents().size();
        m_launchersBefore = LaunchersOnStack();
        harness->StartActivity(intent);
        harness->RunUntilIdle();
        std::vector<Intent> started;
        const auto& all = harness->StartedIntents();
        // The entry at index before is the start of the launcher itself, so the launcher's own
        // starts begin one later. With 4 entries before and 7 after, entry 4 is the launcher and
        // entries 5 and 6 are returned.
        for (std::size_t i = before + 1; i < all.size(); ++i) started.push_back(all[i].Request);
        return started;
    }

    // Whether the launcher of the last Launch closed itself.
    bool LauncherFinished() const { return LaunchersOnStack() == m_launchersBefore; }

    // Counts rather than looks for a launcher, because an earlier one may still be open. If one
    // was left behind, the count goes from 1 to 2 during the next launch and must be back at 1 for
    // LauncherFinished to hold.
    std::size_t LaunchersOnStack() const {
        const auto stack = harness->TaskStack();
        return static_cast<std::size_t>(std::count(stack.begin(), stack.end(), LauncherActivity::ClassName));
    }

    std::size_t m_launchersBefore = 0;

    // The action is the one of a plain start, so a test using this shows that the address alone
    // decides the route.
    static Intent Link(const std::string& address) {
        Intent intent(Intent::ActionMain);
        intent.SetData(Platform::Uri::Parse(address));
        return intent;
    }

    // An intent without a component gives an empty text, so the comparison fails with a readable
    // message instead of an exception.
    static std::string ComponentOf(const Intent& intent) { return intent.GetComponent().value_or(""); }
};

// Each case must start exactly two screens, the catalogue first, so that it lies beneath the
// screen that was asked for.
TEST_F(LauncherTest, LinksAndRequestsOpenTheirScreensOverTheCatalogue) {
    // A key in the catalogue's own format stands for a title and leads to the stream search; other
    // keys, such as file-7, are taken as files and lead to the player.
    const std::string searchKey = Core::CatalogKeys::Make("tt-123");
    struct Case {
        const char* name;
        Intent intent;
        std::string second;  // the screen opened after the catalogue
        std::vector<std::pair<std::string, std::string>> extras;
    };
    Intent search(HostNames::ActionSearch);
    search.PutExtra(HostNames::ExtraSearchQuery, "dune");
    Intent programme(Intent::ActionView);
    programme.PutExtra(HostNames::LaunchKeyExtra, "file-7");
    programme.PutExtra(HostNames::LaunchNameExtra, "Dune.2021.mkv");
    programme.PutExtra(HostNames::LaunchDetailExtra, "tt-1");
    programme.PutExtra(HostNames::LaunchSecondDetailExtra, "https://example.com/a.mkv");
    Intent titleProgramme(Intent::ActionView);
    titleProgramme.PutExtra(HostNames::LaunchKeyExtra, searchKey);
    titleProgramme.PutExtra(HostNames::LaunchNameExtra, "Dune");
    titleProgramme.PutExtra(HostNames::LaunchDetailExtra, "Dune (2021)");
    // The values also show the decoding: both the plus signs in the search link and %20 in the
    // title's detail arrive as spaces. The detail has two meanings, the title id for a file and
    // the title text for a title. The title's key is encoded first, so that characters in it
    // cannot break up the query.
    const std::vector<Case> cases = {
        {"search link", Link("tvr://search?q=dune+part+two"), StreamSearchActivity::ClassName,
         {{StreamSearchActivity::ExtraQuery, "dune part two"}}},
        {"search link without query", Link("tvr://search"), StreamSearchActivity::ClassName, {}},
        {"library link to a title", Link("tvr://item?key=" + Platform::Uri::Encode(searchKey) + "&name=Dune&detail=Dune%20(2021)"),
         StreamSearchActivity::ClassName,
         {{StreamSearchActivity::ExtraQuery, "Dune"}, {StreamSearchActivity::ExtraTitleText, "Dune (2021)"}}},
        {"library link to a file", Link("tvr://item?key=file-1&name=Dune.mkv&detail=tt-9"), PlayerActivity::ClassName,
         {{PlayerExtras::StreamKey, "file-1"}, {PlayerExtras::StreamName, "Dune.mkv"}, {PlayerExtras::TitleId, "tt-9"}}},
        {"search request", search, StreamSearchActivity::ClassName, {{StreamSearchActivity::ExtraQuery, "dune"}}},
        {"programme of a file", programme, PlayerActivity::ClassName,
         {{PlayerExtras::StreamKey, "file-7"}, {PlayerExtras::TitleId, "tt-1"}, {PlayerExtras::Link, "https://example.com/a.mkv"}}},
        {"programme of a title", titleProgramme, StreamSearchActivity::ClassName,
         {{StreamSearchActivity::ExtraQuery, "Dune"}, {StreamSearchActivity::ExtraTitleText, "Dune (2021)"}}},
    };
    StartSignedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = Launch(c.intent);
        ASSERT_EQ(started.size(), 2u);
        EXPECT_EQ(ComponentOf(started[0]), MainBrowseActivity::ClassName);
        EXPECT_EQ(started[0].GetFlags(), ClearTask);
        EXPECT_EQ(ComponentOf(started[1]), c.second);
        for (const auto& [key, value] : c.extras) EXPECT_EQ(started[1].GetStringExtra(key), value) << key;
        // A search link without a query must leave the extras out altogether, not pass an empty
        // query.
        if (c.extras.empty()) {
            EXPECT_FALSE(started[1].GetExtras());
        }
        EXPECT_FALSE(started[1].HasExtra(PlayerExtras::StartKind));
        EXPECT_TRUE(LauncherFinished());
    }
}

// Launch values that cannot be used must not lose the start: the catalogue opens alone, with the
// flags of a plain start, and the launcher closes.
TEST_F(LauncherTest, IncompleteOrOversizedLaunchValuesFallBackToTheCatalogue) {
    Intent emptyName(Intent::ActionView);
    emptyName.PutExtra(HostNames::LaunchKeyExtra, "file-7");
    emptyName.PutExtra(HostNames::LaunchNameExtra, "");
    Intent oversized(Intent::ActionView);
    oversized.PutExtra(HostNames::LaunchKeyExtra, "file-7");
    // One byte above the limit, the smallest size that has to be refused.
    oversized.PutExtra(HostNames::LaunchNameExtra, std::string(HostNames::MaxLaunchValueBytes + 1, 'x'));
    struct Case {
        const char* name;
        Intent intent;
    };
    // Scheme and host are compared exactly: an https address with the host item is not a library
    // link, and SEARCH is not search.
    const std::vector<Case> cases = {
        {"plain start", Intent(Intent::ActionMain)},
        {"library link without a name", Link("tvr://item?key=file-1")},
        {"library link with an oversized key", Link("tvr://item?name=x&key=" + std::string(3000, 'k'))},
        {"foreign scheme", Link("https://item?key=file-1&name=x")},
        {"host in other case", Link("tvr://SEARCH?q=x")},
        {"programme without a name", emptyName},
        {"programme with an oversized name", oversized},
    };
    StartSignedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = Launch(c.intent);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(ComponentOf(started[0]), MainBrowseActivity::ClassName);
        EXPECT_EQ(started[0].GetFlags(), BringToTop);
        EXPECT_TRUE(LauncherFinished());
    }
    // The records of all cases are kept in one sink, so these checks after the loop show that each
    // message was written at least once.
    EXPECT_TRUE(LogsContain("without a key or a name"));
    EXPECT_TRUE(LogsContain("too long"));
}

// The title wins over the query: with "Dune" and "dune query" the search gets "Dune", and the
// query is used only when the title is missing. With neither, the search screen still opens and
// its query extra is absent, which the empty optional stands for.
TEST_F(LauncherTest, VoiceRequestsGoThroughTheTitleLinkWithItsFallback) {
    struct Case {
        const char* name;
        std::optional<std::string> title;
        std::optional<std::string> query;
        std::optional<std::string> expected;
    };
    StartSignedIn();
    for (const auto& c : std::vector<Case>{{"title", "Dune", "dune query", "Dune"},
                                           {"query only", std::nullopt, "dune query", "dune query"},
                                           {"neither", std::nullopt, std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        Intent voice(HostNames::ActionPlayFromSearch);
        if (c.title) voice.PutExtra(HostNames::ExtraMediaTitle, *c.title);
        if (c.query) voice.PutExtra(HostNames::ExtraSearchQuery, *c.query);
        const auto started = Launch(voice);
        ASSERT_EQ(started.size(), 2u);
        EXPECT_EQ(ComponentOf(started[0]), MainBrowseActivity::ClassName);
        EXPECT_EQ(started[0].GetFlags(), ClearTask);
        EXPECT_EQ(ComponentOf(started[1]), StreamSearchActivity::ClassName);
        EXPECT_EQ(started[1].GetStringExtra(StreamSearchActivity::ExtraQuery), c.expected);
        EXPECT_TRUE(LauncherFinished());
    }
}

// The gates are asked in the order start gate, update, metadata set-up, and the first one to
// answer true ends the routing. The first two cases start nothing and leave the launcher open,
// whereas the metadata gate starts its screen and the launcher closes. A gate that fails leads to
// the start gate screen, not to the catalogue.
TEST_F(LauncherTest, GatesStopTheRoutingInOrder) {
    enum class Answer { False, True, Throws };
    struct Case {
        const char* name;
        Answer refresh, update, metadata;
        std::vector<std::string> started;
        bool finished;
    };
    const std::vector<Case> cases = {
        {"start gate takes over", Answer::True, Answer::True, Answer::True, {}, false},
        {"update offered", Answer::False, Answer::True, Answer::True, {}, false},
        {"metadata set-up", Answer::False, Answer::False, Answer::True, {MetadataSetupActivity::ClassName}, true},
        {"all pass", Answer::False, Answer::False, Answer::False, {MainBrowseActivity::ClassName}, true},
        {"start gate check fails", Answer::Throws, Answer::False, Answer::False, {StartGateActivity::ClassName}, true},
        {"update check fails", Answer::False, Answer::Throws, Answer::False, {StartGateActivity::ClassName}, true},
    };
    StartSignedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto gates = LauncherGates::Defaults();
        // A failure is returned as a failed task, not thrown from the call, so it reaches the
        // launcher when it takes the task's result.
        auto answer = [](Answer a) -> Core::Task<bool> {
            if (a == Answer::Throws) {
                return Core::Task<>::FromException<bool>(std::make_exception_ptr(Core::InvalidOperationException("gate")));
            }
            return Core::Task<>::FromResult(a == Answer::True);
        };
        // The capture copies the case and the helper, so the gates stay valid after this round of
        // the loop has ended.
        gates.RefreshStartGate = [=](auto) { return answer(c.refresh); };
        gates.CheckAndOfferUpdate = [=](auto) { return answer(c.update); };
        gates.IsMetadataSetupNeeded = [=](auto, auto) { return answer(c.metadata); };
        LauncherGates::SetCurrent(gates);
        const auto started = Launch(Intent(Intent::ActionMain));
        std::vector<std::string> names;
        for (const auto& intent : started) names.push_back(ComponentOf(intent));
        EXPECT_EQ(names, c.started);
        EXPECT_EQ(LauncherFinished(), c.finished);
    }
    EXPECT_TRUE(LogsContain("Routing failed"));
}

// Both cases end at the start gate and differ in the stored token. A token that the source refuses
// is removed, while one that could not be checked because the source was unreachable is kept for a
// later start.
TEST_F(LauncherTest, WithoutASessionTheStartGateOpensAndARefusedTokenGoes) {
    struct Case {
        const char* name;
        bool sourceFails;
        bool tokenKept;
    };
    for (const auto& c : std::vector<Case>{{"refused token", false, false}, {"source unreachable", true, true}}) {
        SCOPED_TRACE(c.name);
        // A fresh source has no accounts or sessions, so it does not know the old token. It must
        // be in place before StartApplication, whose hook registers it.
        source = std::make_shared<Core::Testing::InMemoryStreamSource>();
        if (c.sourceFails) {
            source->SetFailure(Core::Testing::InMemoryStreamSource::Operation::OpenSession,
                               std::make_exception_ptr(Core::HttpRequestException("offline")));
        }
        StoreSecret(AppService::SourceCredentialsKey, "old-token");
        StartApplication();
        PastTheFirstRun();
        const auto started = Launch(Intent(Intent::ActionMain));
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(ComponentOf(started[0]), StartGateActivity::ClassName);
        EXPECT_TRUE(LauncherFinished());
        auto stored = Services()->GetRequiredService<Core::ISettingsStore>()->GetValueAsync(AppService::SourceCredentialsKey);
        EXPECT_EQ(stored.Result().has_value(), c.tokenKept);
        EXPECT_EQ(LauncherActivity::LastRoute(), "start gate");
        // Clears the stored token and the first-run settings, so the next case begins with an
        // empty device.
        Restart();
    }
}

// One profile without a PIN goes straight to the catalogue; a PIN or a second profile brings up
// the chooser. The steps build on each other within one application.
TEST_F(LauncherTest, ProfilesOpenTheChooserWhenThereIsAChoiceOrALock) {
    StartSignedIn();
    auto preferences = Services()->GetRequiredService<Core::IUserPreferences>();
    preferences->LoadAsync().Wait();
    EXPECT_EQ(ComponentOf(Launch(Intent(Intent::ActionMain)).at(0)), MainBrowseActivity::ClassName);

    // The one profile gets a PIN: the chooser asks for it.
    const auto profiles = preferences->GetProfilesAsync().Result();
    ASSERT_EQ(profiles.size(), 1u);
    auto pins = Services()->GetRequiredService<Core::StartupCoordinator>();
    pins->SetPinAsync(profiles[0].Id, "1234").Wait();
    EXPECT_EQ(ComponentOf(Launch(Intent(Intent::ActionMain)).at(0)), SetupScreens::SetupActivity);
    // The PIN has to go first, so that the chooser in the next step can only be due to the second
    // profile.
    pins->RemovePinAsync(profiles[0].Id).Wait();

    // Two profiles: a choice, unless the device skips it.
    preferences->CreateProfileAsync("Second", "#E53935", std::nullopt).Wait();
    EXPECT_EQ(ComponentOf(Launch(Intent(Intent::ActionMain)).at(0)), SetupScreens::SetupActivity);
    // With the property set, the same two profiles no longer stop the launch.
    Platform::SystemProperties::SetForTesting(HostNames::SkipProfileChoiceProperty, "true");
    EXPECT_EQ(ComponentOf(Launch(Intent(Intent::ActionMain)).at(0)), MainBrowseActivity::ClassName);
}

// Looks at the chooser as a real screen: it must be on top after the launch, with no launcher left
// beneath it.
TEST_F(LauncherTest, TheLauncherStartsTheRealChooserPlainlyAndFinishes) {
    StartSignedIn();
    // Two profiles: the launcher opens the profile chooser with a plain intent.
    Services()->GetRequiredService<Core::IUserPreferences>()->CreateProfileAsync("Second", "#E53935", std::nullopt).Wait();
    const auto started = Launch(Intent(Intent::ActionMain));
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(ComponentOf(started.at(0)), SetupActivity::ClassName);
    // Unlike the catalogue, the chooser is started without any flags.
    EXPECT_EQ(started.at(0).GetFlags(), 0);
    EXPECT_TRUE(harness->TopActivity<SetupActivity>());
    EXPECT_TRUE(LauncherFinished());
}

}  // namespace
}  // namespace Tavro::App
