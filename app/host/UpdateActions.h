#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/async/Task.h"
#include "core/logging/Logger.h"
#include "core/updates/UpdateOffer.h"

namespace Tavro::Core {
class IAppSettings;
class IUpdateChecker;
}  // namespace Tavro::Core
namespace Tavro::Platform {
class Activity;
}

namespace Tavro::App {

class UpdateInstaller;
class UpdatePackageDownloader;

// The screens' side of the self-update: the automatic check of the main browse screen (at most
// once per interval, skipping a version the viewer declined), the viewer's own check from the
// settings, the offer dialog, and the download and installation of an accepted offer. One check
// and one download-and-install run at a time; a call while one runs returns at once. Main thread:
// every awaited step continues there. A missing activity is an ArgumentNullException.
class UpdateActions : public std::enable_shared_from_this<UpdateActions> {
public:
    // Made with make_shared (the registration does).
    UpdateActions(std::shared_ptr<Core::IUpdateChecker> checker, std::shared_ptr<Core::IAppSettings> settings,
                  std::shared_ptr<UpdatePackageDownloader> downloader, std::shared_ptr<UpdateInstaller> installer,
                  Core::Logger logger = {});

    // Deletes packages of installed versions, then checks when a check is due; an answered check is
    // recorded; an available version that was not declined is offered.
    Core::Task<> CheckAutomaticallyAsync(Platform::Activity* activity, std::int64_t versionCode,
                                         Core::CancellationToken cancellationToken = {});
    // The viewer's check: neither the interval nor a declined version holds it back; an answered
    // check is recorded; no answer or up to date is told in a long toast, an update is offered.
    Core::Task<> CheckManuallyAsync(Platform::Activity* activity, std::int64_t versionCode);
    // The offer dialog: version name, size and release notes; install starts DownloadAndInstallAsync.
    void ShowOffer(Platform::Activity* activity, Core::UpdateOffer offer);
    // Downloads the package (long toasts for its progress and failures) and hands it to the installer.
    Core::Task<> DownloadAndInstallAsync(Platform::Activity* activity, Core::UpdateOffer offer);
    // Asks the viewer to allow installing, then opens the system's settings page for it.
    void ShowInstallPermissionPrompt(Platform::Activity* activity);

    // Bytes in B, KB, MB or GB (dividing by 1024, GB at most) with at most one decimal in the
    // current culture: 1023 → "1023 B", 1536 → "1.5 KB", 5 × 1024⁴ → "5120 GB".
    static std::string FormatBytes(std::int64_t count);

    // Whether a check or a download-and-install is running now.
    bool IsChecking() const noexcept { return m_checking.load(); }
    bool IsInstalling() const noexcept { return m_installing.load(); }

private:
    std::shared_ptr<Core::IUpdateChecker> m_checker;
    std::shared_ptr<Core::IAppSettings> m_settings;
    std::shared_ptr<UpdatePackageDownloader> m_downloader;
    std::shared_ptr<UpdateInstaller> m_installer;
    Core::Logger m_logger;
    std::atomic<bool> m_checking{false};
    std::atomic<bool> m_installing{false};
};

}  // namespace Tavro::App
