#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

class Configuration;
class UpdateActions;

// Small helpers of the host: the backend's base address and the installed version.
class AppHelpers {
public:
    // The backend's base address, ending in '/': the configured one, or the built-in default
    // when none is configured. None for a value that is not an absolute address, and for any but
    // https (or http to a numeric 127.x host, for local tests), since requests carry the
    // installation's data. A missing configuration is an argument error.
    static std::optional<std::string> GetBackendBaseAddress(const Configuration* configuration);
    // The installed version code (the long code from API 28 on); 0 when it cannot be read.
    static std::int64_t GetVersionCode(const Platform::Context* context);
    // The installed version name, or "unknown".
    static std::string GetVersionName(const Platform::Context* context);
    // The registered update actions, or none (without a usable backend address they are not
    // registered, and callers leave out what needs them). Needs MainApplication::Services().
    static std::shared_ptr<UpdateActions> GetUpdateActions();
    // Whether an address may carry secrets: https, or http to a numeric loopback host.
    static bool IsSecureAddress(const std::string& address);
};

}  // namespace Tavro::App
