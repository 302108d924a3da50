/*
 * Runs one player screen per start and gives each test handles on the screen, its engines and its
 * stores. A test changes the fields first, because the first StartPlayer builds the service
 * provider from them and later starts in the same test reuse it. Every engine lookup goes through
 * makeEngine and is appended to engines, and a lifecycle callback catches the screen as it is
 * created. The provider, the gate state and the cultures are set outside the fixture object, so
 * SetUp must run before any start, and a derived fixture that overrides SetUp or TearDown has to
 * call the base.
 */
#pragma once

// The player's test fixture: the screen on the harness over fakes of every service it looks up (a
// scripted stream source, in-memory stores and settings, a fake engine per lookup), the start gate
// as the host has it, and waits that run the main loop.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/host/AppService.h"
#include "app/host/LauncherGates.h"
#include "app/host/MainApplication.h"
#include "app/player/PlayerActivity.h"
#include "core/di/ServiceCollection.h"
#include "core/logging/Logger.h"
#include "core/search/StreamNames.h"
#include "core/search/TitleSearchService.h"
#include "core/testing/FakeMetadataProvider.h"
#include "core/testing/FakePlaybackEngine.h"
#include "core/testing/InMemoryAppSettings.h"
#include "core/testing/InMemoryJobStore.h"
#include "core/testing/InMemoryLibraryStore.h"
#include "core/testing/InMemoryMediaDetailsStore.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/InMemoryRecentQueryStore.h"
#include "core/testing/InMemorySettingsStore.h"
#include "core/testing/InMemoryStreamSource.h"
#include "core/testing/InMemoryTrackPreferenceStore.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Application.h"
#include "platform/os/Culture.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/view/ViewGroup.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/SeekBar.h"
#include "platform/widget/TextView.h"
#include "platform/widget/VideoSurfaceView.h"
#include "resources/UiTexts.h"

namespace Tavro::App::Tests {

using namespace std::chrono_literals;

class PlayerTest : public ::testing::Test {
protected:
    Platform::Testing::PlatformHarness harness;
    std::shared_ptr<Core::MemoryLogSink> logs = std::make_shared<Core::MemoryLogSink>();
    std::shared_ptr<Core::LoggerFactory> loggers = std::make_shared<Core::LoggerFactory>(Core::LogLevel::Debug);
    std::shared_ptr<Core::Testing::InMemoryStreamSource> source = std::make_shared<Core::Testing::InMemoryStreamSource>();
    std::shared_ptr<Core::InMemoryProfileContext> profiles = std::make_shared<Core::InMemoryProfileContext>();
    // Member initialisers run in declaration order, so profiles must stay declared above this
    // line; the store is built over the same profile context that the tests hold.
    std::shared_ptr<Core::InMemoryLibraryStore> library =
        std::make_shared<Core::InMemoryLibraryStore>(profiles);
    std::shared_ptr<Core::Testing::InMemoryJobStore> jobs = std::make_shared<Core::Testing::InMemoryJobStore>();
    std::shared_ptr<Core::InMemoryAppSettings> settings = std::make_shared<Core::InMemoryAppSettings>();
    std::shared_ptr<Core::InMemorySettingsStore> secrets = std::make_shared<Core::InMemorySettingsStore>();
    std::shared_ptr<Core::InMemoryMediaDetailsStore> details =
        std::make_shared<Core::InMemoryMediaDetailsStore>();
    std::shared_ptr<Core::InMemoryRecentQueryStore> recent = std::make_shared<Core::InMemoryRecentQueryStore>(
        [](const std::string& text) { return Core::RecentStreams::KeyFor(text); });
    std::shared_ptr<Core::Testing::FakeMetadataProvider> metadata = std::make_shared<Core::Testing::FakeMetadataProvider>();
    // The engines handed out, one per lookup (the fake unless a test makes its own).
    std::vector<std::shared_ptr<Core::IPlaybackEngine>> engines;
    // Read again at each lookup, not when the provider is built, so a test may replace it between
    // two starts. A derived fixture can return the real engine from here.
    std::function<std::shared_ptr<Core::IPlaybackEngine>()> makeEngine = [] {
        return std::make_shared<Core::Testing::FakePlaybackEngine>();
    };
    // Changes to the registrations before the provider is built.
    std::function<void(Core::ServiceCollection&)> moreRegistrations;
    // These three flags are read once, in BuildServices. False leaves the service out, either to
    // leave the screen without it or so that moreRegistrations can supply another one.
    bool registerEngine = true;
    bool registerLibrary = true;
    bool registerSource = true;

    // Both cultures are pinned to en-US so that texts and formats do not depend on the machine.
    // The startup is marked as succeeded and the credentials are stored with a blocking wait, so
    // both are in place before a test can start a screen.
    void SetUp() override {
        Resources::UiTexts::SetCultureSource([] { return Platform::Culture::CurrentUi(); });
        Platform::Culture::SetCurrentUi("en-US");
        Platform::Culture::SetCurrent("en-US");
        loggers->AddSink(logs);
        MainApplication::RegisterActivities();
        MainApplication::SetStartupSucceeded();
        secrets->SetValueAsync(AppService::SourceCredentialsKey, "session-token").Wait();
        harness.GetPlatform().SetApplication(std::make_shared<Platform::Application>());
        // The callbacks belong to the application object installed just above, so this must come
        // after SetApplication. Without it StartPlayer would return null for every start.
        harness.GetPlatform().GetApplication()->RegisterActivityLifecycleCallbacks(m_created);
    }

    // The screens are finished and the loop drained while the services are still installed, so the
    // work done on destroy runs against them. Only then is the host state reset for the next test.
    void TearDown() override {
        harness.GetPlatform().Activities().FinishAll();
        harness.RunUntilIdle();
        MainApplication::ResetForTesting();
        Resources::UiTexts::SetCultureSource(nullptr);
    }

