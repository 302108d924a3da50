/*
 * Starts the host application under varying configurations, system properties and stored values,
 * then checks what the service container hands out and how start-up ends. Inputs that decide
 * registration or the start-up outcome are put in place before StartApplication, because the tests
 * read the results from Services() and from the static state of MainApplication and
 * AppServiceCache afterwards. The table-driven tests call Restart() at the end of each pass so
 * that the next row gets a start of its own. The later tests follow a session token from sign-in
 * through the secret store to the session cache and the start-up restore.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/backend/BackendClient.h"
#include "app/backend/BackendRecordsClient.h"
#include "app/backend/FeedbackService.h"
#include "app/host/ActivityTracker.h"
#include "core/updates/IUpdateChecker.h"
#include "app/host/AppService.h"
#include "app/host/Configuration.h"
#include "core/catalogue/IStreamSourceSession.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/settings/AppSettings.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/IProfileContext.h"
#include "core/settings/IUserPreferences.h"
#include "core/library/ILibraryStore.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/testing/FakeUpdateService.h"
#include "core/updates/IUpdateService.h"
#include "platform/os/Culture.h"
#include "sources/fake/DemoStreamSource.h"
#include "sources/webshare/IWebshareApi.h"
#include "sources/webshare/WebshareClient.h"
#include "sources/webshare/WebshareStreamSource.h"
#include "HostFixture.h"

namespace Tavro::App {
namespace {

using TestSupport::HostFixture;

class RegistrationTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // Set after the base SetUp so that nothing assigned there can undo it. These tests look at
        // the source the configuration picks, so the fixture's scripted one has to stay out of the
        // way.
        useScriptedSource = false;
    }
};

// The Source value is matched without regard to case: "DEMO" and "demo" both select demonstration
// mode. In that mode the system property decides whether a stream source is offered at all, while
// for "webshare" or a missing value the property has no effect, which is why those rows leave it
// on.
TEST_F(RegistrationTest, TheSourceSwitchChoosesTheStreamSource) {
    struct Case {
        const char* name;
        std::string configuration;
        bool demoProperty;
        // None means that resolving IStreamSource gives null, not that some neutral source stands
        // in.
        enum { None, Demo, Webshare } expected;
    };
    const std::vector<Case> cases = {
        {"DEMO, property on", R"({"Source": "DEMO", "BackendBaseAddress": "none"})", true, Case::Demo},
        {"demo, property off", R"({"Source": "demo", "BackendBaseAddress": "none"})", false, Case::None},
        {"other", R"({"Source": "webshare", "BackendBaseAddress": "none"})", true, Case::Webshare},
        {"absent", R"({"BackendBaseAddress": "none"})", true, Case::Webshare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetConfiguration(c.configuration);
        // The property and the configuration must both be in place before StartApplication, since
        // the source resolved below depends on the two together.
        Platform::SystemProperties::SetForTesting(HostNames::DemoSourceProperty, c.demoProperty ? "1" : "0");
        StartApplication();
        auto source = Services()->GetService<Core::IStreamSource>();
        switch (c.expected) {
            case Case::None: EXPECT_FALSE(source); break;
            case Case::Demo: EXPECT_TRUE(std::dynamic_pointer_cast<Sources::Fake::DemoStreamSource>(source)); break;
            case Case::Webshare: {
                EXPECT_TRUE(std::dynamic_pointer_cast<Sources::Webshare::WebshareStreamSource>(source));
                auto client = Services()->GetRequiredService<Sources::Webshare::WebshareClient>();
                // The concrete client and its interface must lead to one object. Two separate
                // clients would pass the cast above but fail this pointer comparison.
                EXPECT_EQ(std::static_pointer_cast<Sources::Webshare::IWebshareApi>(client),
                          Services()->GetRequiredService<Sources::Webshare::IWebshareApi>());
                break;
            }
        }
        // The demonstration source component stands in demonstration mode either way.
        EXPECT_EQ(Services()->GetService<Sources::Fake::DemoStreamSource>() != nullptr, c.expected != Case::Webshare);
        Restart();
    }
}

// An address counts as usable when it is https, or http on the loopback address. A relative path
// and plain http to another host are turned down, whereas a blank address is accepted like a
// usable one and still leaves the services configured.
TEST_F(RegistrationTest, SingletonsAreSharedAndTheDataServiceNeedsAUsableAddress) {
    struct Case {
        std::string address;
        bool registered;
    };
    for (const auto& c : std::vector<Case>{{"relative/path", false},
                                           {"  ", true},
                                           {"http://backend.example.com/", false},
                                           {"https://backend.example.com/", true},
                                           {"http://127.0.0.1:9/", true}}) {
        SCOPED_TRACE(c.address);
        // The address is spliced between two raw string pieces, so it must hold no quote or
        // backslash. The first row yields "BackendBaseAddress": "relative/path".
        SetConfiguration(R"({"Source": "demo", "Metadata": "demo", "BackendBaseAddress": ")" + c.address + R"("})");
        StartApplication();
        EXPECT_EQ(Services()->GetService<AppService>() != nullptr, c.registered);
        // The two clients resolve for every row and report the unusable address through
        // IsConfigured, while AppService and the update checker are missing altogether. Callers
        // therefore need a null check for the latter and a flag check for the former.
        EXPECT_EQ(Services()->GetRequiredService<BackendClient>()->IsConfigured(), c.registered);
        EXPECT_EQ(Services()->GetRequiredService<FeedbackService>()->IsConfigured(), c.registered);
        EXPECT_TRUE(Services()->GetService<BackendRecordsClient>());
        auto checker = Services()->GetService<Core::IUpdateChecker>();
        EXPECT_EQ(checker != nullptr, c.registered);
        // With an unusable address there is no checker, so the identity check applies only to the
        // rows that register one.
        if (checker) {
            EXPECT_EQ(std::dynamic_pointer_cast<Core::IUpdateService>(checker), Services()->GetService<Core::IUpdateService>())
                << "one checker serves both";
        }
        // Comparing two resolutions by pointer is what proves a shared instance; two equal but
        // separate stores would fail.
        EXPECT_EQ(Services()->GetRequiredService<Core::ILibraryStore>(), Services()->GetRequiredService<Core::ILibraryStore>());
        EXPECT_EQ(Services()->GetRequiredService<Core::IAppSettings>(), Services()->GetRequiredService<Core::IAppSettings>());
        EXPECT_TRUE(Services()->GetService<Configuration>());
        EXPECT_TRUE(Services()->GetService<Core::LoggerFactory>());
        Restart();
    }
}

// The engine is the exception to the shared services: each caller gets its own and has to dispose
// of it.
TEST_F(RegistrationTest, EveryResolutionOfTheEngineMakesANewOne) {
    // Must be set before StartApplication, as the engines are resolved from the container built
    // there.
    createLibVlc = true;
    StartApplication();
    auto first = Services()->GetRequiredService<Core::IPlaybackEngine>();
    auto second = Services()->GetRequiredService<Core::IPlaybackEngine>();
    EXPECT_NE(first, second);
    // Both engines are disposed of and waited for here, so neither is still closing when the
    // fixture is torn down.
    first->DisposeAsync().Wait();
    second->DisposeAsync().Wait();
}

TEST_F(RegistrationTest, ProfilesAndSettingsResolveTogetherWithoutACycle) {
    StartApplication();
    auto settings = Services()->GetRequiredService<Core::IAppSettings>();
    auto profiles = Services()->GetRequiredService<Core::IUserPreferences>();
    // The preferences and the profile context are two faces of one object, so a profile change
    // made through one is seen through the other.
    EXPECT_EQ(std::dynamic_pointer_cast<Core::IProfileContext>(profiles),
              Services()->GetRequiredService<Core::IProfileContext>());
    // A per-profile key asks for the current profile, which lives on these very settings.
    settings->SetAsync("ui.language", "cs").Wait();
    EXPECT_EQ(settings->GetAsync("ui.language").Result(), "cs");
}

class StartupTest : public HostFixture {};

// Each way a stored token can turn out maps to an outcome of its own. A source that answers but
// rejects the token gives Refused, while one that throws gives Unavailable, so a network fault is
// not mistaken for a bad token.
TEST_F(StartupTest, TheStoredTokenDecidesTheStartupOutcome) {
    enum class Stored { Nothing, Refused, Throws, Session };
    struct Case {
        const char* name;
        Stored stored;
        bool result;
        MainApplication::StartupOutcome outcome;
        const char* logText;
    };
    const std::vector<Case> cases = {
        {"no token", Stored::Nothing, false, MainApplication::StartupOutcome::NoToken, "No stored stream-source session"},
        {"refused", Stored::Refused, false, MainApplication::StartupOutcome::Refused, "refused the stored session"},
        {"throws", Stored::Throws, false, MainApplication::StartupOutcome::Unavailable, "could not be restored"},
        {"session", Stored::Session, true, MainApplication::StartupOutcome::Restored, "The application has started"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source for each row keeps accounts, issued tokens and the injected failure from
        // reaching the next one. The log is cleared for the same reason: LogsContain must find
        // only text from this pass.
        source = std::make_shared<Core::Testing::InMemoryStreamSource>();
        logs->Clear();
        auto updates = std::make_shared<Core::Testing::FakeUpdateService>();
        // The shared pointer is captured by value, so the fake outlives this pass's scope if the
        // container still holds it, and the test can read CheckCount from the same object.
        moreRegistrations = [updates](Core::ServiceCollection& services) {
            services.AddSingleton<Core::IUpdateService>(std::static_pointer_cast<Core::IUpdateService>(updates));
        };
        source->AddAccount("viewer", "secret");
        if (c.stored == Stored::Session) {
            // The token comes from a real sign-in at this same source, so the source recognises it
            // when start-up opens the session.
            StoreSecret(AppService::SourceCredentialsKey, *source->SignInAsync({"viewer", "secret"}).Result().SessionToken);
        } else if (c.stored != Stored::Nothing) {
            // Both Refused and Throws store this token, which the source never issued. They differ
            // only in the failure set below.
            StoreSecret(AppService::SourceCredentialsKey, "stale-token");
        }
        if (c.stored == Stored::Throws) {
            // Only OpenSession fails, the step start-up needs to turn a stored token into a
            // session.
            source->SetFailure(Core::Testing::InMemoryStreamSource::Operation::OpenSession,
                               std::make_exception_ptr(Core::HttpRequestException("network down")));
        }
        StartApplication();
        auto startup = MainApplication::StartupTask();
        // Stops the test here if start-up is still running, as reading Result() would then wait
        // for it.
        ASSERT_TRUE(startup.IsCompleted());
        EXPECT_EQ(startup.Result(), c.result);
        EXPECT_EQ(MainApplication::LastStartupOutcome(), c.outcome);
        EXPECT_EQ(AppServiceCache::Session() != nullptr, c.result);
        EXPECT_TRUE(LogsContain(c.logText));
        // The deferred update check runs only after a restored session.
        EXPECT_EQ(updates->CheckCount() > 0, c.result);
        Restart();
    }
}

// The order of precedence is device property, stored language, platform culture. A blank property
// counts as unset: with "  " and a stored "cs" the result is "cs".
TEST_F(StartupTest, DevicePropertyWinsOverTheStoredLanguage) {
    struct Case {
        std::optional<std::string> property;
        std::optional<std::string> stored;
        std::string expected;
    };
    // Read before the loop changes the culture, because the last row expects exactly this value.
    const std::string platformCulture = Platform::Culture::CurrentUi();
    for (const auto& c : std::vector<Case>{{"de-DE", "cs", "de-DE"},
                                           {"  ", "cs", "cs"},
                                           {std::nullopt, "cs-CZ", "cs-CZ"},
                                           {std::nullopt, std::nullopt, platformCulture}}) {
        SCOPED_TRACE(c.property.value_or("(unset)") + " / " + c.stored.value_or("(none)"));
        // Clears the culture the previous row applied; otherwise a row could pass on a leftover
        // value.
        Platform::Culture::ResetForTesting();
        Platform::SystemProperties::SetForTesting(HostNames::UiCultureProperty, c.property);
        {
            // The language is written through a separate store that is gone before the application
            // starts, so start-up has to find it by itself.
            Platform::Application context;
            Core::AppSettings settings(std::make_shared<PreferenceStore>(context),
                                       [](Core::CancellationToken) { return Core::Task<>::FromResult(std::string()); });
            // The deleter does nothing because settings lives on the stack; the shared pointer
            // only borrows it and must not outlast this block. Waiting for SetAsync keeps the
            // write inside that lifetime.
            Core::UiLanguageSetting(std::shared_ptr<Core::IAppSettings>(&settings, [](auto*) {}))
                .SetAsync(c.stored)
                .Wait();
        }
        StartApplication();
        EXPECT_EQ(Platform::Culture::CurrentUi(), c.expected);
        Restart();
    }
}

// No token is stored, so the first start-up task ends in false. Setting success or failure later
// installs a new task and leaves the old one's result alone.
TEST_F(StartupTest, SignedInAndOutReplaceTheStartupResult) {
    StartApplication();
    auto before = MainApplication::StartupTask();
    MainApplication::SetStartupSucceeded();
    EXPECT_TRUE(MainApplication::StartupTask().Result());
    EXPECT_FALSE(before.Result()) << "an awaiter of the earlier task keeps its outcome";
    MainApplication::SetStartupFailed();
    EXPECT_FALSE(MainApplication::StartupTask().Result());
}

TEST_F(StartupTest, SignInStoresOnlyTheTokenAndNoLogHoldsSecrets) {
    StartApplication();
    source->AddAccount("viewer@example.com", "pa55word-secret");
    auto settings = Services()->GetRequiredService<Core::ISettingsStore>();
    // Blank names and empty passwords are refused before the source is contacted, which the
    // sign-in count of zero confirms.
    EXPECT_THROW(AppService::SignInToSourceAsync(source, settings, "   ", "x").Result(), Core::ArgumentException);
    EXPECT_THROW(AppService::SignInToSourceAsync(source, settings, "viewer", "").Result(), Core::ArgumentException);
    EXPECT_EQ(source->SignInCount(), 0);

    const auto result = AppService::SignInToSourceAsync(source, settings, "viewer@example.com", "pa55word-secret").Result();
    ASSERT_TRUE(result.SessionToken);
    // The store hands back the readable token here, so the disk scan at the end shows that it is
    // encrypted at rest and not merely absent.
    EXPECT_EQ(settings->GetValueAsync(AppService::SourceCredentialsKey).Result(), result.SessionToken);
    EXPECT_TRUE(AppService::GetSourceSessionAsync().Result());
    EXPECT_TRUE(AppServiceCache::Session());

    // The start-up restore over the stored token.
    AppServiceCache::SetSession(nullptr);
    // The cache was emptied just before, so a session found afterwards can only come from the
    // stored token.
    EXPECT_TRUE(MainApplication::InitializeServicesAsync().Result());
    EXPECT_TRUE(AppServiceCache::Session());

    for (const auto& record : logs->Records()) {
        // Message text and structured properties are searched separately, since a secret passed as
        // a log property need not appear in the message. The records also cover the restore above.
        for (const auto* secret : {result.SessionToken->c_str(), "pa55word-secret"}) {
            EXPECT_EQ(record.Message.find(secret), std::string::npos) << record.Message;
            for (const auto& [name, value] : record.Properties) EXPECT_EQ(value.find(secret), std::string::npos) << name;
        }
    }
    // Nothing on disk holds the token or the password in the clear.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(harness->Home())) {
        if (!entry.is_regular_file()) continue;
        // Opened in binary mode so that the search runs over the bytes exactly as they lie on
        // disk.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(*result.SessionToken), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("pa55word-secret"), std::string::npos) << entry.path();
    }
}

TEST_F(StartupTest, TheActivityTrackerFollowsTheForegroundScreen) {
    StartApplication();
    auto tracker = Services()->GetRequiredService<ActivityTracker>();
    auto launcher = harness->StartActivity(Platform::Intent(nullptr, LauncherActivity::ClassName));
    // Asserted rather than expected, because the next line dereferences the foreground screen.
    ASSERT_TRUE(tracker->Foreground());
    EXPECT_NE(tracker->Foreground()->GetComponentName(), "");
}

}  // namespace
}  // namespace Tavro::App
