/*
 * Holds the state and steps that the host tests share. A test sets the fields, then calls
 * StartApplication, which puts the configuration into the assets, installs the start-up hooks and
 * runs the harness until it is idle. The registration hook reads the fields when it runs, so
 * changes to them must come before that call. Restart and TearDown both reset the application and
 * the logger, which are reached through static calls and would otherwise carry over into the next
 * start.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/host/AppService.h"
#include "app/host/HostNames.h"
#include "app/host/LauncherActivity.h"
#include "app/host/LoggingSetup.h"
#include "app/host/MainApplication.h"
#include "app/host/SettingsStores.h"
#include "core/di/ServiceCollection.h"
#include "core/logging/Logger.h"
#include "core/testing/InMemoryStreamSource.h"
#include "platform/Platform.h"
#include "platform/app/Application.h"
#include "platform/content/AssetManager.h"
#include "platform/os/SystemProperties.h"
#include "platform/content/SharedPreferences.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::App::TestSupport {

inline constexpr const char* DemoConfiguration =
    R"({"Source": "demo", "Metadata": "demo", "BackendBaseAddress": "none"})";

// Starts the real application object on the harness: its own registrations, then the test's
// changes (a scripted stream source unless told otherwise), with every log record kept.
class HostFixture : public ::testing::Test {
protected:
    std::unique_ptr<Platform::Testing::PlatformHarness> harness = std::make_unique<Platform::Testing::PlatformHarness>();
    std::string configuration = DemoConfiguration;
    std::shared_ptr<Core::Testing::InMemoryStreamSource> source = std::make_shared<Core::Testing::InMemoryStreamSource>();
    std::shared_ptr<Core::MemoryLogSink> logs = std::make_shared<Core::MemoryLogSink>();
    bool useScriptedSource = true;
    bool createLibVlc = false;
    std::function<void(Core::ServiceCollection&)> moreRegistrations;

    void SetUp() override { MainApplication::RegisterActivities(); }

    void TearDown() override {
        MainApplication::ResetForTesting();
        LoggingSetup::CloseAndFlush();
        LoggingSetup::SetLogger(nullptr);
    }

    void SetConfiguration(const std::string& json) { configuration = json; }

    // A new process: the application, the harness and its home start afresh (device properties
    // and stored values are gone).
    void Restart() {
        // The configuration, the stream source and the flags stay as they are, so the next
        // StartApplication uses them again unless the test replaces them.
        MainApplication::ResetForTesting();
        LoggingSetup::CloseAndFlush();
        LoggingSetup::SetLogger(nullptr);
        // The old harness is destroyed before the new one is built; a plain assignment would
        // construct the new one while the old one still exists.
        harness.reset();
        harness = std::make_unique<Platform::Testing::PlatformHarness>();
        logs->Clear();
    }

    // A value in the encrypted store before the application starts.
    void StoreSecret(const std::string& key, const std::string& value) {
        Platform::Application context;
        // Waits for the write, so the value is in the store before the caller goes on to
        // StartApplication.
        EncryptedPreferenceStore(context).SetValueAsync(key, value).Wait();
    }

    std::shared_ptr<MainApplication> StartApplication() {
        Platform::AssetManager::Instance().AddForTesting(HostNames::ConfigurationFile, configuration);
        auto& hooks = MainApplication::Hooks();
        hooks.CreateLibVlc = createLibVlc;
        // The process here is the test run itself, so a crash under test must not end it.
        hooks.EndProcessAfterCrash = false;
        hooks.AfterRegistration = [this](Core::ServiceCollection& services) {
            LoggingSetup::Logger()->AddSink(logs);
            LoggingSetup::Logger()->SetMinimumLevel(Core::LogLevel::Debug);
            if (useScriptedSource) services.AddSingleton<Core::IStreamSource>(source);
            // Runs after the scripted source is registered. An unset function is skipped, because
            // calling an empty std::function throws.
            if (moreRegistrations) moreRegistrations(services);
        };
        auto application = std::make_shared<MainApplication>();
        harness->GetPlatform().SetApplication(application);
        harness->RunUntilIdle();
        return application;
    }

    std::shared_ptr<Core::ServiceProvider> Services() { return MainApplication::Services(); }

    bool LogsContain(const std::string& text) const { return logs->Contains(text); }
};

}  // namespace Tavro::App::TestSupport
