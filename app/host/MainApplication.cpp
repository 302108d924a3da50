/*
 * Starts the application and wires its services together. OnCreate sets up logging, libVLC and the
 * image loader, lets RegisterServices fill a collection, builds the provider from it and publishes
 * that in the process-wide HostState; only then do the language, the crash handling, Cast and the
 * start-up coroutines follow, since they need the provider. The coroutines fetch it through
 * Services() and catch their own failures, so a start without a network or a session still reaches
 * the screens. RegisterServices mostly records factories that run later, and the configuration
 * decides which of them are registered.
 */
#include "app/host/MainApplication.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/streamsearch/StreamSearchFragment.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "app/backend/BackendClient.h"
#include "app/backend/BackendRecordActivity.h"
#include "app/browse/MainBrowseActivity.h"
#include "app/details/DetailsActivity.h"
#include "app/backend/BackendRecordsClient.h"
#include "app/backend/FeedbackService.h"
#include "app/host/ActivityTracker.h"
#include "app/host/AppHelpers.h"
#include "app/host/AppService.h"
#include "app/host/Configuration.h"
#include "app/host/ConfigurationValues.h"
#include "app/host/GlobalErrorHandler.h"
#include "app/host/HostNames.h"
#include "app/host/LauncherActivity.h"
#include "app/host/LauncherGates.h"
#include "app/host/LoggingSetup.h"
#include "app/host/SettingsStores.h"
#include "app/host/UpdateActions.h"
#include "app/host/UpdateInstaller.h"
#include "app/host/UpdatePackageDownloader.h"
#include "app/player/CastOptionsProvider.h"
#include "app/player/PlayerActivity.h"
#include "app/tvhome/JobNotificationService.h"
#include "platform/app/Service.h"
#include "app/tvhome/HomeScreenNames.h"
#include "app/tvhome/HomeScreenPublishing.h"
#include "app/settings/HomeScreenPublishers.h"
#include "app/tvhome/PreviewChannelPublisher.h"
#include "app/tvhome/WatchNextPublisher.h"
#include "app/tvhome/LibrarySearchProvider.h"
#include "platform/content/ContentProvider.h"
#include "app/host/WebLinkOpener.h"
#include "app/catalogue/TitleGridActivity.h"
#include "app/settings/SettingsScreens.h"
#include "app/settings/ManualUpdateCheck.h"
#include "app/player/PlayerActivity.h"
#include "app/uikit/ImageLoader.h"
#include "app/catalogue/CategoryGridActivity.h"
#include "app/catalogue/CategoryGridFragment.h"
#include "app/catalogue/CategoryRowsFragment.h"
#include "app/catalogue/ItemListFragment.h"
#include "app/catalogue/RowsPageFragment.h"
#include "app/catalogue/CategoryRowsActivity.h"
#include "app/catalogue/ItemListActivity.h"
#include "app/catalogue/ItemListNavigation.h"
#include "app/catalogue/RowsPageActivity.h"
#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/catalogue/IStreamSource.h"
#include "core/di/ServiceCollection.h"
#include "core/jobservice/JobService.h"
#include "core/jobservice/JobStore.h"
#include "core/lists/CatalogCache.h"
#include "core/lists/CatalogQueries.h"
#include "core/playback/PlaybackEngineOptions.h"
#include "core/profiles/PreferenceDefaults.h"
#include "core/profiles/ProfileStore.h"
#include "core/profiles/StartupCoordinator.h"
#include "core/search/StreamNames.h"
#include "core/search/StreamResolver.h"
#include "core/search/TitleSearchService.h"
#include "core/settingobjects/PlaybackEngineSettings.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "core/settingobjects/UpdateStateSetting.h"
#include "core/settingobjects/UpdateSwitchSetting.h"
#include "core/settings/AppSettings.h"
#include "core/settings/PreferenceKeys.h"
#include "core/updatelogic/StartupUpdateJob.h"
#include "core/updates/IUpdateChecker.h"
#include "core/updates/IUpdatePackageInstaller.h"
#include "core/updates/IUpdateService.h"
#include "metadata/fake/DemoMetadataProvider.h"
#include "metadata/tmdb/TmdbMetadataProvider.h"
#include "net/curl/CurlHttpClient.h"
#include "platform/Platform.h"
#include "platform/app/ActivityRegistry.h"
#include "platform/content/AssetManager.h"
#include "platform/content/SharedPreferences.h"
#include "platform/os/Build.h"
#include "platform/os/Culture.h"
#include "platform/os/Folders.h"
#include "platform/view/View.h"
#include "playback/libvlc/LibVlcInstance.h"
#include "resources/UiTexts.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "security/openssl/Pbkdf2PinHasher.h"
#include "sources/fake/DemoMediaLocation.h"
#include "sources/fake/DemoStreamSource.h"
#include "sources/webshare/WebshareClient.h"
#include "sources/webshare/WebshareCredentials.h"
#include "sources/webshare/WebshareStreamSource.h"
#include "storage/sqlite/SqliteDatabase.h"
#include "storage/sqlite/SqliteKeyValueStore.h"
#include "storage/sqlite/SqliteLibraryStore.h"
#include "storage/sqlite/SqliteMediaDetailsStore.h"
#include "storage/sqlite/SqliteRecentQueryStore.h"
#include "storage/sqlite/SqliteStoreB.h"
#include "storage/sqlite/SqliteStoreC.h"
#include "storage/sqlite/SqliteStoreE.h"
#include "storage/sqlite/SqliteTrackPreferenceStore.h"
#include "subtitles/opensubtitles/OpenSubtitlesProvider.h"
#include "trailers/youtube/YouTubeTrailerProvider.h"
#include "updates/backend/BackendUpdateChecker.h"

namespace Tavro::App {

namespace {

using Core::ServiceProvider;

// The process-wide values behind MainApplication's static methods. The mutex guards the provider,
// the start-up task and outcome, the configuration and the timings, and is held only for short
// copies and swaps, not across an await. The hooks are handed out by reference without it, so set
// them before OnCreate, which reads them at several steps.
struct HostState {
    std::mutex mutex;
    std::shared_ptr<ServiceProvider> services;
    // Already completed with false, so code that awaits the start-up before OnCreate has set the
    // real task gets an answer at once instead of hanging.
    Core::Task<bool> startupTask = Core::Task<>::FromResult(false);
    MainApplication::StartupOutcome outcome = MainApplication::StartupOutcome::NoToken;
    std::shared_ptr<Configuration> configuration;
    // Weak, so this state does not keep the application object alive; GetDataDirectory has to lock
    // it and handle a missing one.
    std::weak_ptr<Platform::Context> context;
    MainApplication::TestHooks hooks;
    MainApplication::StartupTimings timings;
};

using Stopwatch = std::chrono::steady_clock;

// Uses the steady clock, so a change of the wall clock during start-up can't distort a timing. The
// cast cuts off fractions: 1,500 ns counts as 1 microsecond.
std::chrono::microseconds Since(Stopwatch::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Stopwatch::now() - start);
}

// Made on first use and deliberately not deleted: no destructor runs at process exit, so threads
// and static objects that finish late can still reach the state and its mutex.
HostState& State() {
    static auto* state = new HostState();
    return *state;
}

// Falls back to the process default when the provider has no factory, so it also works with a
// sparsely filled provider. Loggers below has no such fallback.
Core::Logger LoggerFor(ServiceProvider& provider, const char* category) {
    auto factory = provider.GetService<Core::LoggerFactory>();
    return (factory ? factory : Core::LoggerFactory::Default())->CreateLogger(category);
}

std::shared_ptr<Core::LoggerFactory> Loggers(ServiceProvider& provider) {
    return provider.GetRequiredService<Core::LoggerFactory>();
}

bool IsDemoValue(const std::optional<std::string>& value) {
    return value && ConfigurationValues::EqualsIgnoreCase(*value, HostNames::DemoValue);
}

// Matches the exact, case-sensitive value only. With "offscreen" OnCreate turns the audio output
// off; with "xcb" or no variable at all it stays on.
bool RunsOffscreen() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && std::string(platform) == "offscreen";
}

