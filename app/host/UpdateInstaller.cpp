/*
 * Hands a downloaded package to the platform's package installer and follows each session to its
 * final status. InstallAsync downloads through UpdatePackageDownloader, compares the size, and
 * passes the file to InstallPackage, which copies it into a session and commits it. The outcome
 * comes later and separately, as broadcasts to InstallStatusReceiver. The two sides share the set
 * of session ids under one mutex: an id goes in before the commit and comes out at the final
 * status or when handing over fails. The set lives in memory only, so a status that reaches a
 * later process is ignored.
 */
#include "app/host/UpdateInstaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "app/host/HostNames.h"
#include "app/host/LoggingSetup.h"
#include "app/host/UpdatePackageDownloader.h"
#include "core/Errors.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"
#include "platform/app/PendingIntent.h"
#include "platform/app/Uri.h"
#include "platform/content/PackageInstaller.h"
#include "platform/content/PackageManager.h"
#include "platform/os/Build.h"
#include "platform/os/Folders.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace fs = std::filesystem;

namespace {

// The sessions this process committed and whose final status has not arrived.
std::mutex g_sessionsMutex;
// Guarded by g_sessionsMutex, because committing and receiving may happen on different threads.
std::set<std::int32_t> g_sessions;
// Empty unless a test sets it; guarded by the same mutex as the sessions.
std::function<void(std::int32_t)> g_afterCopy;

// Returns a copy, so the hook runs after the lock is released. Called under the lock, a hook that
// used IsOwnSession would lock the same non-recursive mutex twice.
std::function<void(std::int32_t)> AfterCopyHook() {
    std::lock_guard lock(g_sessionsMutex);
    return g_afterCopy;
}

void RememberSession(std::int32_t id) {
    std::lock_guard lock(g_sessionsMutex);
    g_sessions.insert(id);
}

// The receiver is given no logger of its own, so it takes the factory of the logging setup and
// falls back to the default one when there is none.
Core::Logger ReceiverLogger() {
    auto factory = LoggingSetup::Logger();
    return (factory ? factory : Core::LoggerFactory::Default())->CreateLogger("InstallStatusReceiver");
}

// A regular file (not a link) whose real place is inside the folder.
bool IsInsideFolder(const fs::path& folder, const fs::path& file) {
    // symlink_status looks at the link itself, so a link to a regular file is refused. A failed
    // lookup gives a status that is not a regular file and is refused as well.
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(file, error))) return false;
    // Both sides are resolved, so a folder that is itself reached through a link still compares
    // equal to the file's parent.
    const auto realFolder = fs::weakly_canonical(folder, error);
    if (error) return false;
    const auto realFile = fs::weakly_canonical(file, error);
    if (error) return false;
    // Only direct children pass: for the folder /a/p, /a/p/x passes, while /a/p/sub/x and
    // /a/p/../x do not, their real parents being /a/p/sub and /a.
    return realFile.parent_path() == realFolder;
}

// Runs inside InstallPackage's catch block and in the receiver, where an exception from the
// clean-up would take the place of the result being reported.
void AbandonQuietly(std::int32_t sessionId) {
    try {
        Platform::PackageInstaller::Instance().AbandonSession(sessionId);
    } catch (const std::exception&) {
        // Already gone or finished: nothing to abandon.
    }
}

// Reads the file in one buffer into the session entry.
void CopyIntoSession(const fs::path& path, Platform::PackageInstaller::Session& session) {
    // O_NOFOLLOW repeats the link check at the moment of opening, in case the path changed after
    // IsInsideFolder looked at it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw Core::IOException("The package cannot be opened: " + std::string(std::strerror(errno)));
    // Closes the descriptor on every way out, including exceptions thrown by the session's stream.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw Core::IOException("The package cannot be read.");
    // The length comes from the open descriptor, not from the path, so it describes the very file
    // that is read below.
    auto stream = session.OpenWrite(HostNames::InstallSessionEntry, 0, static_cast<std::int64_t>(info.st_size));
    std::vector<char> buffer(UpdatePackageDownloader::BufferBytes);
    while (true) {
        // A read may return less than the buffer holds, so only the bytes actually read are passed
        // on. Zero means the end of the file, and an interrupted read is simply repeated.
        const ssize_t read = ::read(fd, buffer.data(), buffer.size());
        if (read < 0) {
            if (errno == EINTR) continue;
            throw Core::IOException("The package cannot be read: " + std::string(std::strerror(errno)));
        }
        if (read == 0) break;
        stream->Write(buffer.data(), static_cast<std::size_t>(read));
    }
    // The bytes must be on storage and the stream closed before the session is committed; the
    // platform refuses a commit while a stream is still open.
    session.Fsync(*stream);
    stream->Close();
}

}  // namespace

UpdateInstaller::UpdateInstaller(Platform::Context& context, Core::Logger logger,
                                 std::shared_ptr<UpdatePackageDownloader> downloader)
    : m_context(&context), m_logger(std::move(logger)), m_downloader(std::move(downloader)) {}

