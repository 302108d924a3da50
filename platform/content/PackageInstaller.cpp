/*
 * Stages package files in numbered sessions and installs them in the background. CreateSession
 * makes a folder, OpenSession gives a handle, OpenWrite streams fill the folder, and Commit starts
 * a task that checks the package, runs the install function or the configured command, and posts
 * the result to the main looper. Handles, streams and the task share one State per session, whose
 * Phase decides what is still allowed. The installer's m_mutex guards the session table, commit
 * list and install function, while each State has its own Mutex; the two are never held together
 * here. All streams must be closed before Commit.
 */
#include "platform/content/PackageInstaller.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/Errors.h"
#include "core/logging/Logger.h"
#include "platform/Platform.h"
#include "platform/os/Folders.h"
#include "platform/os/Looper.h"
#include "platform/os/SystemProperties.h"

// Passed to the spawned command so that it inherits this process's environment.
extern char** environ;

namespace Tavro::Platform {

namespace {

Core::Logger Log() { return Core::LoggerFactory::Default()->CreateLogger("PackageInstaller"); }

// Collects the install command's output beside the package, which is why IsPlainName refuses it as
// an entry name.
const char* OutputFileName = ".install-output";

// The name is joined to the session folder, so separators and dot names that could lead out of it
// are refused. A zero character would cut the path short when it is passed on as a C string.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name == OutputFileName) return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

// Splits at white space only; quotes have no special meaning, so an argument of the command cannot
// contain a space.
std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Returns the last line that is not blank, cut to its first 300 bytes, for use in an error
// message. A file that cannot be opened gives an empty text.
std::string LastLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    }
    if (last.size() > 300) last = last.substr(0, 300);
    return last;
}

}  // namespace

// Held by shared_ptr, so a session's data lives as long as any handle, stream or task still uses
// it. Id, Mode, AppPackageName and Folder are set before the session enters the table and are read
// without a lock afterwards; the fields from Phase to StatusMessage need Mutex.
struct PackageInstaller::State {
    std::int32_t Id = 0;
    int Mode = 0;
    std::optional<std::string> AppPackageName;
    std::filesystem::path Folder;
    // Moves from Open to Abandoned, or from Open to Committed and then Finished; it never returns
    // to Open.
    SessionState Phase = SessionState::Open;
    // File names in the order they were first opened, without duplicates.
    std::vector<std::string> Entries;
    // Raised by OpenWrite and lowered by WriteStream::Close; Commit refuses to run while it is
    // above zero.
    int OpenStreams = 0;
    // Empty until the install task has an outcome.
    std::optional<std::int32_t> Status;
    std::string StatusMessage;
    std::mutex Mutex;
};

PackageInstaller::SessionParams::SessionParams(int mode) : m_mode(mode) {
    if (mode != ModeFullInstall && mode != ModeInheritExisting) throw Core::ArgumentOutOfRangeException("mode");
}

PackageInstaller::PackageInstaller() = default;

// The local static is created on the first call, and the language makes that initialization
// thread-safe.
PackageInstaller& PackageInstaller::Instance() {
    static PackageInstaller installer;
    return installer;
}

// Reserves an id, prepares the folder without holding the lock, and enters the session in the
// table last. A folder that cannot be made therefore leaves no session behind, only an unused
// number.
std::int32_t PackageInstaller::CreateSession(const SessionParams& params) {
    auto base = Folders::CacheDir();
    if (!base) base = Folders::TempDir();
    if (!base) throw Core::IOException("There is no folder to stage the package in");
    auto state = std::make_shared<State>();
    state->Mode = params.GetMode();
    state->AppPackageName = params.GetAppPackageName();
    {
        std::lock_guard lock(m_mutex);
        state->Id = m_nextId++;
    }
    state->Folder = *base / "installer" / ("session-" + std::to_string(state->Id));
    std::error_code error;
    // Ids are counted in memory, so a folder with the same number may remain from an earlier run;
    // its files must not mix with the new ones.
    std::filesystem::remove_all(state->Folder, error);
    std::filesystem::create_directories(state->Folder, error);
    if (error) throw Core::IOException("The package staging folder cannot be made: " + error.message());
    std::lock_guard lock(m_mutex);
    m_sessions[state->Id] = state;
    return state->Id;
}

