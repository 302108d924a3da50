#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "platform/app/Intent.h"
#include "platform/app/PendingIntent.h"

namespace Tavro::Platform {

// Installs packages through sessions: create a session, write the package into it, commit it with
// a status receiver. The package is staged in the cache folder; committing verifies it (one
// readable, non-empty regular file) and applies it in the background by a fixed, configured
// mechanism: the command in the system property tavro.installer.command (words separated by
// spaces, the package path added as the last argument, started directly with an argument vector,
// never through a shell). Without that property the install fails with a message saying so.
// The outcome goes back on the main thread as a broadcast through the commit's intent sender,
// with EXTRA_STATUS, EXTRA_STATUS_MESSAGE, EXTRA_SESSION_ID, EXTRA_PACKAGE_NAME and, for a
// pending user action, EXTRA_INTENT filled in.
class PackageInstaller {
public:
    static constexpr std::int32_t StatusPendingUserAction = -1;
    static constexpr std::int32_t StatusSuccess = 0;
    static constexpr std::int32_t StatusFailure = 1;
    static constexpr std::int32_t StatusFailureAborted = 3;
    static constexpr std::int32_t StatusFailureInvalid = 4;
    static constexpr std::int32_t StatusFailureStorage = 6;

    static constexpr const char* ExtraStatus = "android.content.pm.extra.STATUS";
    static constexpr const char* ExtraStatusMessage = "android.content.pm.extra.STATUS_MESSAGE";
    static constexpr const char* ExtraSessionId = "android.content.pm.extra.SESSION_ID";
    static constexpr const char* ExtraPackageName = "android.content.pm.extra.PACKAGE_NAME";
    static constexpr const char* InstallCommandProperty = "tavro.installer.command";

    class SessionParams {
    public:
        static constexpr int ModeFullInstall = 1;
        static constexpr int ModeInheritExisting = 2;
        explicit SessionParams(int mode);
        void SetAppPackageName(std::string packageName) { m_appPackageName = std::move(packageName); }
        int GetMode() const { return m_mode; }
        const std::optional<std::string>& GetAppPackageName() const { return m_appPackageName; }

    private:
        int m_mode;
        std::optional<std::string> m_appPackageName;
    };

    // What applying a package is given, and what it answers.
    struct InstallRequest {
        std::int32_t SessionId = 0;
        std::optional<std::string> AppPackageName;
        std::filesystem::path PackageFile;
    };
    struct InstallOutcome {
        std::int32_t Status = StatusFailure;
        std::string Message;
        // For StatusPendingUserAction: the confirmation screen to start.
        std::optional<Intent> ConfirmIntent;
    };
    using InstallFunction = std::function<InstallOutcome(const InstallRequest&)>;

    enum class SessionState { Open, Committed, Finished, Abandoned };
    // A session as tests read it.
    struct SessionInfo {
        std::int32_t SessionId = 0;
        int Mode = 0;
        std::optional<std::string> AppPackageName;
        SessionState State = SessionState::Open;
        // Bytes written, by entry name.
        std::map<std::string, std::vector<std::uint8_t>> Written;
        std::optional<std::int32_t> Status;
        std::string StatusMessage;
    };

    class Session;
    class WriteStream;

    static PackageInstaller& Instance();

    // Throws IOException when there is no folder to stage packages in.
    std::int32_t CreateSession(const SessionParams& params);
    // Throws ArgumentException (sessionId) for an unknown, finished or abandoned session.
    std::shared_ptr<Session> OpenSession(std::int32_t sessionId);
    void AbandonSession(std::int32_t sessionId);

    std::vector<SessionInfo> GetSessions() const;
    // Waits until every committed session has been applied (tests; the statuses are then posted).
    void WaitForCommits();

    // Replaces how packages are applied (none restores the command) and returns the previous way.
    InstallFunction SetInstallFunction(InstallFunction function);
    // The default: the configured command.
    static InstallOutcome RunInstallCommand(const InstallRequest& request);
    void ResetForTesting();

private:
    struct State;
    PackageInstaller();
    std::shared_ptr<State> Find(std::int32_t sessionId) const;
    void Commit(const std::shared_ptr<State>& state, const IntentSender& statusReceiver);
    void Abandon(const std::shared_ptr<State>& state);

    mutable std::mutex m_mutex;
    std::map<std::int32_t, std::shared_ptr<State>> m_sessions;
    std::int32_t m_nextId = 1;
    InstallFunction m_install;
    std::vector<Core::Task<>> m_commits;
    friend class Session;
    friend class WriteStream;
};

// A write stream into a session entry; writing more than the announced length fails.
class PackageInstaller::WriteStream {
public:
    ~WriteStream();
    WriteStream(const WriteStream&) = delete;
    WriteStream& operator=(const WriteStream&) = delete;

    void Write(const void* data, std::size_t size);
    void Write(const std::vector<std::uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    friend class PackageInstaller::Session;
    WriteStream(std::shared_ptr<PackageInstaller::State> state, std::string name, int fd, std::int64_t remaining);
    void Sync();
    std::shared_ptr<PackageInstaller::State> m_state;
    std::string m_name;
    int m_fd;
    std::int64_t m_remaining;
};

// A handle on one open session.
class PackageInstaller::Session {
public:
    std::int32_t GetSessionId() const { return m_id; }
    // A plain entry name (no folders); lengthBytes −1 when unknown. Throws IOException on failure.
    std::shared_ptr<WriteStream> OpenWrite(const std::string& name, std::int64_t offsetBytes, std::int64_t lengthBytes);
    // Writes the stream's bytes to storage.
    void Fsync(WriteStream& stream);
    // Every write stream must be closed. The status arrives later through the sender.
    void Commit(const IntentSender& statusReceiver);
    void Abandon();
    // Releases this handle; the session stays.
    void Close() { m_closed = true; }

private:
    friend class PackageInstaller;
    Session(PackageInstaller& owner, std::shared_ptr<PackageInstaller::State> state, std::int32_t id)
        : m_owner(owner), m_state(std::move(state)), m_id(id) {}
    void CheckOpen() const;
    PackageInstaller& m_owner;
    std::shared_ptr<PackageInstaller::State> m_state;
    std::int32_t m_id;
    bool m_closed = false;
};

}  // namespace Tavro::Platform
