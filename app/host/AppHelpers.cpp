/*
 * Checks and completes the backend's base address, reads the installed version and looks up the
 * update actions. A configured address is trimmed, then tested by IsSecureAddress, and leaves only
 * in a form to which a relative path can be appended. Both version readers go through
 * PackageInfoOf and turn its empty result into their own fallback.
 */
#include "app/host/AppHelpers.h"

#include "app/host/Configuration.h"
#include "app/host/ConfigurationValues.h"
#include "app/host/HostNames.h"
#include "app/host/MainApplication.h"
#include "app/host/UpdateActions.h"
#include "core/di/ServiceCollection.h"
#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Uri.h"
#include "platform/content/PackageManager.h"
#include "platform/os/Build.h"

namespace Tavro::App {

namespace {

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::optional<Platform::PackageInfo> PackageInfoOf(const Platform::Context* context) {
    if (!context) throw Core::ArgumentNullException("context");
    auto& packages = context->GetPackageManager();
    try {
        return packages.GetPackageInfo(context->GetPackageName());
    } catch (const Platform::NameNotFoundException&) {
        return std::nullopt;
    }
}

}  // namespace

bool AppHelpers::IsSecureAddress(const std::string& address) {
    const auto uri = Platform::Uri::Parse(address);
    if (!uri.GetScheme() || !uri.GetHost() || uri.GetHost()->empty() || uri.IsOpaque()) return false;
    const std::string scheme = Lower(*uri.GetScheme());
    const std::string host = Lower(*uri.GetHost());
    if (scheme == "https") return true;
    // The digits-and-dots test keeps out names that merely begin like a loopback address: 127.test
    // fails at its first letter, while localhost already fails the prefix test.
    return scheme == "http" && host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string::npos;
}

std::optional<std::string> AppHelpers::GetBackendBaseAddress(const Configuration* configuration) {
    if (!configuration) throw Core::ArgumentNullException("configuration");
    auto value = configuration->Get(HostNames::BackendAddressKey);
    std::string address = ConfigurationValues::IsBlank(value) ? std::string(HostNames::DefaultBackendAddress)
                                                              : ConfigurationValues::Trim(*value);
    if (address.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
    if (!IsSecureAddress(address)) return std::nullopt;
    const auto uri = Platform::Uri::Parse(address);
    // With a query or fragment, an appended path would become part of that instead of the path.
    // The built-in default passes through these same checks.
    if (uri.GetEncodedQuery() || uri.GetFragment()) return std::nullopt;
    // The address cannot be empty here, since a scheme and a host were required above. A base
    // ending in /api becomes /api/.
    if (address.back() != '/') address += '/';
    return address;
}

std::shared_ptr<UpdateActions> AppHelpers::GetUpdateActions() {
    auto services = MainApplication::Services();
    if (!services) return nullptr;
    return services->GetService<UpdateActions>();
}

std::int64_t AppHelpers::GetVersionCode(const Platform::Context* context) {
    const auto info = PackageInfoOf(context);
    if (!info) return 0;
    if (Platform::Build::SdkInt() >= Platform::Build::VersionCodes::P) return info->LongVersionCode;
    return static_cast<std::int64_t>(info->VersionCode);
}

std::string AppHelpers::GetVersionName(const Platform::Context* context) {
    const auto info = PackageInfoOf(context);
    if (!info || info->VersionName.empty()) return HostNames::VersionFallback;
    return info->VersionName;
}

}  // namespace Tavro::App