// Returns nullptr for an unknown id. The shared_ptr lets the caller keep working with the session
// after m_mutex is released.
std::shared_ptr<PackageInstaller::State> PackageInstaller::Find(std::int32_t sessionId) const {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(sessionId);
    return it == m_sessions.end() ? nullptr : it->second;
}

// Several handles may be open on one session, and they all share its State. OpenWrite and Commit
// check the phase again, because the session can end as soon as the lock here is released.
std::shared_ptr<PackageInstaller::Session> PackageInstaller::OpenSession(std::int32_t sessionId) {
    auto state = Find(sessionId);
    if (!state) throw Core::ArgumentException("No such install session", "sessionId");
    {
        std::lock_guard lock(state->Mutex);
        if (state->Phase != SessionState::Open) throw Core::ArgumentException("The install session is no longer open", "sessionId");
    }
    return std::shared_ptr<Session>(new Session(*this, state, sessionId));
}

void PackageInstaller::AbandonSession(std::int32_t sessionId) {
    auto state = Find(sessionId);
    if (!state) throw Core::ArgumentException("No such install session", "sessionId");
    Abandon(state);
}

// Does nothing unless the session is still open, so calling it twice is harmless and a committed
// package stays in place for the install task. The session itself remains in the table as
// Abandoned.
void PackageInstaller::Abandon(const std::shared_ptr<State>& state) {
    {
        std::lock_guard lock(state->Mutex);
        if (state->Phase != SessionState::Open) return;
        // Changed before the folder is removed, so that OpenWrite and later Write calls are
        // already refused.
        state->Phase = SessionState::Abandoned;
    }
    std::error_code error;
    std::filesystem::remove_all(state->Folder, error);
}

// Copies the list under m_mutex and then locks one session at a time, so reading files does not
// hold up the whole installer. The contents of all entries are loaded into memory; a file that is
// gone, as after Abandon, shows up with no bytes.
std::vector<PackageInstaller::SessionInfo> PackageInstaller::GetSessions() const {
    std::vector<std::shared_ptr<State>> states;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, state] : m_sessions) states.push_back(state);
    }
    std::vector<SessionInfo> sessions;
    for (const auto& state : states) {
        std::lock_guard lock(state->Mutex);
        SessionInfo info;
        info.SessionId = state->Id;
        info.Mode = state->Mode;
        info.AppPackageName = state->AppPackageName;
        info.State = state->Phase;
        info.Status = state->Status;
        info.StatusMessage = state->StatusMessage;
        for (const auto& name : state->Entries) {
            std::ifstream in(state->Folder / name, std::ios::binary);
            info.Written[name] = std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
        }
        sessions.push_back(std::move(info));
    }
    return sessions;
}

// Waits for the commits started before the swap, not for later ones. The list is taken out first
// so that m_mutex is free during the wait. The status intents are only posted by then and may
// still be waiting in the main looper.
void PackageInstaller::WaitForCommits() {
    std::vector<Core::Task<>> commits;
    {
        std::lock_guard lock(m_mutex);
        commits.swap(m_commits);
    }
    for (auto& commit : commits) {
        try {
            commit.Wait();
        } catch (...) {
            // The work catches its own failures; nothing is expected here.
        }
    }
}

// Returns the previous function so that a caller can put it back; an empty one restores the
// install command. Commits already started keep the copy they took.
PackageInstaller::InstallFunction PackageInstaller::SetInstallFunction(InstallFunction function) {
    std::lock_guard lock(m_mutex);
    auto previous = std::move(m_install);
    m_install = std::move(function);
    return previous;
}

// Waits before taking the lock and deleting folders, so no install loses its package halfway. The
// id counter is not set back.
void PackageInstaller::ResetForTesting() {
    WaitForCommits();
    std::lock_guard lock(m_mutex);
    for (const auto& [id, state] : m_sessions) {
        std::error_code error;
        std::filesystem::remove_all(state->Folder, error);
    }
    m_sessions.clear();
    m_install = nullptr;
}

