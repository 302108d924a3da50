/*
 * Answers questions about the program's own package, device features and permissions from two
 * in-memory maps and a flag, all guarded by one mutex; version data comes from Build instead. The
 * constructor fills the defaults through ResetForTesting, so a test reset and a fresh start give
 * the same state. A missing entry means "absent" for a feature but "granted" for a permission.
 */
#include "platform/content/PackageManager.h"

#include "platform/content/PackageInstaller.h"
#include "platform/os/Build.h"

namespace Tavro::Platform {

PackageManager::PackageManager() { ResetForTesting(); }

PackageManager& PackageManager::Instance() {
    static PackageManager manager;
    return manager;
}

PackageInfo PackageManager::GetPackageInfo(const std::string& packageName, int) const {
    if (packageName != OwnPackageName) throw NameNotFoundException("Package not found: " + packageName);
    PackageInfo info;
    info.PackageName = packageName;
    info.VersionName = Build::VersionName();
    info.VersionCode = Build::VersionCode();
    info.LongVersionCode = Build::VersionCode();
    return info;
}

bool PackageManager::HasSystemFeature(const std::string& feature) const {
    std::lock_guard lock(m_mutex);
    auto it = m_features.find(feature);
    return it != m_features.end() && it->second;
}

// The condition groups as (missing or true), then picks the result: an unlisted permission and one
// set to true both give 0, one set to false gives -1.
int PackageManager::CheckPermission(const std::string& permission) const {
    std::lock_guard lock(m_mutex);
    auto it = m_permissions.find(permission);
    // Linux has no permission prompts: anything not denied on purpose is granted.
    return it == m_permissions.end() || it->second ? PermissionGranted : PermissionDenied;
}

// Takes no lock itself, because CheckPermission locks the same non-recursive mutex and would
// deadlock under it.
bool PackageManager::CanRequestPackageInstalls() const {
    if (Build::SdkInt() < Build::VersionCodes::O) return true;
    return CheckPermission(PermissionRequestInstallPackages) == PermissionGranted;
}

// The pointer refers to a process-wide singleton, so callers must not delete it. The lock covers
// only the flag: a pointer handed out earlier stays usable after the flag is cleared.
PackageInstaller* PackageManager::GetPackageInstaller() const {
    std::lock_guard lock(m_mutex);
    return m_installerAvailable ? &PackageInstaller::Instance() : nullptr;
}

void PackageManager::SetPackageInstallerAvailable(bool available) {
    std::lock_guard lock(m_mutex);
    m_installerAvailable = available;
}

void PackageManager::SetFeature(const std::string& feature, bool present) {
    std::lock_guard lock(m_mutex);
    m_features[feature] = present;
}

void PackageManager::SetPermission(const std::string& permission, bool granted) {
    std::lock_guard lock(m_mutex);
    m_permissions[permission] = granted;
}

void PackageManager::ResetForTesting() {
    std::lock_guard lock(m_mutex);
    m_features.clear();
    m_permissions.clear();
    m_installerAvailable = true;
    // This build has no microphone recognizer, no picture-in-picture and no TV home screen.
    m_features[FeatureMicrophone] = false;
    m_features[FeaturePictureInPicture] = false;
    m_features[FeatureLeanback] = false;
}

}  // namespace Tavro::Platform
