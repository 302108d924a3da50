#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/logging/Logger.h"
#include "core/updates/IUpdatePackageInstaller.h"
#include "platform/app/BroadcastReceiver.h"

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

class UpdatePackageDownloader;

// Installs a downloaded update package through the platform's package-installer sessions; the
// platform's answer arrives at InstallStatusReceiver. Only files inside the downloader's package
// folder are installed. It is also the host's IUpdatePackageInstaller, which the update service
// hands an offer it made: download and digest check first, then the installation; every failure
// raises there (a hash mismatch included).
class UpdateInstaller : public Core::IUpdatePackageInstaller, public std::enable_shared_from_this<UpdateInstaller> {
public:
    // Results of InstallPackage.
    static constexpr std::int32_t Committed = 0;   // the platform goes on (and may ask the viewer)
    static constexpr std::int32_t NotAllowed = 1;  // this application may not install packages
    static constexpr std::int32_t Failed = 2;

    // The application context outlives the installer. The logger may be a null logger; without a
    // downloader no path is in the package folder and InstallAsync refuses. Made with make_shared.
    UpdateInstaller(Platform::Context& context, Core::Logger logger = {},
                    std::shared_ptr<UpdatePackageDownloader> downloader = nullptr);

    // True below API 26; from 26 on, whether the platform lets this application install packages.
    bool CanInstallPackages() const;
    // From API 26 on: opens the system's page where the viewer allows this application to install
    // packages; below it nothing.
    void OpenInstallPermissionSettings() const;
    // Writes the package into a new session and commits it with a status receiver. A blank path is
    // an ArgumentException ("packageFilePath"). A session that fails before its commit is abandoned.
    std::int32_t InstallPackage(const std::string& packageFilePath);

    Core::Task<> InstallAsync(Core::UpdateOffer offer, Core::UpdateProgress progress = {},
                              Core::CancellationToken cancellationToken = {}) override;

    // Whether this process committed the session and has not had its final status yet.
    static bool IsOwnSession(std::int32_t sessionId);
    // Tests: runs after the package was copied into a session, before the commit (a throw there
    // stands for a failed copy).
    static void SetAfterCopyHookForTesting(std::function<void(std::int32_t sessionId)> hook);
    static void ResetForTesting();

private:
    friend class InstallStatusReceiver;
    static void ForgetSession(std::int32_t sessionId);

    Platform::Context* m_context;
    Core::Logger m_logger;
    std::shared_ptr<UpdatePackageDownloader> m_downloader;
};

// Hears the install sessions' statuses. It acts only on statuses of sessions this process
// committed (others are logged and ignored), so no sender can make it start an intent: a pending
// user action starts the platform's confirmation screen, a success needs nothing, anything else
// abandons the session and shows the platform's message (or the localized install failure) as a
// long toast.
class InstallStatusReceiver : public Platform::BroadcastReceiver {
public:
    static constexpr const char* ClassName = "InstallStatusReceiver";
    void OnReceive(Platform::Context* context, const Platform::Intent* intent) override;
};

}  // namespace Tavro::App
