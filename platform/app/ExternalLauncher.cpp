/*
 * Checks a web address and hands it to the installed opener or, with none installed, to xdg-open.
 * Open and OpenWithDesktop both apply CanOpen first, so neither entry can be used to skip the
 * check. The opener sits in one process-wide slot that is read and swapped under g_mutex.
 */
#include "platform/app/ExternalLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Errors.h"
#include "core/logging/Logger.h"

extern char** environ;

namespace Tavro::Platform {

namespace {
std::mutex g_mutex;
// Made on first use; callers must hold g_mutex while they touch it.
ExternalLauncher::Opener& Slot() {
    static ExternalLauncher::Opener opener;
    return opener;
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values, which a plain char above 0x7f can have.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

bool ExternalLauncher::CanOpen(const Uri& address) {
    const auto& scheme = address.GetScheme();
    if (!scheme) return false;
    const std::string lower = Lower(*scheme);
    if (lower != "http" && lower != "https") return false;
    const auto& host = address.GetHost();
    if (!host || host->empty()) return false;
    // Control characters never reach another program's command line.
    for (unsigned char c : address.ToString()) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool ExternalLauncher::Open(const Uri& address) {
    if (!CanOpen(address)) throw Core::ArgumentException("Only http and https addresses are opened", "address");
    Opener opener;
    {
        std::lock_guard lock(g_mutex);
        // Copied so that the opener runs without the lock and may itself call SetOpener.
        opener = Slot();
    }
    return opener ? opener(address) : OpenWithDesktop(address);
}

ExternalLauncher::Opener ExternalLauncher::SetOpener(Opener opener) {
    std::lock_guard lock(g_mutex);
    auto previous = std::move(Slot());
    Slot() = std::move(opener);
    return previous;
}

bool ExternalLauncher::OpenWithDesktop(const Uri& address) {
    if (!CanOpen(address)) throw Core::ArgumentException("Only http and https addresses are opened", "address");
    std::string program = "xdg-open";
    std::string text = address.ToString();
    // The array must end in null, and both strings must outlive the spawn call because it holds
    // pointers into them.
    std::vector<char*> argv{program.data(), text.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself instead of setting errno. Success means the
    // process was started, not that a page was opened.
    const int failed = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (failed != 0) {
        Core::LoggerFactory::Default()->CreateLogger("ExternalLauncher").Warning(
            "The browser could not be started ({Error})", std::to_string(failed));
        return false;
    }
    // Reaped in the background so no zombie stays behind; its exit status does not matter.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace Tavro::Platform
