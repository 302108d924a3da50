#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Tavro::Platform {

class Activity;
class Application;
class AssetManager;
class AudioManager;
class BroadcastReceiver;
class Intent;
class IntentFilter;
class PackageManager;
class Resources;
class SharedPreferences;
class Window;
class WindowManager;

// What a screen reaches through its context: the application, resources, folders, preferences,
// package information and starting other components.
class Context : public std::enable_shared_from_this<Context> {
public:
    static constexpr int ModePrivate = 0;
    static constexpr int PermissionGranted = 0;
    static constexpr int PermissionDenied = -1;

    virtual ~Context() = default;

    // The application (none before one was created).
    Application* GetApplicationContext() const;
    std::string GetPackageName() const;
    Resources& GetResources() const;
    PackageManager& GetPackageManager() const;
    AssetManager& GetAssets() const;

    // Folders; none when the folder is missing and cannot be made.
    std::optional<std::filesystem::path> GetFilesDir() const;
    std::optional<std::filesystem::path> GetCacheDir() const;
    // A folder of a type under the data folder, made when missing.
    std::optional<std::filesystem::path> GetExternalFilesDir(const std::string& type) const;

    // The plain preference store of the name (files in the configuration folder).
    std::shared_ptr<SharedPreferences> GetSharedPreferences(const std::string& name, int mode = ModePrivate) const;

    // Starts an activity (or records an external start); throws ActivityNotFoundException.
    virtual void StartActivity(const Intent& intent);
    // Service starts are recorded; a service registered with ServiceHost is then run.
    void StartService(const Intent& intent);
    void StartForegroundService(const Intent& intent);
    // Recorded, then delivered on the main thread (see BroadcastManager); callable from any thread.
    void SendBroadcast(const Intent& intent);
    // The receiver hears matching implicit broadcasts with this context until unregistered.
    void RegisterReceiver(std::shared_ptr<BroadcastReceiver> receiver, const IntentFilter& filter);
    // Throws ArgumentException when it is not registered.
    void UnregisterReceiver(const std::shared_ptr<BroadcastReceiver>& receiver);

    int CheckSelfPermission(const std::string& permission) const;

    // System services; none when the device lacks them.
    std::shared_ptr<WindowManager> GetWindowManager() const;
    std::shared_ptr<AudioManager> GetAudioManager() const;

    // An activity context answers itself; others none.
    virtual Activity* AsActivity() { return nullptr; }
    // Whether UI shown over this context can still appear (false for finished activities).
    virtual bool CanShowUi() const { return true; }
};

}  // namespace Tavro::Platform