// libVLC draws into the video view's native window where the window system has them (X11);
// everywhere else its pictures come to the view through memory.
Playback::LibVlc::VideoOutputMode VideoOutputForThisPlatform() {
    return Platform::View::NativeWindowsAvailable() ? Playback::LibVlc::VideoOutputMode::Window
                                                    : Playback::LibVlc::VideoOutputMode::FrameSink;
}

// Registers the source and, next to it, its view as a thumbnail provider. Both source branches of
// RegisterServices go through here, so the two registrations can't drift apart.
void RegisterStreamSource(Core::ServiceCollection& services,
                          std::function<std::shared_ptr<Core::IStreamSource>(ServiceProvider&)> factory) {
    services.AddSingleton<Core::IStreamSource>(std::move(factory));
    // The source's preview pictures, when it offers them.
    services.AddSingleton<Core::IStreamThumbnailProvider>(
        [](ServiceProvider& provider) -> std::shared_ptr<Core::IStreamThumbnailProvider> {
            // The cast yields the source object itself under its other interface, not a second
            // source. Whether it offers pictures is found out only when the thumbnail provider is
            // asked for, so a source without them can still be registered.
            auto thumbnails =
                std::dynamic_pointer_cast<Core::IStreamThumbnailProvider>(provider.GetRequiredService<Core::IStreamSource>());
            if (!thumbnails) throw Core::InvalidOperationException("The stream source offers no preview pictures.");
            return thumbnails;
        });
}

}  // namespace

// ---- process-wide values ----

std::shared_ptr<ServiceProvider> MainApplication::Services() {
    // The caller gets its own reference, so a provider in use stays alive even when SetServices or
    // ResetForTesting replaces it meanwhile.
    std::lock_guard lock(State().mutex);
    return State().services;
}

// For code that can't go on without services: it throws until OnCreate has called SetServices. The
// start-up coroutines use Services() and check for null themselves.
std::shared_ptr<ServiceProvider> MainApplication::RequireServices() {
    auto services = Services();
    if (!services) throw Core::InvalidOperationException("The services are not built yet.");
    return services;
}

void MainApplication::SetServices(std::shared_ptr<ServiceProvider> services) {
    std::lock_guard lock(State().mutex);
    State().services = std::move(services);
}

// Returns the task that is current at the moment of the call. Whoever took it before a later
// SetStartupTask keeps waiting on the earlier one.
Core::Task<bool> MainApplication::StartupTask() {
    std::lock_guard lock(State().mutex);
    return State().startupTask;
}

void MainApplication::SetStartupTask(Core::Task<bool> task) {
    std::lock_guard lock(State().mutex);
    State().startupTask = std::move(task);
}

// Task and outcome change under one lock, so they can't be mixed with those of a concurrent
// SetStartupFailed.
void MainApplication::SetStartupSucceeded() {
    std::lock_guard lock(State().mutex);
    State().startupTask = Core::Task<>::FromResult(true);
    State().outcome = StartupOutcome::Restored;
}

// Leaves the same pair of values as a fresh process: a completed false and NoToken.
void MainApplication::SetStartupFailed() {
    std::lock_guard lock(State().mutex);
    State().startupTask = Core::Task<>::FromResult(false);
    State().outcome = StartupOutcome::NoToken;
}

// Also reads NoToken while the session is still being restored, so await StartupTask() first to
// tell "no token stored" from "not known yet".
MainApplication::StartupOutcome MainApplication::LastStartupOutcome() {
    std::lock_guard lock(State().mutex);
    return State().outcome;
}

// Null until RegisterServices has built the configuration, and again after ResetForTesting.
std::shared_ptr<const Configuration> MainApplication::CurrentConfiguration() {
    std::lock_guard lock(State().mutex);
    return State().configuration;
}

MainApplication::TestHooks& MainApplication::Hooks() { return State().hooks; }

MainApplication::StartupTimings MainApplication::LastStartupTimings() {
    std::lock_guard lock(State().mutex);
    return State().timings;
}

// Puts back the shared state here and in the classes that keep statics of their own. The hooks are
// cleared too, so a test has to set its hooks after this call. The application context and the
// last timings stay as they are.
void MainApplication::ResetForTesting() {
    std::shared_ptr<ServiceProvider> services;
    {
        std::lock_guard lock(State().mutex);
        // Only moved out under the lock; the provider is released after it. Destroying services
        // can run code that calls Services(), and the mutex is not recursive, so releasing them
        // inside the block could deadlock.
        services = std::move(State().services);
        State().startupTask = Core::Task<>::FromResult(false);
        State().outcome = StartupOutcome::NoToken;
        State().configuration.reset();
        State().hooks = TestHooks{};
    }
    services.reset();
    AppServiceCache::SetSession(nullptr);
    LauncherGates::SetCurrent(LauncherGates::Defaults());
    LauncherActivity::ResetForTesting();
    GlobalErrorHandler::ResetForTesting();
    ImageLoader::ResetForTesting();
    UpdateInstaller::ResetForTesting();
    PlayerActivity::ResetForTesting();
    ItemListNavigation::ResetForTesting();
    Cast::CastContext::ResetSharedInstance();
}