// Runs the configured command with the package path as its last argument and blocks until it ends.
// Only exit code 0 sets StatusSuccess; the other ways out keep the Status an InstallOutcome starts
// with and explain themselves in Message.
PackageInstaller::InstallOutcome PackageInstaller::RunInstallCommand(const InstallRequest& request) {
    InstallOutcome outcome;
    const auto command = SystemProperties::Get(InstallCommandProperty);
    std::vector<std::string> words = command ? SplitWords(*command) : std::vector<std::string>{};
    if (words.empty()) {
        outcome.Message = std::string("Installing is not set up on this system (no install command in the system property ") +
                          InstallCommandProperty + ")";
        return outcome;
    }
    // Added after the splitting, so a path with spaces stays one argument. With "tool -i" the
    // command receives tool, -i and the path.
    words.push_back(request.PackageFile.string());
    // The pointers refer to the strings in words, which must not change until the process is
    // spawned. The closing nullptr marks the end of the list.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const auto outputPath = request.PackageFile.parent_path() / OutputFileName;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A command that asks a question reads end of file instead of waiting for input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added: standard output already points to the file
    // here, so errors land in the same place.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    // Searches PATH for the command. The error number is the return value, not errno.
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        outcome.Message = "The install command " + words.front() + " could not be started: " + std::strerror(failed);
        return outcome;
    }
    int status = 0;
    // A signal can interrupt the wait, in which case it is simply repeated.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            outcome.Message = "The install command could not be followed: " + std::string(std::strerror(errno));
            return outcome;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.Status = StatusSuccess;
        return outcome;
    }
    std::string message = WIFEXITED(status) ? "The install command failed with exit code " + std::to_string(WEXITSTATUS(status))
                                            : "The install command was ended by signal " + std::to_string(WTERMSIG(status));
    // Example: exit code 2 with "disk full" as the last line gives "The install command failed
    // with exit code 2: disk full".
    if (const auto last = LastLine(outputPath); !last.empty()) message += ": " + last;
    outcome.Message = message;
    return outcome;
}

