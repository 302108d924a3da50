/*
 * Drives the platform's process-wide services (properties, folders, build and package data,
 * assets, culture, clock) through their public calls and checks the answers. Each fixture test
 * owns a PlatformHarness, whose home folder holds the files the test writes and the paths it
 * expects. Inputs are changed through override and ForTesting calls, so the order within a test
 * matters: a later check sees the overrides set before it. The clock test stands apart, without a
 * harness, because it compares against the operating system's own clock.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/content/AssetManager.h"
#include "platform/content/PackageManager.h"
#include "platform/os/Build.h"
#include "platform/os/Culture.h"
#include "platform/os/Folders.h"
#include "platform/os/SystemClock.h"
#include "platform/os/SystemProperties.h"
#include "core/async/Clock.h"

#include <time.h>
#include "platform/testing/PlatformHarness.h"

namespace Tavro::Platform::Tests {
namespace {

using Testing::PlatformHarness;

class SystemTest : public ::testing::Test {
protected:
    PlatformHarness harness;
};

TEST_F(SystemTest, PropertiesComeFromTheFileAndTheEnvironmentWins) {
    {
        // The inner block closes the stream, so the text is flushed to disk before the first Get
        // looks for it.
        std::ofstream file(*Folders::ConfigDir() / "system.properties");
        file << "# settings\n"
             << "tavro.source.override = fake\n"
             << "tavro.empty=\n"
             << "tavro.both=file\n";
    }
    EXPECT_EQ(SystemProperties::Get("tavro.source.override"), "fake");
    // A key with an empty value reads the same as a key that is absent.
    EXPECT_EQ(SystemProperties::Get("tavro.empty"), std::nullopt);
    EXPECT_EQ(SystemProperties::Get("tavro.missing"), std::nullopt);
    // The variable name is the fixed prefix plus the key in upper case with dots turned into
    // underscores.
    EXPECT_EQ(SystemProperties::EnvironmentName("tavro.both"), "TAVRO_PROP_TAVRO_BOTH");
    ::setenv("TAVRO_PROP_TAVRO_BOTH", "env", 1);
    // The file still says "file" for this key, so the environment is shown to win.
    EXPECT_EQ(SystemProperties::Get("tavro.both"), "env");
    ::unsetenv("TAVRO_PROP_TAVRO_BOTH");
    SystemProperties::SetForTesting("tavro.both", "test");
    EXPECT_EQ(SystemProperties::Get("tavro.both"), "test");
    // Passing nullopt hides the key instead of lifting the override: the file still holds
    // tavro.both=file, yet the next Get finds nothing.
    SystemProperties::SetForTesting("tavro.both", std::nullopt);
    EXPECT_EQ(SystemProperties::Get("tavro.both"), std::nullopt);
}

TEST_F(SystemTest, FoldersLiveUnderTheHomeAndMayGoMissing) {
    const auto home = harness.Home();
    EXPECT_EQ(*Folders::DataDir(), home / "data");
    EXPECT_EQ(*Folders::CacheDir(), home / "cache");
    EXPECT_EQ(*Folders::ConfigDir(), home / "config");
    EXPECT_EQ(*Folders::ExternalFilesDir("Subtitles"), home / "data" / "Subtitles");
    // Asking for the subfolder is enough to have it on disk; the test creates nothing itself.
    EXPECT_TRUE(std::filesystem::is_directory(home / "data" / "Subtitles"));
    EXPECT_THROW(Folders::ExternalFilesDir("../up"), Core::ArgumentException);
    // A nullopt override means this kind of folder does not exist, so callers of CacheDir must
    // handle an empty result.
    Folders::Override(Folders::Kind::Cache, std::nullopt);
    EXPECT_EQ(Folders::CacheDir(), std::nullopt);
    EXPECT_TRUE(Folders::TempDir().has_value());
    EXPECT_GT(Folders::FreeBytes(home), 0);
    // The replacement answers for whatever path it is given, so the real query has to come before
    // it.
    Folders::SetFreeBytesFunction([](const std::filesystem::path&) { return std::int64_t{1234}; });
    EXPECT_EQ(Folders::FreeBytes(home), 1234);
    EXPECT_TRUE(Folders::IsInside(home, home / "data" / "x"));
    // The text of this path starts with home/data, but the ".." leads to home/config. A plain
    // prefix comparison would wrongly call it inside.
    EXPECT_FALSE(Folders::IsInside(home / "data", home / "data" / ".." / "config"));
}

TEST_F(SystemTest, BuildAndPackageInformation) {
    EXPECT_EQ(Build::SdkInt(), 33);
    Build::SetVersionForTesting(1, 2, 3);
    EXPECT_EQ(Build::VersionName(), "1.2.3");
    // 10203 is 1 * 10000 + 2 * 100 + 3, so the code grows with the version as long as minor and
    // patch stay below 100.
    EXPECT_EQ(Build::VersionCode(), 10203);
    const auto info = PackageManager::Instance().GetPackageInfo(PackageManager::OwnPackageName);
    EXPECT_EQ(info.VersionName, "1.2.3");
    EXPECT_EQ(info.LongVersionCode, 10203);
    EXPECT_THROW(PackageManager::Instance().GetPackageInfo("other.package"), NameNotFoundException);
    EXPECT_FALSE(Build::Model().empty());

    // Package installs: always below API 26, then by the permission.
    PackageManager::Instance().SetPermission(PackageManager::PermissionRequestInstallPackages, false);
    EXPECT_FALSE(PackageManager::Instance().CanRequestPackageInstalls());
    // The permission stays denied here, so the changed answer comes from the level alone.
    Build::SetSdkIntForTesting(25);
    EXPECT_TRUE(PackageManager::Instance().CanRequestPackageInstalls());

    EXPECT_FALSE(PackageManager::Instance().HasSystemFeature(PackageManager::FeatureMicrophone));
    PackageManager::Instance().SetFeature(PackageManager::FeatureMicrophone, true);
    EXPECT_TRUE(PackageManager::Instance().HasSystemFeature(PackageManager::FeatureMicrophone));
}

TEST_F(SystemTest, AssetsAreReadByNameAndStayInTheirFolder) {
    const auto folder = harness.Home() / "assets";
    // An ofstream does not create missing folders; without this the write below would fail
    // silently.
    std::filesystem::create_directories(folder);
    // The temporary stream is destroyed at the end of the statement, which completes the file
    // before Open reads it.
    std::ofstream(folder / "appsettings.json") << R"({"a":1})";
    AssetManager::Instance().SetDirectoryForTesting(folder.string());
    EXPECT_EQ(AssetManager::Instance().Open("appsettings.json"), R"({"a":1})");
    EXPECT_THROW(AssetManager::Instance().Open("missing.json"), Core::IOException);
    // A name that leaves the folder is refused as a bad argument, which callers can tell apart
    // from the IOException for a missing asset.
    EXPECT_THROW(AssetManager::Instance().Open("../config/x"), Core::ArgumentException);
    EXPECT_THROW(AssetManager::Instance().Open("/etc/passwd"), Core::ArgumentException);
    AssetManager::Instance().AddForTesting("memory.json", "{}");
    EXPECT_EQ(AssetManager::Instance().Open("memory.json"), "{}");
}

TEST_F(SystemTest, CultureIsSettableAtRunTime) {
    Culture::SetCurrent("cs-CZ");
    Culture::SetCurrentUi("en-US");
    EXPECT_EQ(Culture::Current(), "cs-CZ");
    EXPECT_EQ(Culture::CurrentUi(), "en-US");
    EXPECT_EQ(Culture::LanguageOf("cs-CZ"), "cs");
    // Two decimals pad 1234.5 to 1234,50 with the Czech comma, and no thousands separator is
    // added.
    EXPECT_EQ(Culture::FormatNumber(1234.5, 2, "cs-CZ"), "1234,50");
    EXPECT_EQ(Culture::FormatNumber(1234.5, 1, Culture::Invariant()), "1234.5");
}


// On the system clock the elapsed real time is the boot-time clock, which also counts suspend, so
// it is never behind the monotonic uptime.
TEST(SystemClockTest, ElapsedRealtimeOnTheSystemClockCountsFromBoot) {
    // With a replaced clock the comparison with CLOCK_BOOTTIME would mean nothing, so the test
    // stops here.
    ASSERT_EQ(Core::Clock::Current(), Core::Clock::System());
    timespec boot{};
    ASSERT_EQ(clock_gettime(CLOCK_BOOTTIME, &boot), 0);
    // The seconds are widened before multiplying, and the nanoseconds are cut to whole
    // milliseconds: 5 s and 999999 ns give 5000. Rounding down keeps this value from passing the
    // reading taken after it.
    const std::int64_t bootMillis = static_cast<std::int64_t>(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000;
    const auto elapsed = SystemClock::ElapsedRealtime();
    EXPECT_GE(elapsed, bootMillis);
    EXPECT_LT(elapsed - bootMillis, 60 * 1000);
    EXPECT_GE(elapsed, SystemClock::UptimeMillis());
}

}  // namespace
}  // namespace Tavro::Platform::Tests