// Ties class names to the types that are made from them, so it has to run before a screen,
// fragment or receiver is started by name. A new screen needs its line here.
void MainApplication::RegisterActivities() {
    auto& registry = Platform::ActivityRegistry::Instance();
    registry.RegisterActivity<LauncherActivity>(LauncherActivity::ClassName);
    registry.RegisterActivity<BackendRecordActivity>(BackendRecordActivity::ClassName);
    registry.RegisterActivity<MainBrowseActivity>(MainBrowseActivity::ClassName);
    registry.RegisterActivity<StreamSearchActivity>(StreamSearchActivity::ClassName);
    // Made again by name when its screen is re-created.
    registry.RegisterFragment<StreamSearchFragment>(StreamSearchFragment::ClassName);
    SettingsScreens::RegisterActivities();
    registry.RegisterReceiver<InstallStatusReceiver>(InstallStatusReceiver::ClassName);
    // The notification service is entered twice on purpose: as a component name in the registry,
    // and with its type at the ServiceHost. The search provider below follows the same pattern
    // with the ContentResolver, which gets a factory instead of an object.
    registry.RegisterComponent(JobNotificationService::ClassName, "service");
    Platform::ServiceHost::Instance().Register<JobNotificationService>(JobNotificationService::ClassName);
    registry.RegisterComponent("LibrarySearchProvider", "provider");
    Platform::ContentResolver::Instance().RegisterProvider(
        HomeScreenNames::SearchAuthority, [] { return std::make_shared<LibrarySearchProvider>(); });
    registry.RegisterActivity<PlayerActivity>(PlayerActivity::ClassName);
    registry.RegisterActivity<TitleGridActivity>(TitleGridActivity::ClassName);
    registry.RegisterActivity<RowsPageActivity>(RowsPageActivity::ClassName);
    registry.RegisterActivity<CategoryRowsActivity>(CategoryRowsActivity::ClassName);
    registry.RegisterActivity<CategoryGridActivity>(CategoryGridActivity::ClassName);
    registry.RegisterActivity<ItemListActivity>(ItemListActivity::ClassName);
    registry.RegisterFragment<RowsPageFragment>(RowsPageFragment::ClassName);
    registry.RegisterFragment<CategoryRowsFragment>(CategoryRowsFragment::ClassName);
    registry.RegisterFragment<CategoryGridFragment>(CategoryGridFragment::ClassName);
    registry.RegisterFragment<ItemListFragment>(ItemListFragment::ClassName);
    registry.RegisterActivity<DetailsActivity>(DetailsActivity::ClassName);
}

// ---- start-up ----

void MainApplication::OnCreate() {
    // Taken before the platform's own start, so Total covers that as well. It ends once the
    // start-up coroutines have been launched, not when they finish.
    const auto started = Stopwatch::now();
    StartupTimings timings;
    // 1. The platform's own start.
    Platform::Application::OnCreate();
    // Needs the application to be owned by a shared_ptr already; otherwise shared_from_this
    // throws. From here on GetDataDirectory() without arguments can find the context.
    State().context = shared_from_this();
    // The process logger exists from the start, so libVLC logs through it; registration configures it.
    auto loggers = std::make_shared<Core::LoggerFactory>();
    // The same factory object is passed to libVLC below and found again by LoggingSetup::Configure
    // during registration, which then adds the levels and outputs to it. Setting it later would
    // make Configure create a second factory that libVLC doesn't know.
    LoggingSetup::SetLogger(loggers);

    // 2. libVLC, once for the process: it may play the private, cache and demonstration folders.
    std::shared_ptr<Playback::LibVlc::LibVlcInstance> libVlc;
    auto step = Stopwatch::now();
    // With the hook off there is no LibVlcInstance in the collection either, and the playback
    // engine factory asks for one. A test that needs an engine must then register its own in
    // AfterRegistration.
    if (Hooks().CreateLibVlc) {
        Playback::LibVlc::LibVlcInstanceOptions options;
        // The roots are made absolute so that they don't depend on the working directory. A folder
        // the platform doesn't offer is left out instead of adding an empty path.
        if (auto files = GetFilesDir()) options.AllowedRoots.push_back(std::filesystem::absolute(*files));
        if (auto cache = GetCacheDir()) options.AllowedRoots.push_back(std::filesystem::absolute(*cache));
        options.AllowedRoots.push_back(Sources::Fake::DemoMediaFolder());
        options.VideoOutput = VideoOutputForThisPlatform();
        options.AudioOutput = !RunsOffscreen();
        libVlc = Playback::LibVlc::LibVlcInstance::Create(std::move(options), loggers);
    }
    timings.LibVlc = Since(step);

    // 3. The image loader: its cache folder, the shared HTTP client and the folders it may read.
    auto http = std::make_shared<Net::Curl::CurlHttpClient>();
    {
        // The same three folders that libVLC gets, built anew because the libVLC list exists only
        // when its hook is on. Keep both lists in step when a folder is added.
        std::vector<std::filesystem::path> roots;
        if (auto files = GetFilesDir()) roots.push_back(std::filesystem::absolute(*files));
        if (auto cache = GetCacheDir()) roots.push_back(std::filesystem::absolute(*cache));
        roots.push_back(Sources::Fake::DemoMediaFolder());
        // Without a cache folder the loader still gets its client and its roots, only no path for
        // a cache.
        if (auto cache = GetCacheDir()) {
            ImageLoader::Initialize(std::filesystem::absolute(*cache).string(), http, std::move(roots));
        } else {
            ImageLoader::SetSources(http, std::move(roots));
        }
    }

    // 4.-6. The services.
    step = Stopwatch::now();
    Core::ServiceCollection services;
    if (libVlc) services.AddSingleton<Playback::LibVlc::LibVlcInstance>(libVlc);
    // This also registers a factory for IHttpClient. The registration of the existing client comes
    // after it, so that the services and the image loader share one client; keep this order.
    RegisterServices(services, *this);
    // The one shared client, which the image loader already uses.
    services.AddSingleton<Core::IHttpClient>(std::static_pointer_cast<Core::IHttpClient>(http));
    services.AddSingleton<ActivityTracker>(std::make_shared<ActivityTracker>());
    // The last chance to change the collection: it runs after the application's own registrations
    // and before the provider is built from them.
    if (Hooks().AfterRegistration) Hooks().AfterRegistration(services);
    timings.Registration = Since(step);
    step = Stopwatch::now();
    auto provider = services.BuildServiceProvider();
    // Must come before the start-up coroutines are launched. They take the provider from
    // Services() and would end early, or report Unavailable, without it.
    SetServices(provider);
    timings.Provider = Since(step);

    // 7.-8. The UI culture: the device property, else the stored language, else the platform's.
    // The localized texts follow the platform's UI culture.
    Resources::UiTexts::SetCultureSource([] { return Platform::Culture::CurrentUi(); });
    step = Stopwatch::now();
    // Blocks until the stored language has been read, which is why it is timed separately. Waiting
    // here means the culture is settled before the start-up coroutines and the home-screen
    // publishers begin.
    const auto stored = Core::UiLanguageSetting(provider->GetRequiredService<Core::IAppSettings>()).GetAsync().Result();
    timings.Language = Since(step);
    auto culture = ConfigurationValues::GetUiCultureName();
    // The stored language counts only when the device property is absent. With no property and
    // "de-DE" stored, both cultures become "de-DE"; with neither, the platform's culture is left
    // untouched. An empty text changes nothing either.
    if (!culture) culture = stored;
    if (culture && !culture->empty()) {
        // Two settings that have to agree: the localized texts follow the UI culture, the other
        // one is the general culture.
        Platform::Culture::SetCurrent(*culture);
        Platform::Culture::SetCurrentUi(*culture);
    }

    // 9.-10. The start message and the error handler.
    auto logger = LoggerFor(*provider, "MainApplication");
    logger.Information("The application has started (platform level {Level})", Platform::Build::SdkInt());
    GlobalErrorHandler::AfterCrash endProcess;
    // Without the hook the function stays empty, so a test process is not ended by a crash it
    // provokes. _Exit runs no destructors and no exit handlers, so whatever must be kept has to be
    // written before it is called.
    if (Hooks().EndProcessAfterCrash) {
        // The crash is recorded: the process ends, as after any failure nobody handled.
        endProcess = [] { std::_Exit(70); };
    }
    GlobalErrorHandler::Install(*this, logger, std::move(endProcess));
    // The Cast declaration: the shared Cast context is made from these options on first use, and
    // discovers the receivers on the network from then on.
    Cast::CastContextOptions castOptions;
    castOptions.Log = LoggerFor(*provider, "Cast");
    Cast::CastContext::SetOptionsProvider(std::make_shared<CastOptionsProvider>(), std::move(castOptions));

    // The registered tracker is the very object that services resolve, so they see what these
    // callbacks record.
    RegisterActivityLifecycleCallbacks(provider->GetRequiredService<ActivityTracker>());
    // The key and account checks of the settings steps go through the shared client.
    auto shared = provider->GetRequiredService<Core::IHttpClient>();
    // The client comes from the provider, not from the local variable, so these checks use
    // whatever client the collection ended up with. They take it through static functions, as they
    // run in settings steps apart from the provider's own metadata and subtitle objects.
    Metadata::Tmdb::TmdbMetadataProvider::UseKeyTestClient(shared);
    Subtitles::OpenSubtitles::OpenSubtitlesProvider::UseAccountTestClient(shared);

    // 11.-15. The start-up tasks.
    SetStartupTask(InitializeServicesAsync());
    // Started and not awaited: profiles load alongside the session, and the first screen can open
    // before they are there. The dropped task is no loss for error handling, as the coroutine logs
    // its failures itself.
    LoadUserPreferencesAsync();
    // The home-screen publishers, without waiting: Watch Next first.
    HomeScreenPublishing::StartAfterStartupAsync(provider);
    // Has to follow SetStartupTask. It awaits StartupTask(), and before that call it would find
    // the initial completed false and end without an update check.
    RunDeferredStartupAsync();
    timings.Total = Since(started);
    // Published in one go at the end, so LastStartupTimings gives the defaults, not half-filled
    // values, while OnCreate is still running.
    std::lock_guard lock(State().mutex);
    State().timings = timings;
}

