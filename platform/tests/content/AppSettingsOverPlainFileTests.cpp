/*
 * Checks application settings stored in a plain preference file. A setting object writes through
 * AppSettings to a small store adapter, which commits to the shared preferences and so to the
 * file. Some keys are stored under the current profile and others under their own name for the
 * whole device. Dropping the preference cache between writing and reading stands in for a restart.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/Errors.h"
#include "core/library/StorageError.h"
#include "core/settingobjects/DirectPlaySetting.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settings/AppSettings.h"
#include "core/settings/ISettingsStore.h"
#include "core/settings/PreferenceKeys.h"
#include "platform/app/Application.h"
#include "platform/content/AtomicFile.h"
#include "platform/content/SharedPreferences.h"
#include "platform/testing/PlatformHarness.h"

namespace Tavro::Platform::Tests {
namespace {

using Core::AppSettings;
using Core::PreferenceKeys;
using Testing::PlatformHarness;

// The three text operations over the plain preference file, as the application's plain store
// offers them to AppSettings.
class PlainFileStore : public Core::ISettingsStore {
public:
    explicit PlainFileStore(std::shared_ptr<SharedPreferences> preferences) : m_preferences(std::move(preferences)) {}

    Core::Task<std::optional<std::string>> GetValueAsync(std::string key, Core::CancellationToken) override {
        // A key that is not in the file gives an empty optional, not an error.
        co_return m_preferences->GetString(key);
    }
    Core::Task<> SetValueAsync(std::string key, std::string value, Core::CancellationToken) override {
        // Commit reports a failed write by returning false. Turning that into an exception is what
        // lets the failure reach the caller, as the last test expects.
        if (!m_preferences->Edit().PutString(key, std::move(value)).Commit()) {
            throw Core::IOException("The preference file cannot be written");
        }
        co_return;
    }
    Core::Task<> RemoveValueAsync(std::string key, Core::CancellationToken) override {
        if (!m_preferences->Edit().Remove(key).Commit()) throw Core::IOException("The preference file cannot be written");
        co_return;
    }

private:
    std::shared_ptr<SharedPreferences> m_preferences;
};

class AppSettingsOverPlainFile : public ::testing::Test {
protected:
    struct App : Application {};

    std::shared_ptr<AppSettings> Open() {
        // The profile callback reads the fixture's field at each call, so a test can switch
        // profiles on settings that are already open. It captures the fixture, so the settings
        // must not outlive it.
        return std::make_shared<AppSettings>(std::make_shared<PlainFileStore>(context->GetSharedPreferences("tavro_prefs")),
                                             [this](Core::CancellationToken) {
                                                 return Core::Task<>::FromResult(currentProfile);
                                             });
    }

    PlatformHarness harness;
    std::shared_ptr<App> context = std::make_shared<App>();
    std::string currentProfile = "anna0000anna0000";
};

TEST_F(AppSettingsOverPlainFile, ValuesSurviveARestartAndDeviceWideKeysKeepTheirOwnText) {
    auto settings = Open();
    Core::DirectPlaySetting(settings).SetAsync(true).Wait();
    Core::UiLanguageSetting(settings).SetAsync(std::string("cs")).Wait();
    settings->SetAsync(std::string(PreferenceKeys::StreamSourceSwitchOverrideKey), std::string("demo")).Wait();

    // Without this the next lookup could be answered from memory and would prove nothing about the
    // file.
    SharedPreferences::ResetCacheForTesting();
    auto file = context->GetSharedPreferences("tavro_prefs");
    // The configuration reads its override from the file directly.
    EXPECT_EQ(file->GetString(std::string(PreferenceKeys::StreamSourceSwitchOverrideKey)), "demo");
    EXPECT_EQ(file->GetString(std::string(PreferenceKeys::UiLanguageKey)), "cs");
    // Direct play is stored under a key built from the profile, with the boolean as the text
    // "true". The two keys above are stored under their bare names.
    EXPECT_EQ(file->GetString(AppSettings::ProfileStoreKey(currentProfile, PreferenceKeys::DirectPlayKey)), "true");

    auto reopened = Open();
    EXPECT_TRUE(Core::DirectPlaySetting(reopened).GetAsync().Result());
    // The same open object now looks under another profile's key, finds nothing and falls back to
    // false, while the language stays "cs".
    currentProfile = "kid00000kid00000";
    EXPECT_FALSE(Core::DirectPlaySetting(reopened).GetAsync().Result()) << "another profile keeps its own value";
    EXPECT_EQ(Core::UiLanguageSetting(reopened).GetAsync().Result(), "cs");
}

TEST_F(AppSettingsOverPlainFile, AFailedWriteOfTheFileIsAStorageError) {
    auto settings = Open();
    Core::UiLanguageSetting(settings).SetAsync(std::string("cs")).Wait();
    // The hook throws in the middle of the write, Commit returns false, the adapter throws an
    // IOException, and the caller sees a StorageError.
    AtomicFile::SetMidWriteHookForTesting([] { throw Core::IOException("disk full"); });
    EXPECT_THROW(Core::UiLanguageSetting(settings).SetAsync(std::string("en")).Wait(), Core::StorageError);
    // The hook is static and would make later writes fail too, in other tests as well.
    AtomicFile::SetMidWriteHookForTesting(nullptr);
    EXPECT_EQ(Core::UiLanguageSetting(settings).GetAsync().Result(), "cs");
}

}  // namespace
}  // namespace Tavro::Platform::Tests
