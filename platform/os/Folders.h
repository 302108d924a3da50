#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Tavro::Platform {

// The application's folders: private data ($XDG_DATA_HOME/tavro), cache ($XDG_CACHE_HOME/tavro)
// and configuration ($XDG_CONFIG_HOME/tavro), or all three under $TAVRO_HOME. A folder that is
// missing is made; one that cannot be made reads as none.
class Folders {
public:
    enum class Kind { Data, Cache, Config };

    static std::optional<std::filesystem::path> DataDir();
    static std::optional<std::filesystem::path> CacheDir();
    static std::optional<std::filesystem::path> ConfigDir();
    // The system temporary folder (fallback for a missing cache folder).
    static std::optional<std::filesystem::path> TempDir();
    // <data>/<type>, made when missing; the type is a plain folder name.
    static std::optional<std::filesystem::path> ExternalFilesDir(const std::string& type);
    // Free bytes on the volume of the path (0 when unknown).
    static std::int64_t FreeBytes(const std::filesystem::path& path);

    // Tests: point a folder elsewhere, or make it missing (none); Reset goes back to the environment.
    static void Override(Kind kind, std::optional<std::filesystem::path> path);
    static void SetFreeBytesFunction(std::function<std::int64_t(const std::filesystem::path&)> function);
    static void Reset();

    // True when child stays inside parent after resolving "." and "..".
    static bool IsInside(const std::filesystem::path& parent, const std::filesystem::path& child);
};

}  // namespace Tavro::Platform