// Restores the stream-source session from the stored token and yields true only when the source
// accepted it. A missing or empty token gives NoToken, a null session Refused, and an exception
// such as a failed connection Unavailable. Exceptions derived from std::exception end here, so
// awaiting the start-up task doesn't bring them to the caller.
Core::Task<bool> MainApplication::InitializeServicesAsync() {
    auto provider = Services();
    // A default logger stands in when there is no provider, so the catch block below has something
    // to log to in that case too.
    auto logger = provider ? LoggerFor(*provider, "MainApplication") : Core::Logger();
    auto outcome = StartupOutcome::NoToken;
    bool restored = false;
    try {
        // Thrown inside the try block on purpose: missing services then take the same path as any
        // other failure and end as Unavailable.
        if (!provider) throw Core::InvalidOperationException("The services are not built.");
        auto settings = provider->GetRequiredService<Core::ISettingsStore>();
        auto source = provider->GetRequiredService<Core::IStreamSource>();
        const auto token = co_await settings->GetValueAsync(AppService::SourceCredentialsKey);
        if (!token || token->empty()) {
            logger.Debug("No stored stream-source session");
        } else {
            auto session = co_await source->OpenSessionAsync(*token);
            // Also called with a null session, so after a refusal the cache doesn't go on offering
            // an earlier session.
            AppServiceCache::SetSession(session);
            restored = session != nullptr;
            outcome = restored ? StartupOutcome::Restored : StartupOutcome::Refused;
            if (!restored) logger.Information("The stream source refused the stored session");
        }
    } catch (const std::exception& error) {
        logger.Warning(error, "The stream-source session could not be restored");
        outcome = StartupOutcome::Unavailable;
        restored = false;
    }
    {
        // The outcome is stored before the coroutine returns. Code that has awaited the task
        // therefore reads the final outcome from LastStartupOutcome.
        std::lock_guard lock(State().mutex);
        State().outcome = outcome;
    }
    co_return restored;
}

// Loads the profiles into the IUserPreferences singleton, where other services find them. A
// failure is logged as a warning and the start-up carries on.
Core::Task<> MainApplication::LoadUserPreferencesAsync() {
    auto provider = Services();
    if (!provider) co_return;
    auto logger = LoggerFor(*provider, "MainApplication");
    try {
        co_await provider->GetRequiredService<Core::IUserPreferences>()->LoadAsync();
    } catch (const std::exception& error) {
        logger.Warning(error, "The viewer profiles could not be loaded");
    }
}

// Runs the start-up update check once the session result is known. It ends early in three cases:
// no provider, no restored session, or no update service, which RegisterServices leaves out when
// there is no usable backend address.
Core::Task<> MainApplication::RunDeferredStartupAsync() {
    auto provider = Services();
    if (!provider) co_return;
    auto jobLogger = LoggerFor(*provider, "StartupUpdateJob");
    auto logger = LoggerFor(*provider, "MainApplication");
    try {
        if (!co_await StartupTask()) co_return;
        // Asked for as optional, since a configuration without a backend address is a normal case
        // here and not an error.
        auto updates = provider->GetService<Core::IUpdateService>();
        if (!updates) {
            logger.Debug("No update service is registered; the start-up update check is skipped");
            co_return;
        }
        auto settings = provider->GetRequiredService<Core::IAppSettings>();
        // The job lives in the coroutine's frame and is awaited below, so it outlasts its own run.
        // Failures it reports go to the callback as warnings; what escapes it lands in the catch
        // block as a debug line.
        Core::StartupUpdateJob job(updates, Core::UpdateSwitchSetting(settings), Core::UpdateStateSetting(settings),
                                   [jobLogger](const std::exception& error) {
                                       jobLogger.Warning(error, "The start-up update check failed");
                                   });
        co_await job.RunAsync();
    } catch (const std::exception& error) {
        logger.Debug("The deferred start-up ended early: {Reason}", std::string(error.what()));
    }
}

// ---- configuration ----

std::shared_ptr<Configuration> MainApplication::BuildConfiguration(const Platform::Context& context) {
    ConfigurationBuilder builder;
    try {
        // Covers both a file that can't be opened and one that can't be read as JSON; either way
        // the override layers below are still added.
        builder.AddJson(context.GetAssets().Open(HostNames::ConfigurationFile));
    } catch (const std::exception&) {
        // No packaged file (or an unreadable one): the configuration goes without it.
    }
    // The order of the layers matters: the packaged values come first, then the overrides from the
    // preferences, then those of the device.
    AddPreferenceOverrides(context, builder);
    ConfigurationValues::AddDeviceOverrides(builder);
    return builder.Build();
}

