#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Tavro::Platform {

class Activity;
class Application;
class AssetManager;
class Intent;
class PackageManager;
class Resources;
class SharedPreferences;
class Window;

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
    // Service starts are recorded.
    void StartService(const Intent& intent);
    void StartForegroundService(const Intent& intent);
    void SendBroadcast(const Intent& intent);

    int CheckSelfPermission(const std::string& permission) const;

    // An activity context answers itself; others none.
    virtual Activity* AsActivity() { return nullptr; }
    // Whether UI shown over this context can still appear (false for finished activities).
    virtual bool CanShowUi() const { return true; }
};

}  // namespace Tavro::Platform
