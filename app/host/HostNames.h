#pragma once

#include <cstddef>

// The fixed texts of the application host: configuration keys, device property names, file and
// folder names, and the texts of the launch links and extras (the home-screen publishers and the
// library search provider write the same texts the launcher reads).

namespace Tavro::App::HostNames {

// ---- the packaged configuration (keys are compared without regard to case) ----
inline constexpr const char* ConfigurationFile = "appsettings.json";
inline constexpr const char* SourceSwitchKey = "Source";
inline constexpr const char* MetadataSwitchKey = "Metadata";
inline constexpr const char* RetentionDaysKey = "SearchRetentionDays";
// The configured TMDb access value handed to the provider; the metadata set-up check reads it too.
inline constexpr const char* TmdbProviderConfigKey = "TmdbApiKey";
inline constexpr const char* SubtitleApiKeyKey = "OpenSubtitlesApiKey";
inline constexpr const char* SubtitleUserNameKey = "OpenSubtitlesUserName";
inline constexpr const char* SubtitlePasswordKey = "OpenSubtitlesPassword";
inline constexpr const char* SubtitleClientText = "Tavro";
inline constexpr const char* BackendAddressKey = "BackendBaseAddress";
inline constexpr const char* MinimumLevelKey = "LogMinimumLevel";
inline constexpr const char* LevelOverridesSection = "LogLevelOverrides";
// Either switch chooses the demonstration component with this value (any letter case).
inline constexpr const char* DemoValue = "DEMO";
inline constexpr const char* DefaultBackendAddress = "https://api.tavro.tv/";

// The plain preference file (ordinary settings and the two stored switch overrides, whose keys
// are in Core::PreferenceKeys).
inline constexpr const char* PlainPreferencesFile = "tavro_prefs";

// ---- device system properties ----
inline constexpr const char* SourceSwitchProperty = "tavro.source";
inline constexpr const char* MetadataSwitchProperty = "tavro.metadata";
inline constexpr const char* UiCultureProperty = "tavro.ui.culture";
inline constexpr const char* LockDelayProperty = "tavro.lock.delay";
inline constexpr const char* DemoSourceProperty = "tavro.demo.source";
inline constexpr const char* SkipProfileChoiceProperty = "tavro.profiles.skip-choice";
inline constexpr const char* VoiceStateProperty = "tavro.voice.state";
inline constexpr const char* VoiceTestInputProperty = "tavro.voice.test-input";
// A boolean property is on for "true" (any letter case) or exactly "1".
inline constexpr const char* OnText = "true";
inline constexpr const char* OnDigit = "1";

// ---- files and folders ----
inline constexpr const char* EncryptedPreferencesFile = "tavro_vault";
inline constexpr const char* DatabaseFile = "tavro.db";
inline constexpr const char* DataFolderType = "jobs";
inline constexpr const char* LogFolder = "logs";
inline constexpr const char* LogBaseName = "app.log";
// The daily files are app-YYYYMMDD.log; this pattern finds them.
inline constexpr const char* LogFilePattern = "app-*.log";
inline constexpr const char* CrashFile = "crash.json";
inline constexpr const char* VersionFallback = "unknown";
// Update packages: <cache>/updates/tavro-update-<version code>.deb; a download in progress is
// written to <final name>.<random hex>.tmp beside it and renamed once its digest matched.
inline constexpr const char* PackageFolder = "updates";
inline constexpr const char* PackagePrefix = "tavro-update-";
inline constexpr const char* PackageExtension = ".deb";
inline constexpr const char* PackageTemporaryExtension = ".tmp";
// The entry name of the package inside an install session.
inline constexpr const char* InstallSessionEntry = "package.deb";

// ---- backend ----
inline constexpr const char* NoticesPath = "notices";
// What the update check and pairing name this device when the platform gives no model name,
// and its kind.
inline constexpr const char* DeviceNameFallback = "LinuxTvBox";
inline constexpr const char* DeviceKind = "tvhost";

// ---- launch links (tvr://search?q=…, tvr://item?key=…&name=…&detail=…) ----
inline constexpr const char* LinkScheme = "tvr";
inline constexpr const char* SearchLinkHost = "search";
inline constexpr const char* QueryParameter = "q";
inline constexpr const char* LibraryLinkHost = "item";
inline constexpr const char* LinkKeyParameter = "key";
inline constexpr const char* LinkNameParameter = "name";
inline constexpr const char* LinkDetailParameter = "detail";
// The library link's source (written by the desktop search; the launcher does not read it).
inline constexpr const char* LinkSourceParameter = "source";

// ---- launch intents ----
inline constexpr const char* ActionPlayFromSearch = "android.media.action.MEDIA_PLAY_FROM_SEARCH";
inline constexpr const char* ActionSearch = "android.intent.action.SEARCH";
inline constexpr const char* ExtraMediaTitle = "android.intent.extra.title";
inline constexpr const char* ExtraSearchQuery = "query";
// Extras of a home-screen programme.
inline constexpr const char* LaunchKeyExtra = "tavro.launch.key";
inline constexpr const char* LaunchNameExtra = "tavro.launch.name";
inline constexpr const char* LaunchDetailExtra = "tavro.launch.detail";
inline constexpr const char* LaunchSecondDetailExtra = "tavro.launch.detail2";

// The longest launch value taken from outside (a link parameter or an extra); longer ones are refused.
inline constexpr std::size_t MaxLaunchValueBytes = 2048;

}  // namespace Tavro::App::HostNames