// Lets two values stored in the plain preference file, the stream-source and the metadata switch,
// stand in for the packaged ones. They are read while the configuration is being built, so a
// changed preference takes effect at the next start.
void MainApplication::AddPreferenceOverrides(const Platform::Context& context, ConfigurationBuilder& builder) {
    try {
        auto preferences = context.GetSharedPreferences(HostNames::PlainPreferencesFile, Platform::Context::ModePrivate);
        if (!preferences) return;
        std::map<std::string, std::string> values;
        auto source = preferences->GetString(std::string(Core::PreferenceKeys::StreamSourceSwitchOverrideKey));
        // A missing or blank preference is not entered, so it can't hide the packaged value with
        // an empty one. The check also guards the dereference behind it.
        if (!ConfigurationValues::IsBlank(source)) values[HostNames::SourceSwitchKey] = *source;
        auto metadata = preferences->GetString(std::string(Core::PreferenceKeys::MetadataSwitchOverrideKey));
        if (!ConfigurationValues::IsBlank(metadata)) values[HostNames::MetadataSwitchKey] = *metadata;
        if (!values.empty()) builder.AddInMemory(values);
    } catch (const std::exception&) {
        // An unreadable preference file adds nothing.
    }
}

// Turns the configured number of days into a duration. Missing or unreadable text means 30 days,
// that is 2,592,000,000 ms; zero or a negative number gives no period at all. So "7" yields
// 604,800,000 ms, and "abc" the same as no text.
std::optional<std::chrono::milliseconds> MainApplication::ParseRetentionPeriod(const std::optional<std::string>& text) {
    std::int64_t days = 30;
    if (text) {
        if (auto parsed = ConfigurationValues::ParseInteger(*text)) days = *parsed;
    }
    if (days <= 0) return std::nullopt;
    // Longer than a lifetime counts as keeping everything for a very long time, not an overflow.
    constexpr std::int64_t maxDays = 365LL * 1000;
    // Capped before it is multiplied: the largest value is 365,000 days, or 31,536,000,000,000 ms,
    // which fits easily into 64 bits. Multiplying an unchecked number of days by 24 hours and then
    // converting to milliseconds could overflow.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::hours(24) * std::min(days, maxDays));
}

std::optional<Subtitles::OpenSubtitles::OpenSubtitlesOptions> MainApplication::CreateSubtitleOptions(
    const Configuration& configuration) {
    const auto key = configuration.Get(HostNames::SubtitleApiKeyKey);
    const auto user = configuration.Get(HostNames::SubtitleUserNameKey);
    const auto password = configuration.Get(HostNames::SubtitlePasswordKey);
    // All three values or none: a key without an account, or an account without a key, counts as
    // not configured. The subtitle provider is registered in either case and then gets no options.
    if (ConfigurationValues::IsBlank(key) || ConfigurationValues::IsBlank(user) ||
        ConfigurationValues::IsBlank(password)) {
        return std::nullopt;
    }
    Subtitles::OpenSubtitles::OpenSubtitlesOptions options;
    options.ApiKey = *key;
    options.UserName = *user;
    options.Password = *password;
    options.ClientText = HostNames::SubtitleClientText;
    return options;
}

// Only works out the path and creates nothing. The database factory calls it, so a missing private
// folder shows up when the database is first asked for, not during registration.
std::string MainApplication::GetDatabasePath(const Platform::Context& context) {
    const auto files = context.GetFilesDir();
    if (!files) throw Core::InvalidOperationException("There is no private folder for the database.");
    return (std::filesystem::absolute(*files) / HostNames::DatabaseFile).string();
}

std::string MainApplication::GetDataDirectory(const Platform::Context& context) {
    std::filesystem::path folder;
    if (auto external = context.GetExternalFilesDir(HostNames::DataFolderType)) {
        // Used as it is, because the platform was already asked for the folder of this type. The
        // private fallback is the general files folder and needs the type appended.
        folder = std::filesystem::absolute(*external);
    } else if (auto files = context.GetFilesDir()) {
        folder = std::filesystem::absolute(*files) / HostNames::DataFolderType;
    } else {
        throw Core::InvalidOperationException("There is no private folder for the job data.");
    }
    std::error_code error;
    // An existing folder is fine, and a failure doesn't throw: the path is returned either way,
    // and the one who writes there meets the problem.
    std::filesystem::create_directories(folder, error);
    return folder.string();
}

std::string MainApplication::GetDataDirectory() {
    // Fails before OnCreate has stored the context, and again once the application object is gone.
    auto context = State().context.lock();
    if (!context) throw Core::InvalidOperationException("The application is not created.");
    return GetDataDirectory(*context);
}

// ---- registration ----

