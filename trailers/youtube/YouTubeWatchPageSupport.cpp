/*
 * Lists the folders where libVLC's playlist scripts may lie and looks for the YouTube one in them.
 * The environment is read anew on each call.
 */
#include "trailers/youtube/YouTubeWatchPageSupport.h"

#include <cstdlib>
#include <system_error>

namespace Tavro::Trailers::YouTube {
namespace {

std::filesystem::path Scripts(const std::filesystem::path& root) { return root / "lua" / "playlist"; }

}  // namespace

std::vector<std::filesystem::path> YouTubeWatchPageSupport::DefaultScriptFolders() {
    std::vector<std::filesystem::path> folders;
    for (const char* variable : {"VLC_DATA_PATH", "VLC_LIB_PATH"}) {
        // An empty variable counts as unset; otherwise the relative path lua/playlist would be
        // searched in the working directory. The value is taken as VLC's own folder, so no "vlc"
        // is added.
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            folders.push_back(Scripts(value));
        }
    }
    // HOME matters only when XDG_DATA_HOME is unset or empty, and then gives
    // $HOME/.local/share/vlc/lua/playlist.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
        folders.push_back(Scripts(std::filesystem::path(data) / "vlc"));
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folders.push_back(Scripts(std::filesystem::path(home) / ".local" / "share" / "vlc"));
    }
    for (const char* triplet : {"x86_64-linux-gnu", "aarch64-linux-gnu", "arm-linux-gnueabihf", "i386-linux-gnu"}) {
        folders.push_back(Scripts(std::filesystem::path("/usr/lib") / triplet / "vlc"));
    }
    for (const char* root : {"/usr/lib/vlc", "/usr/lib64/vlc", "/usr/local/lib/vlc", "/usr/share/vlc", "/usr/local/share/vlc"}) {
        folders.push_back(Scripts(root));
    }
    return folders;
}

bool YouTubeWatchPageSupport::IsInstalled(const std::vector<std::filesystem::path>& scriptFolders) {
    for (const auto& folder : scriptFolders) {
        for (const char* name : {"youtube.luac", "youtube.lua"}) {
            // With an error code, a missing or unreadable folder counts as not found instead of
            // throwing, and the search goes on.
            std::error_code error;
            if (std::filesystem::is_regular_file(folder / name, error)) return true;
        }
    }
    return false;
}

}  // namespace Tavro::Trailers::YouTube
