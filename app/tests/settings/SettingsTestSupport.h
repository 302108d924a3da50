/*
 * A fixture builds a service provider from its own member fields and drives activities on a
 * platform harness with a main loop and clock that the test moves itself. Scripted gates and the
 * HTTP client read their flags and answers at call time, so a test can change those between steps,
 * while replacing a whole service object needs another BuildServices before a screen resolves it.
 * Open, Press, Click and RunUntil move the screens forward. Results are then read from started
 * intents, toasts and log records. TearDown clears static hooks that would otherwise outlive the
 * test.
 */
#pragma once

// What the guided settings' tests share: the application's services as core fakes, the
// launcher's checks as scripted answers, a host activity whose root step a test chooses, and
// helpers to find the step shown, press keys and wait while the main loop runs.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/backend/BackendRecordsClient.h"
#include "app/host/Configuration.h"
#include "app/host/LauncherGates.h"
#include "app/host/MainApplication.h"
#include "core/async/Task.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/di/ServiceCollection.h"
#include "core/http/IHttpClient.h"
#include "core/logging/Logger.h"
#include "core/testing/FakeMetadataProvider.h"
#include "core/testing/InMemoryAppSettings.h"
#include "core/testing/InMemorySettingsStore.h"
#include "core/testing/InMemoryStreamSource.h"
#include "platform/app/Activity.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/content/Resources.h"
#include "platform/leanback/GuidedStepSupportFragment.h"
#include "platform/os/Culture.h"
#include "platform/testing/PlatformHarness.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App::Tests {

// Hosts the step the test names as its root.
class StepHostActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "SettingsTestStepHost";
    void OnCreate(const Platform::Bundle* saved) override {
        Activity::OnCreate(saved);
        // With saved state, or with an empty MakeRoot, the host adds no step. Tests use the second
        // case to get a bare activity that acts as the caller of a static routine.
        if (!saved && MakeRoot) {
            Platform::GuidedStepSupportFragment::AddAsRoot(*this, MakeRoot(), Platform::Resources::IdContent);
        }
    }
    // Static because the activity is started by name, which leaves no way to hand it a factory. It
    // holds its value between tests until TearDown empties it.
    static inline std::function<std::shared_ptr<Platform::GuidedStepSupportFragment>()> MakeRoot;
};

// An HTTP client whose every exchange the test answers.
class ScriptedHttpClient : public Core::IHttpClient {
public:
    // Read when the reply is produced. A request under Hold therefore uses whatever Answer holds
    // at release, not at sending.
    std::function<Core::HttpResponse(const Core::HttpRequest&)> Answer;
    int Requests = 0;

    // While set, answers wait until it completes.
    std::optional<Core::TaskCompletionSource<>> Hold;

    // The request is counted before anything can fail, so Requests includes unanswered ones. A
    // throw from Answer, or a missing Answer, becomes a failed task, so callers meet the error
    // when they await, as with a real network failure.
    Core::Task<Core::HttpResponse> SendAsync(Core::HttpRequest request, Core::CancellationToken) override {
        ++Requests;
        if (Hold) return AnswerLater(Hold->GetTask(), std::move(request));
        try {
            if (!Answer) throw Core::HttpRequestException("No answer is scripted.");
            return Core::Task<>::FromResult(Answer(request));
        } catch (...) {
            return Core::Task<>::FromException<Core::HttpResponse>(std::current_exception());
        }
    }
    // Takes the request by value because the coroutine outlives the SendAsync call that started
    // it. A reference would dangle once the hold suspends it.
    Core::Task<Core::HttpResponse> AnswerLater(Core::Task<> hold, Core::HttpRequest request) {
        co_await hold;
        if (!Answer) throw Core::HttpRequestException("No answer is scripted.");
        co_return Answer(request);
    }
    Core::Task<Core::HttpStreamingResponse> SendStreamingAsync(Core::HttpRequest, Core::CancellationToken) override {
        return Core::Task<>::FromException<Core::HttpStreamingResponse>(
            std::make_exception_ptr(Core::HttpRequestException("No streaming in these tests.")));
    }
};

class SettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Texts follow the platform culture through this hook, and both cultures are pinned to
        // en-US so that formatted texts do not depend on the machine running the tests.
        Resources::UiTexts::SetCultureSource([] { return Platform::Culture::CurrentUi(); });
        Platform::Culture::SetCurrentUi("en-US");
        Platform::Culture::SetCurrent("en-US");
        MainApplication::RegisterActivities();
        Platform::ActivityRegistry::Instance().RegisterActivity<StepHostActivity>(StepHostActivity::ClassName);
        loggers->AddSink(logs);
        // Trace lets the lowest-level records reach the sink too, which gives NeverLogged its
        // value: a higher minimum would hide a leaked value instead of finding it.
        loggers->SetMinimumLevel(Core::LogLevel::Trace);
        InstallGates();
        BuildServices();
    }

    void TearDown() override {
        // The factory may capture objects of the finished test, so it must not survive into the
        // next one.
        StepHostActivity::MakeRoot = nullptr;
        MainApplication::ResetForTesting();
        Resources::UiTexts::SetCultureSource(nullptr);
    }

    // The services the screens resolve, from the members below (call again after changing one).
    void BuildServices() {
        Core::ServiceCollection services;
        services.AddSingleton<Core::LoggerFactory>(loggers);
        services.AddSingleton<Core::IAppSettings>(settings);
        services.AddSingleton<Core::ISettingsStore>(store);
        services.AddSingleton<Core::IStreamSource>(source);
        services.AddSingleton<Core::IMetadataProvider>(metadata);
        services.AddSingleton<Core::IHttpClient>(std::static_pointer_cast<Core::IHttpClient>(http));
        // Stays unregistered while the member is null, so screens also meet the case of no
        // configuration.
        if (configuration) services.AddSingleton<Configuration>(configuration);
        auto records = std::make_shared<BackendRecordsClient>(settings, http, std::nullopt, loggers);
        services.AddSingleton<BackendRecordsClient>(records);
        // Runs after the standard registrations and before the provider is built, the last point
        // at which a test can add services.
        if (moreRegistrations) moreRegistrations(services);
        MainApplication::SetServices(services.BuildServiceProvider());
    }

    // The update and metadata set-up checks answer as the flags say (and count their calls).
    void InstallGates() {
        auto gates = LauncherGates::Defaults();
        // The lambdas capture the fixture and read its flags on every call. updateFails wins over
        // updateOffered, and the failure arrives inside the task rather than as a throw from the
        // call.
        gates.CheckAndOfferUpdate = [this](LauncherGates::ActivityPtr) -> Core::Task<bool> {
            ++updateChecks;
            if (updateFails) {
                return Core::Task<>::FromException<bool>(std::make_exception_ptr(Core::InvalidOperationException("update check")));
            }
            return Core::Task<>::FromResult(updateOffered);
        };
        gates.IsMetadataSetupNeeded = [this](std::shared_ptr<Core::ServiceProvider>, Core::CancellationToken) {
            ++setupChecks;
            return Core::Task<>::FromResult(setupNeeded);
        };
        LauncherGates::SetCurrent(gates);
    }

    // Starts an activity by name and lays it out.
    std::shared_ptr<Platform::Activity> Open(const std::string& name) {
        auto activity = harness.StartActivity(Platform::Intent(nullptr, name));
        harness.Layout();
        return activity;
    }
    std::shared_ptr<Platform::Activity> OpenStep(std::function<std::shared_ptr<Platform::GuidedStepSupportFragment>()> make) {
        StepHostActivity::MakeRoot = std::move(make);
        return Open(StepHostActivity::ClassName);
    }

    // The step the top activity shows.
    template <class T = Platform::GuidedStepSupportFragment>
    std::shared_ptr<T> Step() const {
        // Gives null when no activity is on top or when the step shown is not a T, so a typed call
        // also checks which step is showing.
        auto activity = harness.TopActivity();
        if (!activity) return nullptr;
        return std::dynamic_pointer_cast<T>(
            Platform::GuidedStepSupportFragment::GetCurrentGuidedStepSupportFragment(activity->GetSupportFragmentManager()));
    }

    void Press(int keyCode) {
        harness.PressKey(keyCode);
        harness.RunUntilIdle();
        harness.Layout();
    }
    void Click(std::int64_t id) {
        auto step = Step();
        // A fatal assertion leaves just this helper, and the calling test carries on after it.
        ASSERT_TRUE(step);
        step->ClickActionById(id);
        harness.RunUntilIdle();
        harness.Layout();
    }

    // Runs the main loop until the condition holds (work on other threads goes on meanwhile).
    bool RunUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness.RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        harness.RunUntilIdle();
        harness.Layout();
        return true;
    }

    // Shows every queued toast (one shows at a time, for at most 3.5 s on the test clock).
    void FlushToasts() {
        // Each step of 3.6 s outlasts the longest toast by 0.1 s, so it retires the one showing.
        // The limit of 50 steps, 180 s of test time, ends the loop even if toasts keep coming.
        for (int i = 0; i < 50 && harness.CurrentToast(); ++i) harness.Advance(std::chrono::milliseconds(3600));
    }
    // Reading the toasts moves the test clock, so timers due in that span can fire too.
    const std::vector<Platform::ToastRecord>& Toasts() {
        FlushToasts();
        return harness.Toasts();
    }
    std::string LastToast() { return Toasts().empty() ? std::string() : Toasts().back().Text; }

    // The components started since the mark, in order.
    std::size_t Mark() const { return harness.StartedIntents().size(); }
    std::vector<Platform::Intent> StartedSince(std::size_t mark) const {
        std::vector<Platform::Intent> started;
        const auto& all = harness.StartedIntents();
        for (std::size_t i = mark; i < all.size(); ++i) started.push_back(all[i].Request);
        return started;
    }

    // True when no log record holds the text.
    bool NeverLogged(const std::string& text) const {
        for (const auto& record : logs->Records()) {
            if (record.Message.find(text) != std::string::npos) return false;
            if (record.ExceptionMessage && record.ExceptionMessage->find(text) != std::string::npos) return false;
            for (const auto& property : record.Properties) {
                if (property.second.find(text) != std::string::npos) return false;
            }
        }
        return true;
    }

    Platform::Testing::PlatformHarness harness;
    std::shared_ptr<Core::LoggerFactory> loggers = std::make_shared<Core::LoggerFactory>();
    std::shared_ptr<Core::MemoryLogSink> logs = std::make_shared<Core::MemoryLogSink>();
    std::shared_ptr<Core::InMemoryAppSettings> settings = std::make_shared<Core::InMemoryAppSettings>();
    std::shared_ptr<Core::ISettingsStore> store = std::make_shared<Core::InMemorySettingsStore>();
    std::shared_ptr<Core::Testing::InMemoryStreamSource> memorySource = std::make_shared<Core::Testing::InMemoryStreamSource>();
    // Starts as the same object as memorySource, which must be declared first. A test may put a
    // wrapper here and still script and count through memorySource.
    std::shared_ptr<Core::IStreamSource> source = memorySource;
    std::shared_ptr<Core::IMetadataProvider> metadata = std::make_shared<Core::Testing::FakeMetadataProvider>();
    std::shared_ptr<ScriptedHttpClient> http = std::make_shared<ScriptedHttpClient>();
    // Null unless a test sets it, and then BuildServices must run again.
    std::shared_ptr<Configuration> configuration;
    std::function<void(Core::ServiceCollection&)> moreRegistrations;

    bool updateOffered = false;
    bool updateFails = false;
    bool setupNeeded = false;
    int updateChecks = 0;
    int setupChecks = 0;
};

}  // namespace Tavro::App::Tests
