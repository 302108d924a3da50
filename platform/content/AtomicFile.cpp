/*
 * Replaces a file by writing a temporary beside it and renaming that over the target. The order is
 * what protects the old content: write, flush, rename, then flush the folder.
 */
#include "platform/content/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/Errors.h"

namespace Tavro::Platform {

namespace {

std::mutex g_hookMutex;
std::function<void()> g_midWriteHook;
// Writers of one file share its temporary, so writes run one at a time.
std::mutex g_writeMutex;

// A write may take fewer bytes than asked: if 4 of 10 are taken, the loop goes on with the
// remaining 6. A call interrupted by a signal is tried again.
void WriteAll(int fd, const char* data, std::size_t size, const std::filesystem::path& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Core::IOException("Cannot write " + path.string() + ": " + std::strerror(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void AtomicFile::Write(const std::filesystem::path& path, const std::string& bytes) {
    // Held until the end, also while the test hook runs, so a hook must not call Write itself.
    std::lock_guard writing(g_writeMutex);
    const std::filesystem::path temp = path.string() + ".tmp";
    // Truncation discards whatever an earlier crash left in the temporary.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw Core::IOException("Cannot create " + temp.string() + ": " + std::strerror(errno));
    try {
        // With 5 bytes, 2 are written before the hook and 3 after it.
        const std::size_t half = bytes.size() / 2;
        WriteAll(fd, bytes.data(), half, temp);
        std::function<void()> hook;
        {
            std::lock_guard lock(g_hookMutex);
            // Copied so that the hook runs without g_hookMutex and may replace itself.
            hook = g_midWriteHook;
        }
        if (hook) hook();
        WriteAll(fd, bytes.data() + half, bytes.size() - half, temp);
        // Must come before the rename, or after a power loss the new name could point to content
        // that never reached the disk.
        if (::fsync(fd) != 0) throw Core::IOException("Cannot flush " + temp.string() + ": " + std::strerror(errno));
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // Taken before unlink, which may overwrite errno.
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        throw Core::IOException("Cannot replace " + path.string() + ": " + reason);
    }
    // The rename is an entry in the folder, so the folder needs its own flush. A bare name such as
    // "a.txt" has no parent and uses the current folder. Failure here is ignored because the file
    // is already replaced.
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::optional<std::string> AtomicFile::Read(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Core::IOException("Cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void AtomicFile::SetMidWriteHookForTesting(std::function<void()> hook) {
    std::lock_guard lock(g_hookMutex);
    g_midWriteHook = std::move(hook);
}

}  // namespace Tavro::Platform
