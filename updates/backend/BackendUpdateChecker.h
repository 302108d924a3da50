#pragma once

// Asks the system's backend for the newest version: GET <base>updates/latest?versionCode=&device=
// &kind=. 204 means up to date; 200 carries an offer:
//   {"versionCode": 10300, "versionName": "1.3.0", "packageUrl": "https://…", "sha256": "<64 hex>",
//    "sizeBytes": 123, "publishedAt": "<ISO 8601 with offset>", "releaseNotes": "…", "logNumber": 5}
//
// One instance serves IUpdateChecker and IUpdateService:
// - CheckAsync never fails on the backend's account: transport failures, HTTP time-outs, failed
//   statuses and malformed answers are Kind NoAnswer (logged); 204 and an offer that is not newer
//   are UpToDate; Available needs an https package address and a 64-digit hexadecimal SHA-256
//   (otherwise NoAnswer with a warning). The caller's own cancellation raises.
// - CheckForUpdateAsync checks the installed version and raises what CheckAsync turns into
//   NoAnswer (HttpRequestException, TimeoutException).
// - DownloadUpdateAsync accepts only a package address this instance offered and hands that
//   offer to the options' IUpdatePackageInstaller (none: InvalidOperationException).
// - GetStatusAsync reports when a check last got an answer.
// Thread-safe; tasks complete on the HTTP client's threads.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/http/IHttpClient.h"
#include "core/logging/Logger.h"
#include "core/updates/IUpdateChecker.h"
#include "core/updates/IUpdatePackageInstaller.h"
#include "core/updates/IUpdateService.h"

namespace Tavro::Updates::Backend {

struct BackendUpdateCheckerOptions {
    // Fetches, verifies and installs an offered package; none: downloads are refused.
    std::shared_ptr<Core::IUpdatePackageInstaller> Installer;
    // The installed version code that CheckForUpdateAsync reports; none: this build's
    // (major × 10000 + minor × 100 + patch, as the platform's Build::VersionCode).
    std::function<std::int64_t()> InstalledVersionCode;
};

namespace detail {
struct CheckerState;
}

class BackendUpdateChecker final : public Core::IUpdateChecker, public Core::IUpdateService {
public:
    template <class T = void>
    using Task = Core::Task<T>;

    // The relative path of the update resource.
    static constexpr std::string_view ResourcePath = "updates/latest";

    // `baseAddress`: the backend's absolute http(s) address (none or anything else: every check
    // is NoAnswer without a request). `deviceName` and `deviceKind` are sent with every check.
    BackendUpdateChecker(std::shared_ptr<Core::IHttpClient> httpClient, std::optional<std::string> baseAddress,
                         std::string deviceName, std::string deviceKind,
                         std::shared_ptr<Core::LoggerFactory> loggerFactory = nullptr,
                         BackendUpdateCheckerOptions options = {});
    ~BackendUpdateChecker() override;

    bool IsConfigured() const noexcept;

    Task<Core::UpdateOffer> CheckAsync(std::int64_t installedVersionCode,
                                       Core::CancellationToken cancellationToken = {}) override;

    Task<Core::UpdateStatus> GetStatusAsync(std::optional<std::string> reserved,
                                            Core::CancellationToken cancellationToken = {}) override;
    Task<> DownloadUpdateAsync(std::string packageSource, Core::UpdateProgress progress = {},
                               Core::CancellationToken cancellationToken = {}) override;
    Task<std::optional<Core::UpdateOffer>> CheckForUpdateAsync(Core::CancellationToken cancellationToken = {}) override;

    // This build's version code (major × 10000 + minor × 100 + patch).
    static std::int64_t BuildVersionCode() noexcept;

private:
    std::shared_ptr<detail::CheckerState> m_state;
};

}  // namespace Tavro::Updates::Backend