    // Builds the services (call once, before starting the screen).
    void BuildServices() {
        Core::ServiceCollection services;
        services.AddSingleton<Core::LoggerFactory>(loggers);
        if (registerEngine) {
            // A transient registration runs this factory on each lookup, so engines[0] belongs to
            // the first lookup, engines[1] to the second, and so on. The lambda captures the
            // fixture and must not be called after it is gone.
            services.AddTransient<Core::IPlaybackEngine>([this](Core::ServiceProvider&) {
                auto engine = makeEngine();
                engines.push_back(engine);
                return engine;
            });
        }
        if (registerLibrary) services.AddSingleton<Core::ILibraryStore>(library);
        if (registerSource) services.AddSingleton<Core::IStreamSource>(source);
        // One object stands behind both metadata interfaces and the title search below, so what a
        // test prepares in it reaches all three.
        services.AddSingleton<Core::IMetadataProvider>(metadata);
        services.AddSingleton<Core::IMetadataLookup>(metadata);
        services.AddSingleton<Core::IMediaDetailsStore>(details);
        services.AddSingleton<Core::ITrackPreferenceStore>(std::make_shared<Core::InMemoryTrackPreferenceStore>());
        services.AddSingleton<Core::IRecentQueryStore>(recent);
        services.AddSingleton<Core::IJobStore>(jobs);
        services.AddSingleton<Core::IAppSettings>(settings);
        services.AddSingleton<Core::ISettingsStore>(secrets);
        services.AddSingleton<Core::TitleSearchService>(std::make_shared<Core::TitleSearchService>(
            std::make_shared<Core::SearchCache>(metadata), metadata));
        // Runs after the defaults are in the collection and before the provider is built. The
        // check is needed because calling an empty std::function throws.
        if (moreRegistrations) moreRegistrations(services);
        MainApplication::SetServices(services.BuildServiceProvider());
    }

    Platform::Intent StreamIntent(const std::string& key, const std::string& name,
                                  PlayerStartKind kind = PlayerStartKind::SecondaryScreen) {
        // Made the way the other screens make it.
        struct Capture : Platform::Context {
            // This context records the intent instead of starting a screen. The dereference at the
            // end relies on Start calling StartActivity before it returns.
            std::optional<Platform::Intent> Started;
            void StartActivity(const Platform::Intent& intent) override { Started = intent; }
        } capture;
        PlayerActivity::Start(&capture, key, name, false, std::nullopt, std::nullopt, kind, false);
        return *capture.Started;
    }

    // Starts the screen with the intent and runs the loop until it is idle.
    std::shared_ptr<PlayerActivity> StartPlayer(const Platform::Intent& intent) {
        if (!MainApplication::Services()) BuildServices();
        // Cleared first, so a start that creates no player returns null and not the screen of an
        // earlier start.
        m_created->Last.reset();
        harness.GetPlatform().Activities().StartActivity(harness.GetPlatform().GetApplication(), intent);
        RunLoop();
        // Also a screen that closed itself at once.
        return m_created->Last;
    }

    std::shared_ptr<PlayerActivity> StartStream(const std::string& key, const std::string& name,
                                                PlayerStartKind kind = PlayerStartKind::SecondaryScreen) {
        return StartPlayer(StreamIntent(key, name, kind));
    }

    // The loop until nothing is left (tasks of the stores complete inline or on the pool).
    void RunLoop() {
        // Work finished on another thread may post to the main loop only after the loop has gone
        // idle, so the loop is run again after short sleeps. That grants about 5 ms in all;
        // anything slower needs RunUntil. The run after the last sleep picks up what arrived
        // during it.
        for (int i = 0; i < 5; ++i) {
            harness.RunUntilIdle();
            std::this_thread::sleep_for(1ms);
        }
        harness.RunUntilIdle();
    }

    // Runs the loop until the condition holds (work of the pool or of libVLC comes back meanwhile).
    bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
        // The timeout is measured in real time, not on the harness clock that Advance moves. A
        // condition that already holds returns true without running the loop, and the result must
        // be checked because a timeout only returns false.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness.RunUntilIdle();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // Null when no engine was looked up at that index, and also when makeEngine returned something
    // other than the fake.
    std::shared_ptr<Core::Testing::FakePlaybackEngine> FakeEngine(std::size_t index = 0) const {
        return index < engines.size() ? std::dynamic_pointer_cast<Core::Testing::FakePlaybackEngine>(engines[index])
                                      : nullptr;
    }

    std::vector<std::string> StartedComponents() const {
        std::vector<std::string> names;
        for (const auto& started : harness.StartedIntents()) {
            // An intent without a component adds an empty string, so index i here still matches
            // the i-th started intent.
            names.push_back(started.Request.GetComponent().value_or(""));
        }
        return names;
    }

    bool LogsContain(const std::string& text) const { return logs->Contains(text); }

private:
    // The player screens made, newest last.
    struct Created : Platform::IActivityLifecycleCallbacks {
        // A shared owner, so a test can still inspect a screen that has finished. The next start
        // lets go of it.
        std::shared_ptr<PlayerActivity> Last;
        void OnActivityCreated(Platform::Activity& activity, const Platform::Bundle*) override {
            // Other activities are ignored, so a dialog screen or a follow-up screen does not
            // replace the player a test is holding.
            if (auto* player = dynamic_cast<PlayerActivity*>(&activity)) {
                Last = std::static_pointer_cast<PlayerActivity>(player->shared_from_this());
            }
        }
    };
    std::shared_ptr<Created> m_created = std::make_shared<Created>();
};

}  // namespace Tavro::App::Tests