void MainApplication::RegisterServices(Core::ServiceCollection& services, Platform::Context& context) {
    using namespace Tavro::Storage::Sqlite;
    // The context outlives the provider: both live as long as the application object.
    Platform::Context* appContext = &context;

    // 1.-2. Configuration and logging.
    auto configuration = BuildConfiguration(context);
    {
        // Stored before the other steps, so CurrentConfiguration() works from here on. The
        // factories below take a provider and thus run only once it exists; they may name services
        // that are registered further down, and the order of the steps doesn't limit what they
        // depend on.
        std::lock_guard lock(State().mutex);
        State().configuration = configuration;
    }
    services.AddSingleton<Configuration>(configuration);
    // Called directly rather than left to a factory: it registers the LoggerFactory that the
    // factories below ask for through Loggers().
    LoggingSetup::Configure(services, *configuration, context);
    {
        // The launcher's checks as far as their screens exist.
        auto gates = LauncherGates::Defaults();
        SettingsScreens::FillLauncherGates(gates);
        // Swapped in as a complete set, built from the defaults, so the launcher doesn't see a
        // half-filled one.
        LauncherGates::SetCurrent(std::move(gates));
    }

    // 3. Secrets.
    services.AddSingleton<Core::ISettingsStore>([appContext](ServiceProvider&) -> std::shared_ptr<Core::ISettingsStore> {
        return std::make_shared<EncryptedPreferenceStore>(*appContext);
    });

    // 4. The stream source.
    if (IsDemoValue(configuration->Get(HostNames::SourceSwitchKey))) {
        // Registered under its own type in any case. The IStreamSource registration below makes an
        // object of its own, so the two don't share state.
        services.AddSingleton<Sources::Fake::DemoStreamSource>(
            [](ServiceProvider&) { return std::make_shared<Sources::Fake::DemoStreamSource>(); });
        // Choosing the demonstration source in the configuration is not enough; it must be enabled
        // as well. Otherwise no IStreamSource is registered here, and the real source doesn't step
        // in for it.
        if (ConfigurationValues::IsDemoSourceEnabled()) {
            RegisterStreamSource(services, [](ServiceProvider&) -> std::shared_ptr<Core::IStreamSource> {
                return std::make_shared<Sources::Fake::DemoStreamSource>();
            });
        }
    } else {
        // The credentials object reads from the same settings store that holds the session token,
        // and the client uses the shared HTTP client.
        services.AddSingleton<Sources::Webshare::WebshareClient>([](ServiceProvider& provider) {
            return std::make_shared<Sources::Webshare::WebshareClient>(
                provider.GetRequiredService<Core::IHttpClient>(),
                std::make_shared<Sources::Webshare::WebshareCredentials>(provider.GetRequiredService<Core::ISettingsStore>()),
                Sources::Webshare::WebshareClientOptions{}, Loggers(provider));
        });
        // Resolves to the client registered above, so code that asks for the interface and code
        // that asks for the class work with one object.
        services.AddSingleton<Sources::Webshare::IWebshareApi>(
            [](ServiceProvider& provider) -> std::shared_ptr<Sources::Webshare::IWebshareApi> {
                return provider.GetRequiredService<Sources::Webshare::WebshareClient>();
            });
        RegisterStreamSource(services, [](ServiceProvider& provider) -> std::shared_ptr<Core::IStreamSource> {
            // The source shares the API client but gets an HTTP client of its own, apart from the
            // shared one.
            return std::make_shared<Sources::Webshare::WebshareStreamSource>(
                provider.GetRequiredService<Sources::Webshare::WebshareClient>(),
                std::make_shared<Net::Curl::CurlHttpClient>(), Loggers(provider));
        });
    }

    // 5. One database for every store.
    services.AddSingleton<SqliteDatabase>([appContext](ServiceProvider& provider) {
        // The stores below all ask for this one object instead of opening the file themselves, so
        // they work on one database.
        return std::make_shared<SqliteDatabase>(GetDatabasePath(*appContext), Loggers(provider));
    });

    // 6. Profiles: one store serves the preferences and the current profile.
    services.AddSingleton<Core::ProfileStore>([](ServiceProvider& provider) {
        // Needs IAppSettings, whose per-profile keys in turn need this store. The loop is broken
        // in step 12, which looks the profile up late.
        return std::make_shared<Core::ProfileStore>(provider.GetRequiredService<Core::IAppSettings>(), nullptr,
                                                    Loggers(provider));
    });
    services.AddSingleton<Core::IUserPreferences>([](ServiceProvider& provider) -> std::shared_ptr<Core::IUserPreferences> {
        // This and the next registration hand out the ProfileStore itself. A profile switch made
        // through one interface is therefore seen through the other; two separate stores would
        // drift apart.
        return provider.GetRequiredService<Core::ProfileStore>();
    });
    services.AddSingleton<Core::IProfileContext>([](ServiceProvider& provider) -> std::shared_ptr<Core::IProfileContext> {
        return provider.GetRequiredService<Core::ProfileStore>();
    });

    // 7. PINs.
    services.AddSingleton<Core::StartupCoordinator>([](ServiceProvider& provider) {
        return std::make_shared<Core::StartupCoordinator>(provider.GetRequiredService<Core::IUserPreferences>(), nullptr,
                                                          std::make_shared<Security::OpenSsl::Pbkdf2PinHasher>(),
                                                          Loggers(provider));
    });

    // 8.-9. Library and search history.
    services.AddSingleton<Core::ILibraryStore>([](ServiceProvider& provider) -> std::shared_ptr<Core::ILibraryStore> {
        // Gets the profile context besides the database, as the search history does. The stores of
        // step 10 get the database alone and so can't tell profiles apart.
        return std::make_shared<SqliteLibraryStore>(provider.GetRequiredService<SqliteDatabase>(),
                                                    provider.GetRequiredService<Core::IProfileContext>());
    });
    services.AddSingleton<Core::ISearchHistoryStore>(
        [](ServiceProvider& provider) -> std::shared_ptr<Core::ISearchHistoryStore> {
            return std::make_shared<SqliteStoreB>(provider.GetRequiredService<SqliteDatabase>(),
                                                  provider.GetRequiredService<Core::IProfileContext>());
        });

    // 10. The per-device stores of stream details, track choices and recent streams.
    services.AddSingleton<Core::IMediaDetailsStore>([](ServiceProvider& provider) -> std::shared_ptr<Core::IMediaDetailsStore> {
        return std::make_shared<SqliteMediaDetailsStore>(provider.GetRequiredService<SqliteDatabase>());
    });
    services.AddSingleton<Core::ITrackPreferenceStore>(
        [](ServiceProvider& provider) -> std::shared_ptr<Core::ITrackPreferenceStore> {
            return std::make_shared<SqliteTrackPreferenceStore>(provider.GetRequiredService<SqliteDatabase>());
        });
    services.AddSingleton<Core::IRecentQueryStore>([](ServiceProvider& provider) -> std::shared_ptr<Core::IRecentQueryStore> {
        // The key rule is passed in as a function, so the store keeps its rows under the same keys
        // that RecentStreams::KeyFor gives elsewhere.
        return std::make_shared<SqliteRecentQueryStore>(
            provider.GetRequiredService<SqliteDatabase>(),
            [](const std::string& text) { return Core::RecentStreams::KeyFor(text); });
    });

    // 11. The title search log.
    const auto retention = ParseRetentionPeriod(configuration->Get(HostNames::RetentionDaysKey));
    // The period is captured by value when the services are registered, so it stays fixed for the
    // whole process.
    services.AddSingleton<Core::ITitleSearchLog>([retention](ServiceProvider& provider) -> std::shared_ptr<Core::ITitleSearchLog> {
        return std::make_shared<SqliteStoreE>(provider.GetRequiredService<SqliteDatabase>(), retention);
    });

    // 12. Ordinary settings in the plain preference file; per-profile keys follow the current
    // profile, asked for when a key needs it (so the profile store can live on these settings).
    services.AddSingleton<Core::IAppSettings>([appContext](ServiceProvider& provider) -> std::shared_ptr<Core::IAppSettings> {
        // A plain pointer, because the settings are kept by the provider: an owning reference
        // would form a cycle and neither would be freed. It must not be used after the provider is
        // gone.
        ServiceProvider* resolver = &provider;
        return std::make_shared<Core::AppSettings>(
            std::make_shared<PreferenceStore>(*appContext),
            [resolver](Core::CancellationToken token) {
                // Asked for per call, not when the settings are made. Asking in the factory would
                // run ProfileStore's factory, which asks for these settings again, without end.
                return Core::PreferenceDefaults::GetCurrentProfileIdAsync(
                    resolver->GetRequiredService<Core::IProfileContext>(), token);
            },
            Core::PreferenceKeys());
    });

    // 13. A playback engine of its own for every player, with the viewer's subtitle style.
    services.AddTransient<Core::IPlaybackEngine>([](ServiceProvider& provider) -> std::shared_ptr<Core::IPlaybackEngine> {
        // Each request makes a new engine, but all of them share the one libVLC instance of the
        // process.
        auto instance = provider.GetRequiredService<Playback::LibVlc::LibVlcInstance>();
        // Read when the engine is made and waited for on the calling thread. A changed subtitle
        // style therefore reaches the next engine through this path, not one made earlier.
        const auto style = Core::PlaybackEngineSettings(provider.GetRequiredService<Core::IAppSettings>()).GetAsync().Result();
        return std::make_shared<Playback::LibVlc::LibVlcPlaybackEngine>(instance,
                                                                        Core::PlaybackEngineOptions::FromSettings(style));
    });

    // 14. The metadata provider.
    if (IsDemoValue(configuration->Get(HostNames::MetadataSwitchKey))) {
        services.AddSingleton<Core::IMetadataProvider>([](ServiceProvider&) -> std::shared_ptr<Core::IMetadataProvider> {
            return std::make_shared<Metadata::Fake::DemoMetadataProvider>();
        });
    } else {
        // Read now and copied into the factory, so the factory doesn't depend on this function's
        // local configuration pointer.
        const auto configured = configuration->Get(HostNames::TmdbProviderConfigKey);
        services.AddSingleton<Core::IMetadataProvider>([configured](ServiceProvider& provider) -> std::shared_ptr<Core::IMetadataProvider> {
            Metadata::Tmdb::TmdbMetadataProviderOptions options;
            // The provider's matches go into the common database, so they outlast the process.
            options.MatchStore = std::make_shared<SqliteKeyValueStore>(provider.GetRequiredService<SqliteDatabase>());
            options.LoggerFactory = Loggers(provider);
            return std::make_shared<Metadata::Tmdb::TmdbMetadataProvider>(provider.GetRequiredService<Core::ISettingsStore>(),
                                                                          configured,
                                                                          provider.GetRequiredService<Core::IHttpClient>(),
                                                                          std::move(options));
        });
    }
    services.AddSingleton<Core::IMetadataLookup>([](ServiceProvider& provider) -> std::shared_ptr<Core::IMetadataLookup> {
        // Same pattern as the thumbnails: the metadata provider's own object under a second
        // interface, with an error only when somebody asks for lookups it doesn't have.
        auto lookup = std::dynamic_pointer_cast<Core::IMetadataLookup>(provider.GetRequiredService<Core::IMetadataProvider>());
        if (!lookup) throw Core::InvalidOperationException("The metadata provider offers no lookups.");
        return lookup;
    });

    // 15.-18. Resolver, title search and catalogue lists.
    services.AddSingleton<Core::IStreamResolverStore>(
        [](ServiceProvider& provider) -> std::shared_ptr<Core::IStreamResolverStore> {
            return std::make_shared<SqliteStoreC>(provider.GetRequiredService<SqliteDatabase>());
        });
    services.AddSingleton<Core::StreamResolver>([](ServiceProvider& provider) {
        return std::make_shared<Core::StreamResolver>(
            provider.GetRequiredService<Core::IStreamResolverStore>(), provider.GetRequiredService<Core::IMetadataProvider>(),
            provider.GetRequiredService<Core::IUserPreferences>(), provider.GetRequiredService<Core::IProfileContext>(),
            provider.GetRequiredService<Core::IAppSettings>(), Loggers(provider));
    });
    services.AddSingleton<Core::TitleSearchService>([](ServiceProvider& provider) {
        auto metadata = provider.GetRequiredService<Core::IMetadataProvider>();
        // The cache is made here and held by this service alone, over the same metadata provider
        // that the service gets directly. The catalogue queries below have a separate cache of
        // their own.
        return std::make_shared<Core::TitleSearchService>(std::make_shared<Core::SearchCache>(metadata), metadata);
    });
    services.AddSingleton<Core::CatalogQueries>([](ServiceProvider& provider) {
        auto metadata = provider.GetRequiredService<Core::IMetadataProvider>();
        return std::make_shared<Core::CatalogQueries>(std::make_shared<Core::CatalogCache>(metadata), metadata);
    });

    // 19. Trailers: played when the engine can, else opened in the browser.
    services.AddSingleton<Trailers::YouTube::YouTubeTrailerProvider>([](ServiceProvider&) {
        return std::make_shared<Trailers::YouTube::YouTubeTrailerProvider>(std::make_shared<WebLinkOpener>());
    });
    services.AddSingleton<Core::ITrailerProvider>([](ServiceProvider& provider) -> std::shared_ptr<Core::ITrailerProvider> {
        return provider.GetRequiredService<Trailers::YouTube::YouTubeTrailerProvider>();
    });

    // 20.-21. Subtitles.
    const auto subtitleOptions = CreateSubtitleOptions(*configuration);
    services.AddSingleton<Core::ISubtitleProvider>([subtitleOptions](ServiceProvider& provider) -> std::shared_ptr<Core::ISubtitleProvider> {
        // A copy, because the captured options are const inside the lambda. The logger factory can
        // only be filled in now, as it comes from the provider, and the copy can then be moved
        // away.
        auto options = subtitleOptions;
        if (options) options->LoggerFactory = Loggers(provider);
        return std::make_shared<Subtitles::OpenSubtitles::OpenSubtitlesProvider>(
            provider.GetRequiredService<Core::ISettingsStore>(), std::move(options),
            provider.GetRequiredService<Core::IHttpClient>());
    });

    // 25. The shared HTTP client.
    services.AddSingleton<Core::IHttpClient>([](ServiceProvider&) -> std::shared_ptr<Core::IHttpClient> {
        // Gives code that calls RegisterServices without OnCreate a working client. OnCreate adds
        // its existing client afterwards.
        return std::make_shared<Net::Curl::CurlHttpClient>();
    });

    // The home-screen publishers (the store is the platform's).
    services.AddSingleton<WatchNextPublisher>([appContext](ServiceProvider& provider) {
        return WatchNextPublisher::Create(provider, appContext);
    });
    services.AddSingleton<PreviewChannelPublisher>([appContext](ServiceProvider& provider) {
        return PreviewChannelPublisher::Create(provider, appContext);
    });
    // What the home-screen options step runs after a change.
    services.AddSingleton<HomeScreenPublishers>([](ServiceProvider& provider) {
        // The functions hold the publishers by shared pointer, so they stay valid for as long as
        // someone keeps this object. Nothing is published here, only when a function is called.
        auto publishers = std::make_shared<HomeScreenPublishers>();
        auto watchNext = provider.GetRequiredService<WatchNextPublisher>();
        auto channels = provider.GetRequiredService<PreviewChannelPublisher>();
        publishers->PublishWatchNext = [watchNext](Core::CancellationToken token) { return watchNext->PublishAsync(token); };
        publishers->PublishChannels = [channels](Core::CancellationToken token) { return channels->PublishAsync(token); };
        return publishers;
    });

    // 26. Background jobs: one service for the whole process.
    services.AddSingleton<Core::IJobStore>([appContext](ServiceProvider& provider) -> std::shared_ptr<Core::IJobStore> {
        // The job service below finds its folder by the same function, so store and service work
        // from the same place. The call also creates the folder when it is missing.
        return std::make_shared<Core::JobStore>(GetDataDirectory(*appContext), Loggers(provider));
    });
    services.AddSingleton<Core::IJobService>([appContext](ServiceProvider& provider) -> std::shared_ptr<Core::IJobService> {
        return std::make_shared<Core::JobService>(provider.GetRequiredService<Core::IJobStore>(),
                                                  Core::JobService::CreateOptions(), GetDataDirectory(*appContext),
                                                  provider.GetRequiredService<Core::IHttpClient>(), Loggers(provider));
    });

    // 27. The data service, only with a usable backend address.
    if (auto backend = AppHelpers::GetBackendBaseAddress(configuration.get())) {
        // The address is copied into the factory, so the local variable may go out of scope.
        // Without an address the type is absent from the collection, and its users have to ask for
        // it as optional.
        services.AddSingleton<AppService>([address = *backend](ServiceProvider& provider) {
            return std::make_shared<AppService>(provider.GetRequiredService<Core::IAppSettings>(),
                                                provider.GetRequiredService<Core::IHttpClient>(), address,
                                                LoggerFor(provider, "AppService"));
        });
    }

    // 28.-30. The backend clients: pairing, the problem report and the installation's record. Each
    // reads the address when it is made; without a usable one it reports itself unconfigured.
    services.AddSingleton<BackendClient>([configuration](ServiceProvider& provider) {
        // Unlike the data service above, these three are registered in any case. The lambda shares
        // ownership of the configuration, which keeps it alive until the address is read.
        return std::make_shared<BackendClient>(provider.GetRequiredService<Core::IHttpClient>(),
                                               AppHelpers::GetBackendBaseAddress(configuration.get()), Loggers(provider));
    });
    services.AddSingleton<FeedbackService>([configuration, appContext](ServiceProvider& provider) {
        // Gets the log folder and the version name along with the address. GetLogDirectory throws
        // without a private files folder, so that failure would appear when this service is first
        // asked for.
        return std::make_shared<FeedbackService>(
            provider.GetRequiredService<Core::IHttpClient>(), AppHelpers::GetBackendBaseAddress(configuration.get()),
            LoggingSetup::GetLogDirectory(appContext).string(), AppHelpers::GetVersionName(appContext), Loggers(provider));
    });
    services.AddSingleton<BackendRecordsClient>([configuration](ServiceProvider& provider) {
        return std::make_shared<BackendRecordsClient>(
            provider.GetRequiredService<Core::IAppSettings>(), provider.GetRequiredService<Core::IHttpClient>(),
            AppHelpers::GetBackendBaseAddress(configuration.get()), Loggers(provider));
    });

    // 31.-32. Updates, only with a usable backend address.
    const auto updateAddress = AppHelpers::GetBackendBaseAddress(configuration.get());
    // Ends the whole registration when there is no usable address. A new service that doesn't
    // depend on updates has to go above this line, or it will be missing in such a configuration.
    if (!updateAddress) return;
    services.AddSingleton<Updates::Backend::BackendUpdateChecker>([address = *updateAddress](ServiceProvider& provider) {
        Updates::Backend::BackendUpdateCheckerOptions options;
        // Optional, so the checker can be made without an installer. Asking for it here leads from
        // the checker to the installer and on to the downloader, and none of these asks for the
        // checker, so there is no loop.
        options.Installer = provider.GetService<Core::IUpdatePackageInstaller>();
        // A function rather than a value: the version is looked up when the checker needs it.
        options.InstalledVersionCode = [] { return static_cast<std::int64_t>(Platform::Build::VersionCode()); };
        return std::make_shared<Updates::Backend::BackendUpdateChecker>(
            provider.GetRequiredService<Core::IHttpClient>(), address, HostNames::DeviceNameFallback,
            HostNames::DeviceKind, Loggers(provider), std::move(options));
    });
    services.AddSingleton<Core::IUpdateChecker>([](ServiceProvider& provider) -> std::shared_ptr<Core::IUpdateChecker> {
        // Both update interfaces lead to the one checker, so a check made through one of them and
        // the service used at start-up share their state.
        return provider.GetRequiredService<Updates::Backend::BackendUpdateChecker>();
    });
    services.AddSingleton<Core::IUpdateService>([](ServiceProvider& provider) -> std::shared_ptr<Core::IUpdateService> {
        return provider.GetRequiredService<Updates::Backend::BackendUpdateChecker>();
    });

    // 33. No component takes a core log sink: nothing is registered for it.
    // 34. The package download, into <cache>/updates (the temporary folder without a cache folder).
    std::filesystem::path packageFolder;
    if (auto cache = context.GetCacheDir()) {
        // Only the path is chosen here. The cache folder comes first, then the platform's
        // temporary folder, then that of the standard library, so there is a path even on a system
        // without a private cache.
        packageFolder = std::filesystem::absolute(*cache) / HostNames::PackageFolder;
    } else if (auto temporary = Platform::Folders::TempDir()) {
        packageFolder = std::filesystem::absolute(*temporary) / HostNames::PackageFolder;
    } else {
        packageFolder = std::filesystem::temp_directory_path() / HostNames::PackageFolder;
    }
    services.AddSingleton<UpdatePackageDownloader>([folder = packageFolder.string()](ServiceProvider& provider) {
        return std::make_shared<UpdatePackageDownloader>(provider.GetRequiredService<Core::IHttpClient>(), folder,
                                                         LoggerFor(provider, "UpdatePackageDownloader"));
    });
    // 35. The installer; it is also the package installer the update service hands its offers to.
    services.AddSingleton<UpdateInstaller>([appContext](ServiceProvider& provider) {
        // Shares the downloader with the update actions below, so both work with the same object
        // and folder.
        return std::make_shared<UpdateInstaller>(*appContext, LoggerFor(provider, "UpdateInstaller"),
                                                 provider.GetRequiredService<UpdatePackageDownloader>());
    });
    services.AddSingleton<Core::IUpdatePackageInstaller>(
        [](ServiceProvider& provider) -> std::shared_ptr<Core::IUpdatePackageInstaller> {
            // The same installer object again, so an offer passed on by the checker and an action
            // from a screen meet in one place.
            return provider.GetRequiredService<UpdateInstaller>();
        });
    // 36. The screens' update actions.
    services.AddSingleton<UpdateActions>([](ServiceProvider& provider) {
        // Asks for the checker, the downloader and the installer as required services. That works
        // because they are registered under the same condition, below the address check.
        return std::make_shared<UpdateActions>(
            provider.GetRequiredService<Core::IUpdateChecker>(), provider.GetRequiredService<Core::IAppSettings>(),
            provider.GetRequiredService<UpdatePackageDownloader>(), provider.GetRequiredService<UpdateInstaller>(),
            LoggerFor(provider, "UpdateActions"));
    });
    // The settings' update row checks through them.
    services.AddSingleton<ManualUpdateCheck>([](ServiceProvider& provider) -> std::shared_ptr<ManualUpdateCheck> {
        // A thin adapter that gives the settings the check they expect and leaves the work to the
        // shared UpdateActions. Like the rest of this part, it is absent without a backend
        // address.
        return std::make_shared<UpdateActionsCheck>(provider.GetRequiredService<UpdateActions>());
    });
}

}  // namespace Tavro::App