// Wrong use, such as an invalid receiver, a session that is not open or open streams, throws to
// the caller. Problems with the package or the install come later through statusReceiver.
void PackageInstaller::Commit(const std::shared_ptr<State>& state, const IntentSender& statusReceiver) {
    if (!statusReceiver.IsValid()) throw Core::ArgumentNullException("statusReceiver");
    std::vector<std::string> entries;
    {
        std::lock_guard lock(state->Mutex);
        if (state->Phase != SessionState::Open) throw Core::InvalidOperationException("The install session is no longer open");
        if (state->OpenStreams > 0) throw Core::InvalidOperationException("Files of the install session are still open");
        // Set under the same lock as the checks, so of two simultaneous commits only one gets
        // through, and no new stream can open afterwards.
        state->Phase = SessionState::Committed;
        entries = state->Entries;
    }
    InstallFunction install;
    {
        std::lock_guard lock(m_mutex);
        // Copied so that the function runs later without m_mutex being held.
        install = m_install;
    }
    // Held weakly so that a long install does not keep the main looper alive.
    std::weak_ptr<Looper> looper = Looper::Main();
    // Everything the task needs is captured by value, and the shared state keeps the session's
    // data alive while it runs.
    auto work = [state, entries, install, statusReceiver, looper] {
        InstallOutcome outcome;
        const auto package = entries.empty() ? std::filesystem::path() : state->Folder / entries.front();
        std::error_code error;
        if (entries.empty()) {
            outcome.Status = StatusFailureInvalid;
            outcome.Message = "The install session holds no package";
        } else if (entries.size() > 1) {
            outcome.Status = StatusFailureInvalid;
            outcome.Message = "An install session takes one package file";
        } else if (!std::filesystem::is_regular_file(package, error)) {
            outcome.Status = StatusFailureInvalid;
            outcome.Message = "The package is missing or not a regular file";
        } else if (::access(package.c_str(), R_OK) != 0) {
            outcome.Status = StatusFailureInvalid;
            outcome.Message = "The package cannot be read";
        } else if (std::filesystem::file_size(package, error) == 0 || error) {
            // Also reached when file_size fails: it then returns the largest possible number, not
            // 0, so error has to be tested as well.
            outcome.Status = StatusFailureInvalid;
            outcome.Message = "The package is empty";
        } else {
            InstallRequest request{state->Id, state->AppPackageName, package};
            try {
                outcome = install ? install(request) : RunInstallCommand(request);
            } catch (const std::exception& e) {
                // Exceptions become an ordinary failure, so the status is still recorded and sent.
                outcome = InstallOutcome{StatusFailure, std::string("Installing failed: ") + e.what(), std::nullopt};
            } catch (...) {
                outcome = InstallOutcome{StatusFailure, "Installing failed", std::nullopt};
            }
        }
        {
            // Stored before the intent is posted, so a receiver that calls GetSessions already
            // sees the result.
            std::lock_guard lock(state->Mutex);
            state->Status = outcome.Status;
            state->StatusMessage = outcome.Message;
            // While the user still has to confirm, the session stays Committed.
            if (outcome.Status != StatusPendingUserAction) state->Phase = SessionState::Finished;
        }
        if (outcome.Status == StatusSuccess) {
            Log().Information("Install session {SessionId} succeeded", state->Id);
        } else {
            Log().Warning("Install session {SessionId} ended with status {Status}: {Message}", state->Id, outcome.Status,
                          outcome.Message);
        }

        Intent fillIn;
        fillIn.PutExtra(ExtraStatus, outcome.Status);
        if (!outcome.Message.empty()) fillIn.PutExtra(ExtraStatusMessage, outcome.Message);
        fillIn.PutExtra(ExtraSessionId, state->Id);
        if (state->AppPackageName) fillIn.PutExtra(ExtraPackageName, *state->AppPackageName);
        if (outcome.ConfirmIntent) fillIn.PutExtra(Intent::ExtraIntent, *outcome.ConfirmIntent);
        auto target = looper.lock();
        // Without a main looper nothing is sent; the outcome can still be read through
        // GetSessions.
        if (!target) return;
        // The receiver is called from the main looper, not from this background task, with copies
        // that outlive it.
        target->Post([statusReceiver, fillIn] {
            try {
                statusReceiver.SendIntent(nullptr, 0, &fillIn);
            } catch (const std::exception& e) {
                Log().Warning(e, "The install status could not be delivered");
            }
        });
    };
    auto task = Core::Task<>::Run(std::move(work));
    std::lock_guard lock(m_mutex);
    // Drops finished tasks on each commit, so the list does not grow with every install.
    std::erase_if(m_commits, [](const Core::Task<>& t) { return t.IsCompleted(); });
    m_commits.push_back(std::move(task));
}

// ---- Session ----

void PackageInstaller::Session::CheckOpen() const {
    // Concerns this handle only; whether the session itself is still open is checked separately
    // through Phase.
    if (m_closed) throw Core::InvalidOperationException("The install session handle was closed");
}

