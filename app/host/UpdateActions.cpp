/*
 * Checks for a new version, offers it in a dialog and, when the viewer agrees, downloads the
 * package and hands it to the installer. The automatic and the manual check share one running
 * flag, so a second check started meanwhile ends silently; installing has a flag of its own. Both
 * checks show an available version through ShowOffer, whose confirm button starts
 * DownloadAndInstallAsync. The object must be owned by a shared_ptr, because the asynchronous
 * methods call shared_from_this and the dialog takes a weak reference.
 */
#include "app/host/UpdateActions.h"

#include <cmath>

#include "app/host/ContextRef.h"
#include "app/host/UpdateInstaller.h"
#include "app/host/UpdatePackageDownloader.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/settings/IAppSettings.h"
#include "core/updatelogic/UpdateBookkeeping.h"
#include "core/updates/IUpdateChecker.h"
#include "platform/app/Activity.h"
#include "platform/os/Culture.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Core::UpdateBookkeeping;
using Core::UpdateOffer;
using Resources::UiTexts;

namespace {

// Holds a "running" flag for one operation; false when another holds it already.
class RunningFlag {
public:
    // The exchange sets the flag and returns its earlier value in one atomic step: the first
    // caller gets false and holds the flag, a second gets true and does not.
    explicit RunningFlag(std::atomic<bool>& flag) : m_flag(flag), m_held(!flag.exchange(true)) {}
    ~RunningFlag() {
        // Only the holder clears the flag; otherwise a refused second caller would release it
        // while the first is still at work.
        if (m_held) m_flag.store(false);
    }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;
    explicit operator bool() const noexcept { return m_held; }

private:
    std::atomic<bool>& m_flag;
    bool m_held;
};

std::chrono::system_clock::time_point Now() { return Core::Clock::Current()->WallNow(); }

void LongToast(Platform::Context* context, std::string text) {
    Platform::Toast::MakeText(context, std::move(text), Platform::Toast::LengthLong)->Show();
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

}  // namespace

UpdateActions::UpdateActions(std::shared_ptr<Core::IUpdateChecker> checker, std::shared_ptr<Core::IAppSettings> settings,
                             std::shared_ptr<UpdatePackageDownloader> downloader,
                             std::shared_ptr<UpdateInstaller> installer, Core::Logger logger)
    : m_checker(std::move(checker)),
      m_settings(std::move(settings)),
      m_downloader(std::move(downloader)),
      m_installer(std::move(installer)),
      m_logger(std::move(logger)) {
    if (!m_checker) throw Core::ArgumentNullException("checker");
    if (!m_settings) throw Core::ArgumentNullException("settings");
    if (!m_downloader) throw Core::ArgumentNullException("downloader");
    if (!m_installer) throw Core::ArgumentNullException("installer");
}

Core::Task<> UpdateActions::CheckAutomaticallyAsync(Platform::Activity* activity, std::int64_t versionCode,
                                                    Core::CancellationToken cancellationToken) {
    if (!activity) throw Core::ArgumentNullException("activity");
    // Declared before the running flag and so destroyed after it: the flag's destructor still
    // writes into this object.
    auto self = shared_from_this();
    auto screen = RetainContext(activity);
    RunningFlag running(m_checking);
    if (!running) co_return;

    // Runs before the due test, so old packages are cleared out even when no check is due.
    m_downloader->DeleteObsoletePackages(versionCode);
    auto reading = UpdateBookkeeping::GetLastCheckAsync(m_settings, cancellationToken);
    const auto lastCheck = co_await reading;
    if (!UpdateBookkeeping::IsCheckDue(lastCheck, Now())) co_return;

    auto checking = m_checker->CheckAsync(versionCode, cancellationToken);
    const UpdateOffer offer = co_await checking;
    // A check without an answer is not recorded, so the time of the last check stays as it was and
    // the next automatic check is not put off by it.
    if (offer.Kind != UpdateOffer::NoAnswer) {
        auto recording = UpdateBookkeeping::RecordCheckAsync(m_settings, Now(), cancellationToken);
        co_await recording;
    }
    if (offer.Kind != UpdateOffer::Available) co_return;

    auto declining = UpdateBookkeeping::GetDeclinedVersionAsync(m_settings, cancellationToken);
    const auto declined = co_await declining;
    // Only the very same version is held back: after 41 was declined, an offer of 42 is shown.
    if (declined && *declined == offer.VersionCode) {
        m_logger.Information("Version {VersionCode} was declined earlier; it is not offered again", offer.VersionCode);
        co_return;
    }
    ShowOffer(activity, offer);
}

Core::Task<> UpdateActions::CheckManuallyAsync(Platform::Activity* activity, std::int64_t versionCode) {
    if (!activity) throw Core::ArgumentNullException("activity");
    auto self = shared_from_this();
    auto screen = RetainContext(activity);
    RunningFlag running(m_checking);
    if (!running) co_return;

    // Unlike the automatic check this asks at once, without the due test, and shows a version even
    // if it was declined earlier.
    auto checking = m_checker->CheckAsync(versionCode, {});
    const UpdateOffer offer = co_await checking;
    if (offer.Kind != UpdateOffer::NoAnswer) {
        auto recording = UpdateBookkeeping::RecordCheckAsync(m_settings, Now(), {});
        co_await recording;
    }
    switch (offer.Kind) {
        case UpdateOffer::Available: ShowOffer(activity, offer); break;
        case UpdateOffer::UpToDate: LongToast(activity, UiTexts::UpdateUpToDate()); break;
        default: LongToast(activity, UiTexts::UpdateNoAnswer()); break;
    }
}

void UpdateActions::ShowOffer(Platform::Activity* activity, UpdateOffer offer) {
    if (!activity) throw Core::ArgumentNullException("activity");
    std::string message = TextFormat::Format(UiTexts::UpdateOfferMessage(), offer.Label, FormatBytes(offer.SizeBytes));
    if (!IsBlank(offer.ReleaseNotes)) message += "\n\n" + offer.ReleaseNotes;
    // The dialog can stay open for long, so its handler keeps neither this object nor the activity
    // alive; if either is gone when the button is pressed, nothing happens. The offer is copied
    // into the handler.
    std::weak_ptr<UpdateActions> weakSelf = weak_from_this();
    std::weak_ptr<Platform::Context> weakScreen = activity->weak_from_this();
    Dialogs::ShowConfirm(
        activity, UiTexts::UpdateOfferTitle(), std::move(message), UiTexts::UpdateInstall(),
        [weakSelf, weakScreen, offer] {
            auto self = weakSelf.lock();
            auto screen = weakScreen.lock();
            auto* target = screen ? screen->AsActivity() : nullptr;
            if (!self || !target) return;
            // Not awaited: the operation tells the viewer its own outcome.
            auto installing = self->DownloadAndInstallAsync(target, offer);
            (void)installing;
        },
        false);
}

Core::Task<> UpdateActions::DownloadAndInstallAsync(Platform::Activity* activity, UpdateOffer offer) {
    if (!activity) throw Core::ArgumentNullException("activity");
    auto self = shared_from_this();
    auto screen = RetainContext(activity);
    RunningFlag running(m_installing);
    if (!running) co_return;

    // Tested before the download, so that no package is fetched that could not be installed. The
    // operation ends here, and nothing in this method resumes it once the permission is granted.
    if (!m_installer->CanInstallPackages()) {
        ShowInstallPermissionPrompt(activity);
        co_return;
    }
    LongToast(activity, UiTexts::UpdateDownloading());
    auto downloading = m_downloader->DownloadAsync(offer.PackageSource, offer.ExpectedHash, offer.VersionCode);
    const DownloadResult result = co_await downloading;
    if (!result.IsSuccess()) {
        LongToast(activity, result.Status == DownloadStatus::HashMismatch ? UiTexts::UpdateHashMismatch()
                                                                          : UiTexts::UpdateDownloadFailed());
        co_return;
    }
    // The file path is read only after the success test above. The permission can have been
    // withdrawn during the download, so NotAllowed is handled here again.
    switch (m_installer->InstallPackage(*result.FilePath)) {
        case UpdateInstaller::Committed:
            m_logger.Information("The package of version {VersionCode} ({LogNumber}) went to the installer",
                                 offer.VersionCode, offer.LogNumber);
            break;
        case UpdateInstaller::NotAllowed: ShowInstallPermissionPrompt(activity); break;
        default:
            // A package the installer did not take is not kept; a later attempt starts with a new
            // download.
            m_downloader->DeleteAllPackages();
            LongToast(activity, UiTexts::UpdateInstallFailed());
            break;
    }
}

void UpdateActions::ShowInstallPermissionPrompt(Platform::Activity* activity) {
    if (!activity) throw Core::ArgumentNullException("activity");
    std::weak_ptr<UpdateInstaller> installer = m_installer;
    Dialogs::ShowConfirm(activity, UiTexts::UpdatePermissionTitle(), UiTexts::UpdatePermissionMessage(),
                         UiTexts::UpdateOpenSettings(), [installer] {
                             if (auto shown = installer.lock()) shown->OpenInstallPermissionSettings();
                         });
}

// Divides by 1024 until the value is below 1024 or the largest unit is reached: 1536 bytes give
// 1.5 kilobytes, and 2048 gigabytes stay as they are for want of a larger unit.
std::string UpdateActions::FormatBytes(std::int64_t count) {
    const std::string units[] = {UiTexts::SizeUnitBytes(), UiTexts::SizeUnitKilobytes(), UiTexts::SizeUnitMegabytes(),
                                 UiTexts::SizeUnitGigabytes()};
    double value = static_cast<double>(count);
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    const double rounded = std::round(value * 10.0) / 10.0;
    // Decided from the rounded value, so a whole number shows no decimal: 2007 bytes are about
    // 1.96 kilobytes, which round to 2.0 and are shown as 2.
    const int decimals = rounded == std::floor(rounded) ? 0 : 1;
    return Platform::Culture::FormatNumber(rounded, decimals, Platform::Culture::Current()) + " " + units[unit];
}

}  // namespace Tavro::App
