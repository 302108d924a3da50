/*
 * Tests the settings stores and the crash handler against real files in the temporary home of a
 * platform harness. The shared contract suites run first over small factories, so the encrypted
 * store, the plain store and the settings layer above the plain one answer to the same rules as
 * other implementations. SettingsStoreTest then adds what depends on files: survival of a restart,
 * encryption, failed writes and separation by profile. GlobalErrorHandlerTest starts the whole
 * application, reports failures and compares the log with the crash report left behind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/host/GlobalErrorHandler.h"
#include "app/host/HostNames.h"
#include "app/host/LoggingSetup.h"
#include "app/host/MainApplication.h"
#include "app/host/SettingsStores.h"
#include "core/async/Task.h"
#include "core/diagnostics/CrashReport.h"
#include "core/library/StorageError.h"
#include "core/settings/AppSettings.h"
#include "core/settings/PreferenceKeys.h"
#include "core/testing/contract/AppSettingsContract.h"
#include "core/testing/contract/SettingsStoreContract.h"
#include "platform/Platform.h"
#include "platform/app/Application.h"
#include "platform/testing/PlatformHarness.h"
#include "HostFixture.h"

namespace Tavro::App {
namespace {

// Reads raw bytes without newline translation. A file that cannot be opened gives an empty string
// rather than an error.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each factory keeps a harness (a temporary home) for as long as the store is used.
struct EncryptedStoreFactory {
    Platform::Testing::PlatformHarness harness;
    // Each call builds a new store object while the harness, and with it the folder of files,
    // stays the same.
    std::shared_ptr<Core::ISettingsStore> Create() {
        Platform::Application context;
        return std::make_shared<EncryptedPreferenceStore>(context);
    }
};

struct PlainStoreFactory {
    Platform::Testing::PlatformHarness harness;
    std::shared_ptr<Core::ISettingsStore> Create() {
        Platform::Application context;
        return std::make_shared<PreferenceStore>(context);
    }
};

struct AppSettingsFactory {
    Platform::Testing::PlatformHarness harness;
    std::shared_ptr<Core::IAppSettings> Create() {
        Platform::Application context;
        return std::make_shared<Core::AppSettings>(std::make_shared<PreferenceStore>(context),
                                                   [](Core::CancellationToken) {
                                                       // The profile is fixed, so the contract runs
                                                       // entirely within "profile-a"; switching profiles is
                                                       // tested separately below.
                                                       return Core::Task<>::FromResult(std::string("profile-a"));
                                                   });
    }
};

}  // namespace
}  // namespace Tavro::App

namespace Tavro::Core::Contract {
// A typed suite has to be instantiated in the namespace that declares it, which is why these lines
// leave the App namespace. The factories can still be reached because their unnamed namespace
// belongs to this same translation unit.
INSTANTIATE_TYPED_TEST_SUITE_P(Encrypted, SettingsStoreContract, ::testing::Types<App::EncryptedStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Plain, SettingsStoreContract, ::testing::Types<App::PlainStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(PlainFile, AppSettingsContract, ::testing::Types<App::AppSettingsFactory>);
}  // namespace Tavro::Core::Contract

namespace Tavro::App {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // Declared before the context so that the platform exists when the context is constructed and
    // is still there when it is destroyed.
    Platform::Testing::PlatformHarness harness;
    Platform::Application context;
};

TEST_F(SettingsStoreTest, ValuesSurviveARestartAndSecretsAreNeverInTheClear) {
    {
        EncryptedPreferenceStore secrets(context);
        PreferenceStore plain(context);
        secrets.SetValueAsync("webshare_token", "tok-SECRET-4711").Wait();
        plain.SetValueAsync("ui.language", "cs").Wait();
    }
    // Dropping the cache forces the new stores to read the files. Without it the values could come
    // from memory and the restart would prove nothing.
    Platform::SharedPreferences::ResetCacheForTesting();
    EncryptedPreferenceStore secrets(context);
    PreferenceStore plain(context);
    EXPECT_EQ(secrets.GetValueAsync("webshare_token").Result(), "tok-SECRET-4711");
    EXPECT_EQ(plain.GetValueAsync("ui.language").Result(), "cs");
    // The listing holds only the language, which shows that the encrypted entry does not end up
    // among the plain ones.
    EXPECT_EQ(plain.GetAllAsync().Result(), (std::map<std::string, std::string>{{"ui.language", "cs"}}));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(harness.Home())) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = ReadAll(entry.path());
        EXPECT_EQ(bytes.find("tok-SECRET-4711"), std::string::npos) << entry.path();
        // The key name must be hidden as well as the value, since a readable name would tell which
        // secret is stored.
        EXPECT_EQ(bytes.find("webshare_token"), std::string::npos) << entry.path();
    }
}

// The integer and the boolean are left out instead of being converted to text or raising an error.
// "Name" and "name" both remain because keys are case-sensitive.
TEST_F(SettingsStoreTest, ListingSkipsValuesThatAreNotText) {
    auto file = context.GetSharedPreferences(HostNames::PlainPreferencesFile);
    file->Edit().PutInt("count", 3).PutBoolean("flag", true).PutString("Name", "a").PutString("name", "b").Commit();
    PreferenceStore plain(context);
    EXPECT_EQ(plain.GetAllAsync().Result(), (std::map<std::string, std::string>{{"Name", "a"}, {"name", "b"}}));
}

TEST_F(SettingsStoreTest, AFailedWriteRaisesStorageError) {
    PreferenceStore plain(context);
    plain.SetValueAsync("a", "1").Wait();
    // The configuration folder turns into a file: the preference file cannot be replaced.
    const auto config = harness.Home() / "config";
    std::filesystem::rename(config, harness.Home() / "config-moved");
    // The temporary stream closes at the end of the statement, so the blocking file is fully
    // written before the next store call.
    std::ofstream(config) << "not a folder";
    EXPECT_THROW(plain.SetValueAsync("a", "2").Wait(), Core::StorageError);
    EXPECT_THROW(plain.RemoveValueAsync("a").Wait(), Core::StorageError);
    // The folder has been moved away, so this value is served from memory. Neither the failed
    // write of "2" nor the failed removal may have changed it there.
    EXPECT_EQ(plain.GetValueAsync("a").Result(), "1") << "a failed write leaves the earlier value";
}

TEST_F(SettingsStoreTest, PerProfileKeysAreKeptApartInThePlainFile) {
    std::string current = "profile-a";
    auto plain = std::make_shared<PreferenceStore>(context);
    // The lambda holds current by reference, so assigning to that variable switches the profile
    // for the next call. The variable must outlive settings.
    Core::AppSettings settings(plain, [&current](Core::CancellationToken) { return Core::Task<>::FromResult(current); });
    std::string perProfile;
    // The key is taken from the key table instead of being written out here. The loop keeps the
    // last per-profile entry, but any of them would serve.
    for (const auto& entry : Core::PreferenceKeys().Entries()) {
        if (entry.Scope == Core::PreferenceScope::PerProfile) perProfile = std::string(entry.Key);
    }
    ASSERT_FALSE(perProfile.empty());
    settings.SetAsync(perProfile, "value-of-a").Wait();
    settings.SetAsync(std::string(Core::PreferenceKeys::UiLanguageKey), "cs").Wait();
    settings.SetAsync("notices.seen.7", "r1").Wait();
    current = "profile-b";
    // The same key has no value under "profile-b", although the plain file already holds the one
    // from "profile-a".
    EXPECT_FALSE(settings.GetAsync(perProfile).Result());
    EXPECT_EQ(settings.GetAsync(std::string(Core::PreferenceKeys::UiLanguageKey)).Result(), "cs");
    EXPECT_EQ(settings.GetAsync("notices.seen.7").Result(), "r1") << "unknown keys are device-wide";
    current = "profile-a";
    EXPECT_EQ(settings.GetAsync(perProfile).Result(), "value-of-a");
    // Looks beneath the settings layer: the profile is part of the stored key, and that is what
    // keeps the values apart in one file.
    EXPECT_EQ(plain->GetValueAsync(Core::AppSettings::ProfileStoreKey("profile-a", perProfile)).Result(), "value-of-a");
}

class GlobalErrorHandlerTest : public TestSupport::HostFixture {};

// Only the first of two simultaneous failures may be recorded. Which thread wins is not fixed, so
// the check on the message accepts either one.
TEST_F(GlobalErrorHandlerTest, TwoFailuresAtOnceGiveOneCriticalEntryAndOneReport) {
    StartApplication();
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value, as the loop variable changes while the threads run.
        threads.emplace_back([i] {
            Platform::Platform::ReportFailure(std::make_exception_ptr(std::runtime_error("failure " + std::to_string(i))),
                                              Platform::FailureSource::Callback);
        });
    }
    // Both threads must have finished before the log is counted, or a second critical entry could
    // still arrive.
    for (auto& thread : threads) thread.join();
    int critical = 0;
    // The comparison adds 1 for a critical record and 0 for any other.
    for (const auto& record : logs->Records()) critical += record.Level == Core::LogLevel::Critical;
    EXPECT_EQ(critical, 1);
    auto store = GlobalErrorHandler::CreateCrashStore(harness->GetPlatform().GetApplication());
    const auto report = store->ReadPending();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Version, GlobalErrorHandler::VersionText());
    EXPECT_TRUE(report->Message == "failure 0" || report->Message == "failure 1");
    // The log is closed after the crash: later entries go nowhere, and closing again is harmless.
    LoggingSetup::CloseAndFlush();
}

TEST_F(GlobalErrorHandlerTest, AnUnobservedTaskFailureIsOneErrorEntryAndNoReport) {
    StartApplication();
    Platform::Platform::ReportFailure(std::make_exception_ptr(std::runtime_error("lost task")),
                                      Platform::FailureSource::UnobservedTask);
    // Lets queued work finish, so that an entry or report produced later would still be counted.
    harness->RunUntilIdle();
    int errors = 0;
    for (const auto& record : logs->Records()) {
        // The && is evaluated before the +=, so a record counts only if both its level and its
        // exception text match.
        errors += record.Level == Core::LogLevel::Error && record.ExceptionMessage == "lost task";
    }
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(GlobalErrorHandler::CreateCrashStore(harness->GetPlatform().GetApplication())->ReadPending());
    // A later real crash is still recorded: the unobserved failure did not use up the handler.
    GlobalErrorHandler::HandleUnhandledException(std::make_exception_ptr(std::logic_error("crash")), "test");
    EXPECT_TRUE(GlobalErrorHandler::CreateCrashStore(harness->GetPlatform().GetApplication())->ReadPending());
}

}  // namespace
}  // namespace Tavro::App