// Opens an entry for writing from offsetBytes; a lengthBytes of -1 means no length was announced.
// The file is not truncated, so a transfer can resume: with 100 bytes present, offset 100
// continues after them, while offset 0 with 40 new bytes leaves the other 60 as they were.
std::shared_ptr<PackageInstaller::WriteStream> PackageInstaller::Session::OpenWrite(const std::string& name,
                                                                                    std::int64_t offsetBytes,
                                                                                    std::int64_t lengthBytes) {
    CheckOpen();
    if (!IsPlainName(name)) throw Core::ArgumentException("The entry name must be a plain file name", "name");
    if (offsetBytes < 0) throw Core::ArgumentOutOfRangeException("offsetBytes");
    if (lengthBytes < -1) throw Core::ArgumentOutOfRangeException("lengthBytes");
    // Held until the stream is counted, so Commit or Abandon cannot slip in between the phase
    // check and the opening of the file.
    std::lock_guard lock(m_state->Mutex);
    if (m_state->Phase != SessionState::Open) throw Core::InvalidOperationException("The install session is no longer open");
    const auto path = m_state->Folder / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw Core::IOException("The package entry cannot be written: " + std::string(std::strerror(errno)));
    if (::lseek(fd, static_cast<off_t>(offsetBytes), SEEK_SET) < 0) {
        ::close(fd);
        throw Core::IOException("The package entry cannot be written at that offset");
    }
    // Reopening an entry must not list it twice, as Commit rejects a session with more than one.
    if (std::find(m_state->Entries.begin(), m_state->Entries.end(), name) == m_state->Entries.end()) {
        m_state->Entries.push_back(name);
    }
    // Counted only once opening and seeking have succeeded; the stream's Close takes it back.
    ++m_state->OpenStreams;
    return std::shared_ptr<WriteStream>(new WriteStream(m_state, name, fd, lengthBytes));
}

// Compares the shared State, so a stream opened through another handle of the same session is
// accepted.
void PackageInstaller::Session::Fsync(WriteStream& stream) {
    CheckOpen();
    if (stream.m_state != m_state) throw Core::ArgumentException("The stream belongs to another session", "stream");
    stream.Sync();
}

void PackageInstaller::Session::Commit(const IntentSender& statusReceiver) {
    CheckOpen();
    m_owner.Commit(m_state, statusReceiver);
}

void PackageInstaller::Session::Abandon() {
    CheckOpen();
    m_owner.Abandon(m_state);
}

// ---- WriteStream ----

PackageInstaller::WriteStream::WriteStream(std::shared_ptr<PackageInstaller::State> state, std::string name, int fd,
                                           std::int64_t remaining)
    : m_state(std::move(state)), m_name(std::move(name)), m_fd(fd), m_remaining(remaining) {}

// A stream that is merely dropped is closed too; otherwise its count would block Commit.
PackageInstaller::WriteStream::~WriteStream() { Close(); }

// Writes the whole block or throws. Zero bytes are accepted even with a null pointer, because the
// size is checked first.
void PackageInstaller::WriteStream::Write(const void* data, std::size_t size) {
    if (m_fd < 0) throw Core::InvalidOperationException("The stream is closed");
    if (size == 0) return;
    if (!data) throw Core::ArgumentNullException("data");
    {
        // Locked only for the check, so slow writing does not block other users of the session.
        std::lock_guard lock(m_state->Mutex);
        if (m_state->Phase != SessionState::Open) throw Core::InvalidOperationException("The install session is no longer open");
    }
    // The block is refused before any of it is written. With 10 bytes announced, a write of 4
    // leaves 6, and a following write of 8 throws. A negative m_remaining turns the limit off.
    if (m_remaining >= 0 && static_cast<std::int64_t>(size) > m_remaining) {
        throw Core::IOException("More bytes were written than the entry's announced length");
    }
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    // write may take only part of the data: if 600 of 1000 bytes go through, the next round sends
    // the remaining 400. An interrupted call is repeated.
    while (done < size) {
        const ssize_t n = ::write(m_fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Core::IOException("Writing the package failed: " + std::string(std::strerror(errno)));
        }
        done += static_cast<std::size_t>(n);
    }
    if (m_remaining >= 0) m_remaining -= static_cast<std::int64_t>(size);
}

void PackageInstaller::WriteStream::Sync() {
    if (m_fd < 0) throw Core::InvalidOperationException("The stream is closed");
    if (::fsync(m_fd) != 0) throw Core::IOException("The package could not be written to storage: " + std::string(std::strerror(errno)));
}

// Setting m_fd to -1 makes further calls do nothing, so the destructor after an explicit Close
// neither lowers the count twice nor closes a descriptor number that has since been reused. It
// locks the session's Mutex and so must not be called while that is held.
void PackageInstaller::WriteStream::Close() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    std::lock_guard lock(m_state->Mutex);
    --m_state->OpenStreams;
}

}  // namespace Tavro::Platform