bool UpdateInstaller::CanInstallPackages() const {
    // The permission per application exists from API 26 on, and so does the call below; the
    // version test has to come first.
    if (Platform::Build::SdkInt() < Platform::Build::VersionCodes::O) return true;
    return m_context->GetPackageManager().CanRequestPackageInstalls();
}

void UpdateInstaller::OpenInstallPermissionSettings() const {
    if (Platform::Build::SdkInt() < Platform::Build::VersionCodes::O) return;
    // The package URI leads to this application's own entry. The new-task flag is needed because
    // an activity is started here from a context that is not an activity.
    Platform::Intent intent(Platform::Intent::ActionManageUnknownAppSources,
                            Platform::Uri::Parse("package:" + m_context->GetPackageName()));
    intent.AddFlags(Platform::Intent::FlagActivityNewTask);
    m_context->StartActivity(intent);
}

std::int32_t UpdateInstaller::InstallPackage(const std::string& packageFilePath) {
    if (packageFilePath.find_first_not_of(" \t\r\n") == std::string::npos) {
        throw Core::ArgumentException("A package file is required.", "packageFilePath");
    }
    // Asked before the path is examined, so without the permission the answer is NotAllowed even
    // for a file outside the folder.
    if (!CanInstallPackages()) return NotAllowed;
    if (!m_downloader || !IsInsideFolder(m_downloader->PackageDirectory(), packageFilePath)) {
        m_logger.Error("Only a package file of the package folder is installed, not {Path}", packageFilePath);
        return Failed;
    }
    auto* installer = m_context->GetPackageManager().GetPackageInstaller();
    if (!installer) {
        m_logger.Error("No package installer is available");
        return Failed;
    }
    // Declared outside the try so the catch block can tell whether a session was created: if
    // CreateSession itself throws, there is nothing to abandon.
    std::optional<std::int32_t> sessionId;
    try {
        Platform::PackageInstaller::SessionParams params(Platform::PackageInstaller::SessionParams::ModeFullInstall);
        params.SetAppPackageName(m_context->GetPackageName());
        sessionId = installer->CreateSession(params);
        auto session = installer->OpenSession(*sessionId);
        CopyIntoSession(packageFilePath, *session);
        if (auto hook = AfterCopyHook()) hook(*sessionId);

        Platform::Intent status(m_context, InstallStatusReceiver::ClassName);
        // The platform writes the session id and status into this intent as extras, so from API 31
        // on it must be declared mutable. API 30 gets FlagUpdateCurrent alone, API 31 both flags.
        const std::int32_t flags = Platform::Build::SdkInt() >= Platform::Build::VersionCodes::S
                                       ? Platform::PendingIntent::FlagMutable | Platform::PendingIntent::FlagUpdateCurrent
                                       : Platform::PendingIntent::FlagUpdateCurrent;
        // The session id serves as the request code, which keeps the pending intents of different
        // sessions apart.
        auto pending = Platform::PendingIntent::GetBroadcast(m_context, *sessionId, status, flags);
        // Known before the commit, so its status is accepted whenever it comes.
        RememberSession(*sessionId);
        session->Commit(pending->GetIntentSender());
        session->Close();
        m_logger.Information("Install session {SessionId} was committed", *sessionId);
        return Committed;
    } catch (const std::exception& failure) {
        m_logger.Error(failure, "The update package could not be handed to the installer");
        if (sessionId) {
            // Harmless when the failure came before RememberSession: erasing an unknown id does
            // nothing.
            ForgetSession(*sessionId);
            AbandonQuietly(*sessionId);
        }
        return Failed;
    }
}

