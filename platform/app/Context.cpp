/*
 * Forwards a context's requests to process-wide singletons or to the running platform, and holds
 * no state of its own for them. Calls that need the platform look it up each time with TryCurrent,
 * and they differ in what happens when there is none: some throw, some return null, some skip that
 * step. The Application methods at the end keep the list of lifecycle callbacks, guarded by that
 * object's mutex.
 */
#include "platform/app/Context.h"
#include "platform/app/Service.h"

#include "core/Errors.h"
#include "platform/Platform.h"
#include "platform/app/ActivityManager.h"
#include "platform/app/Application.h"
#include "platform/app/BroadcastManager.h"
#include "platform/app/BroadcastReceiver.h"
#include "platform/app/Intent.h"
#include "platform/content/AssetManager.h"
#include "platform/content/PackageManager.h"
#include "platform/content/Resources.h"
#include "platform/content/SharedPreferences.h"
#include "platform/os/Folders.h"
#include "platform/view/WindowManager.h"

namespace Tavro::Platform {

Application* Context::GetApplicationContext() const {
    auto* platform = Platform::TryCurrent();
    return platform ? platform->GetApplication() : nullptr;
}

std::string Context::GetPackageName() const { return PackageManager::OwnPackageName; }
Resources& Context::GetResources() const { return Resources::Instance(); }
PackageManager& Context::GetPackageManager() const { return PackageManager::Instance(); }
AssetManager& Context::GetAssets() const { return AssetManager::Instance(); }

std::optional<std::filesystem::path> Context::GetFilesDir() const { return Folders::DataDir(); }
std::optional<std::filesystem::path> Context::GetCacheDir() const { return Folders::CacheDir(); }
std::optional<std::filesystem::path> Context::GetExternalFilesDir(const std::string& type) const {
    return Folders::ExternalFilesDir(type);
}

// The mode argument is ignored: the name alone selects the store.
std::shared_ptr<SharedPreferences> Context::GetSharedPreferences(const std::string& name, int) const {
    return SharedPreferences::Open(name);
}

// Throws without a platform rather than returning quietly, so a caller can't take a start that
// went nowhere for a successful one.
void Context::StartActivity(const Intent& intent) {
    auto* platform = Platform::TryCurrent();
    if (!platform) throw Core::InvalidOperationException("No platform is running");
    platform->Activities().StartActivity(this, intent);
}

// The platform is needed just for the record. Without one the service is still handed to
// ServiceHost, unlike StartActivity, which throws.
void Context::StartService(const Intent& intent) {
    if (auto* platform = Platform::TryCurrent()) platform->Activities().RecordStart("service", intent, this);
    ServiceHost::Instance().Start(intent);
}

// Differs from StartService in the recorded kind alone; ServiceHost gets the same call.
void Context::StartForegroundService(const Intent& intent) {
    if (auto* platform = Platform::TryCurrent()) platform->Activities().RecordStart("foreground-service", intent, this);
    ServiceHost::Instance().Start(intent);
}

// Without a platform the broadcast is dropped without an error.
void Context::SendBroadcast(const Intent& intent) {
    if (auto* platform = Platform::TryCurrent()) platform->Broadcasts().SendBroadcast(this, intent);
}

// Passes this context along as the receiver's owner, and throws when there is no platform to hold
// the registration.
void Context::RegisterReceiver(std::shared_ptr<BroadcastReceiver> receiver, const IntentFilter& filter) {
    auto* platform = Platform::TryCurrent();
    if (!platform) throw Core::InvalidOperationException("No platform is running");
    platform->Broadcasts().RegisterReceiver(this, std::move(receiver), filter);
}

void Context::UnregisterReceiver(const std::shared_ptr<BroadcastReceiver>& receiver) {
    auto* platform = Platform::TryCurrent();
    if (!platform) throw Core::InvalidOperationException("No platform is running");
    platform->Broadcasts().UnregisterReceiver(receiver);
}

int Context::CheckSelfPermission(const std::string& permission) const {
    return PackageManager::Instance().CheckPermission(permission);
}

// Makes a new WindowManager on each call, so two results are different objects and should not be
// compared by pointer.
std::shared_ptr<WindowManager> Context::GetWindowManager() const {
    if (!Platform::TryCurrent()) return nullptr;
    return std::make_shared<WindowManager>();
}

std::shared_ptr<AudioManager> Context::GetAudioManager() const {
    auto* platform = Platform::TryCurrent();
    return platform ? platform->GetAudioManager() : nullptr;
}

// Null is rejected here, so readers of the list need no null check. Registering the same object
// twice stores it twice.
void Application::RegisterActivityLifecycleCallbacks(std::shared_ptr<IActivityLifecycleCallbacks> callbacks) {
    if (!callbacks) throw Core::ArgumentNullException("callbacks");
    std::lock_guard lock(m_mutex);
    m_callbacks.push_back(std::move(callbacks));
}

// Removes every entry equal to the pointer, so one call undoes a double registration; an unknown
// pointer changes nothing.
void Application::UnregisterActivityLifecycleCallbacks(const std::shared_ptr<IActivityLifecycleCallbacks>& callbacks) {
    std::lock_guard lock(m_mutex);
    std::erase(m_callbacks, callbacks);
}

// Returns a copy made under the lock, so the caller can run the callbacks without holding it and
// they may register or unregister meanwhile.
std::vector<std::shared_ptr<IActivityLifecycleCallbacks>> Application::LifecycleCallbacks() const {
    std::lock_guard lock(m_mutex);
    return m_callbacks;
}

}  // namespace Tavro::Platform
