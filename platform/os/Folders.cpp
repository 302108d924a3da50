/*
 * Finds the application's folders and measures free space. A folder request first looks for an
 * override, then falls back to the environment, and finally makes the directory and checks that it
 * exists. Overrides and the replaceable free-space function share one mutex-guarded state, which
 * is locked only for lookups and changes, not during disk work. Results are not cached, so a later
 * change to the environment or an override shows in the next call.
 */
#include "platform/os/Folders.h"

#include <sys/statvfs.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "core/Errors.h"

namespace Tavro::Platform {

namespace {

struct State {
    std::mutex mutex;
    // Three cases: no entry means use the environment, an entry with a path redirects the folder,
    // and an entry without one makes the folder count as missing.
    std::map<Folders::Kind, std::optional<std::filesystem::path>> overrides;
    std::function<std::int64_t(const std::filesystem::path&)> freeBytes;
};

State& Shared() {
    static State state;
    return state;
}

std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so the defaults apply and no path is built from an empty
    // base.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::filesystem::path Base(Folders::Kind kind) {
    // TAVRO_HOME takes precedence over the XDG variables, and its subfolders carry no "tavro"
    // part: with /opt/t the cache is /opt/t/cache.
    if (auto home = Env("TAVRO_HOME")) {
        switch (kind) {
            case Folders::Kind::Data: return std::filesystem::path(*home) / "data";
            case Folders::Kind::Cache: return std::filesystem::path(*home) / "cache";
            default: return std::filesystem::path(*home) / "config";
        }
    }
    const std::string userHome = Env("HOME").value_or("/tmp");
    switch (kind) {
        case Folders::Kind::Data:
            return std::filesystem::path(Env("XDG_DATA_HOME").value_or(userHome + "/.local/share")) / "tavro";
        case Folders::Kind::Cache:
            return std::filesystem::path(Env("XDG_CACHE_HOME").value_or(userHome + "/.cache")) / "tavro";
        default: return std::filesystem::path(Env("XDG_CONFIG_HOME").value_or(userHome + "/.config")) / "tavro";
    }
}

std::optional<std::filesystem::path> Resolve(Folders::Kind kind) {
    std::filesystem::path path;
    {
        auto& state = Shared();
        std::lock_guard lock(state.mutex);
        if (auto it = state.overrides.find(kind); it != state.overrides.end()) {
            if (!it->second) return std::nullopt;
            path = *it->second;
        } else {
            path = Base(kind);
        }
    }
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // The result of the creation is not checked; what counts is whether a directory is there
    // afterwards. This covers both a folder that already existed and a plain file standing in its
    // place, which gives none.
    if (!std::filesystem::is_directory(path, error)) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::filesystem::path> Folders::DataDir() { return Resolve(Kind::Data); }
std::optional<std::filesystem::path> Folders::CacheDir() { return Resolve(Kind::Cache); }
std::optional<std::filesystem::path> Folders::ConfigDir() { return Resolve(Kind::Config); }

std::optional<std::filesystem::path> Folders::TempDir() {
    std::error_code error;
    auto path = std::filesystem::temp_directory_path(error);
    if (error) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> Folders::ExternalFilesDir(const std::string& type) {
    // Refusing slashes and the dot names keeps the result a direct child of the data folder; an
    // empty type would name the data folder itself.
    if (type.empty() || type.find('/') != std::string::npos || type == "." || type == "..") {
        throw Core::ArgumentException("A folder type is a plain folder name", "type");
    }
    auto data = DataDir();
    if (!data) return std::nullopt;
    const auto path = *data / type;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!std::filesystem::is_directory(path, error)) return std::nullopt;
    return path;
}

std::int64_t Folders::FreeBytes(const std::filesystem::path& path) {
    std::function<std::int64_t(const std::filesystem::path&)> function;
    {
        auto& state = Shared();
        std::lock_guard lock(state.mutex);
        // The function is copied and called after the lock is released, so it may call back into
        // Folders without deadlocking.
        function = state.freeBytes;
    }
    if (function) return function(path);
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return 0;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 bytes give 4096000. Widening both factors first keeps the product in 64 bits.
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

void Folders::Override(Kind kind, std::optional<std::filesystem::path> path) {
    auto& state = Shared();
    std::lock_guard lock(state.mutex);
    // Passing no path stores an entry that hides the folder; it does not remove the override. Only
    // Reset does that.
    state.overrides[kind] = std::move(path);
}

void Folders::SetFreeBytesFunction(std::function<std::int64_t(const std::filesystem::path&)> function) {
    auto& state = Shared();
    std::lock_guard lock(state.mutex);
    state.freeBytes = std::move(function);
}

void Folders::Reset() {
    auto& state = Shared();
    std::lock_guard lock(state.mutex);
    state.overrides.clear();
    state.freeBytes = nullptr;
}

bool Folders::IsInside(const std::filesystem::path& parent, const std::filesystem::path& child) {
    const auto p = std::filesystem::weakly_canonical(parent);
    // A relative child is taken from the parent, not from the working directory. Symbolic links in
    // the part that exists are resolved too, and the rest of the path need not exist.
    const auto c = std::filesystem::weakly_canonical(child.is_absolute() ? child : parent / child);
    auto pit = p.begin();
    auto cit = c.begin();
    for (; pit != p.end(); ++pit, ++cit) {
        if (pit->empty()) continue;
        // Comparing whole components keeps /a/bc from passing as inside /a/b, as a string prefix
        // test would allow. A child equal to the parent counts as inside.
        if (cit == c.end() || *pit != *cit) return false;
    }
    return true;
}

}  // namespace Tavro::Platform
