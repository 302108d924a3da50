#pragma once

#include <filesystem>
#include <vector>

namespace Tavro::Trailers::YouTube {

// Whether the installed libVLC can open YouTube watch pages: it needs its YouTube playlist script
// (youtube.lua or youtube.luac), which some distributions (Debian among them) leave out.
class YouTubeWatchPageSupport {
public:
    // The folders libVLC reads playlist scripts from: below $VLC_DATA_PATH and $VLC_LIB_PATH, the
    // user's data folder ($XDG_DATA_HOME or ~/.local/share) and the usual system library and data
    // folders, each as <folder>/lua/playlist.
    static std::vector<std::filesystem::path> DefaultScriptFolders();
    // True when one of the folders holds the YouTube script as a regular file.
    static bool IsInstalled(const std::vector<std::filesystem::path>& scriptFolders);
    static bool IsInstalled() { return IsInstalled(DefaultScriptFolders()); }
};

}  // namespace Tavro::Trailers::YouTube
