#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

namespace Tavro::Platform {

class PackageInstaller;

struct PackageInfo {
    std::string PackageName;
    std::string VersionName;
    std::int32_t VersionCode = 0;
    std::int64_t LongVersionCode = 0;
    bool operator==(const PackageInfo&) const = default;
};

// No installed package of that name.
class NameNotFoundException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's own package information, system features and permissions (all settable by tests).
class PackageManager {
public:
    static constexpr const char* OwnPackageName = "app.tavro.tv";
    static constexpr const char* FeatureMicrophone = "android.hardware.microphone";
    static constexpr const char* FeaturePictureInPicture = "android.software.picture_in_picture";
    static constexpr const char* FeatureLeanback = "android.software.leanback";
    static constexpr const char* PermissionRecordAudio = "android.permission.RECORD_AUDIO";
    static constexpr const char* PermissionRequestInstallPackages = "android.permission.REQUEST_INSTALL_PACKAGES";
    static constexpr int PermissionGranted = 0;
    static constexpr int PermissionDenied = -1;

    static PackageManager& Instance();

    // Throws NameNotFoundException for any other package.
    PackageInfo GetPackageInfo(const std::string& packageName, int flags = 0) const;
    bool HasSystemFeature(const std::string& feature) const;
    int CheckPermission(const std::string& permission) const;
    // True below API 26; from 26 on, the install permission's state.
    bool CanRequestPackageInstalls() const;

    // The package installer; none when tests make it absent.
    PackageInstaller* GetPackageInstaller() const;
    void SetPackageInstallerAvailable(bool available);

    void SetFeature(const std::string& feature, bool present);
    void SetPermission(const std::string& permission, bool granted);
    void ResetForTesting();

private:
    PackageManager();
    mutable std::mutex m_mutex;
    std::map<std::string, bool> m_features;
    std::map<std::string, bool> m_permissions;
    bool m_installerAvailable = true;
};

}  // namespace Tavro::Platform