Core::Task<> UpdateInstaller::InstallAsync(Core::UpdateOffer offer, Core::UpdateProgress progress,
                                           Core::CancellationToken cancellationToken) {
    // Keeps the installer alive while the download is awaited, since InstallPackage is called on
    // it afterwards.
    auto self = shared_from_this();
    if (!m_downloader) throw Core::InvalidOperationException("There is no package downloader.");
    if (offer.Kind != Core::UpdateOffer::Available) throw Core::ArgumentException("The offer offers no update.", "offer");
    UpdatePackageDownloader::ByteProgress bytes;
    // Without a listener the byte callback stays empty, and the downloader tests for that before
    // calling it.
    if (progress) bytes = [progress](std::int64_t done, std::int64_t total) { progress(done, total); };
    auto downloader = m_downloader;
    auto downloading = downloader->DownloadWithByteProgressAsync(offer.PackageSource, offer.ExpectedHash,
                                                                 offer.VersionCode, std::move(bytes), cancellationToken);
    const DownloadResult result = co_await downloading;
    // Turns each unsuccessful status into an exception, as the interface has no result value.
    // Cancellation gets its own type, so a caller can tell it from a failure.
    switch (result.Status) {
        case DownloadStatus::Succeeded: break;
        case DownloadStatus::Cancelled: throw Core::OperationCanceledException();
        case DownloadStatus::HashMismatch: throw Core::IOException("The update package does not match its hash.");
        case DownloadStatus::Failed: throw Core::IOException("The update package could not be downloaded.");
    }
    if (!result.FilePath) throw Core::IOException("The update package could not be downloaded.");
    std::error_code error;
    const auto size = fs::file_size(*result.FilePath, error);
    // An offered size of zero or less means no size to compare. Otherwise an unreadable size
    // counts as a mismatch: with 1000 offered and 900 on disk, the file is deleted and the
    // installation stops.
    if (offer.SizeBytes > 0 && (error || static_cast<std::int64_t>(size) != offer.SizeBytes)) {
        downloader->TryDeleteFile(*result.FilePath);
        throw Core::IOException("The update package is not of the offered size.");
    }
    // NotAllowed leaves the package in its folder, whereas a failed hand-over deletes all
    // packages.
    switch (self->InstallPackage(*result.FilePath)) {
        case Committed: co_return;
        case NotAllowed: throw Core::InvalidOperationException("This application may not install packages.");
        default:
            downloader->DeleteAllPackages();
            throw Core::IOException("The update package could not be handed to the installer.");
    }
}

bool UpdateInstaller::IsOwnSession(std::int32_t sessionId) {
    std::lock_guard lock(g_sessionsMutex);
    return g_sessions.count(sessionId) > 0;
}

void UpdateInstaller::ForgetSession(std::int32_t sessionId) {
    std::lock_guard lock(g_sessionsMutex);
    g_sessions.erase(sessionId);
}

void UpdateInstaller::SetAfterCopyHookForTesting(std::function<void(std::int32_t sessionId)> hook) {
    std::lock_guard lock(g_sessionsMutex);
    g_afterCopy = std::move(hook);
}

void UpdateInstaller::ResetForTesting() {
    std::lock_guard lock(g_sessionsMutex);
    g_sessions.clear();
    g_afterCopy = nullptr;
}

void InstallStatusReceiver::OnReceive(Platform::Context* context, const Platform::Intent* intent) {
    if (!context || !intent) return;
    auto log = ReceiverLogger();
    // A missing extra becomes -1, which is turned away like any other id that was not remembered.
    const std::int32_t sessionId = intent->GetIntExtra(Platform::PackageInstaller::ExtraSessionId, -1);
    if (!UpdateInstaller::IsOwnSession(sessionId)) {
        log.Warning("An install status of session {SessionId}, which this application did not commit, is ignored",
                    sessionId);
        return;
    }
    // A missing status counts as a failure, so the session is ended rather than kept waiting.
    const std::int32_t status =
        intent->GetIntExtra(Platform::PackageInstaller::ExtraStatus, Platform::PackageInstaller::StatusFailure);
    // This status is not final: the id stays remembered, because the result follows once the
    // viewer has answered.
    if (status == Platform::PackageInstaller::StatusPendingUserAction) {
        std::shared_ptr<const Platform::Intent> confirm;
        // The typed getter exists from API 33 on. Below it the value is looked up in the extras,
        // and one of another type leaves confirm empty.
        if (Platform::Build::SdkInt() >= Platform::Build::VersionCodes::Tiramisu) {
            confirm = intent->GetIntentExtra(Platform::Intent::ExtraIntent);
        } else if (const auto* extras = intent->GetExtras()) {
            if (const auto* value = extras->Find(Platform::Intent::ExtraIntent)) {
                if (const auto* held = std::get_if<std::shared_ptr<const Platform::Intent>>(value)) confirm = *held;
            }
        }
        if (!confirm) return;
        // The received intent is const, so the flag for starting from outside an activity goes on
        // a copy.
        Platform::Intent start = *confirm;
        start.AddFlags(Platform::Intent::FlagActivityNewTask);
        try {
            context->StartActivity(start);
        } catch (const Platform::ActivityNotFoundException& failure) {
            log.Warning(failure, "The install confirmation of session {SessionId} could not be shown", sessionId);
        }
        return;
    }
    // Any status from here on is final. Forgetting the id first means a repeated broadcast for
    // this session is ignored and shows no second toast.
    UpdateInstaller::ForgetSession(sessionId);
    if (status == Platform::PackageInstaller::StatusSuccess) {
        log.Information("Install session {SessionId} succeeded", sessionId);
        return;
    }
    AbandonQuietly(sessionId);
    auto message = intent->GetStringExtra(Platform::PackageInstaller::ExtraStatusMessage);
    if (!message || message->empty()) message = Resources::UiTexts::UpdateInstallFailed();
    log.Warning("Install session {SessionId} failed with status {Status}", sessionId, status);
    Platform::Toast::MakeText(context, *message, Platform::Toast::LengthLong)->Show();
}

}  // namespace Tavro::App
