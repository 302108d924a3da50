/*
 * Opens output streams for file addresses and creates new, uniquely named documents in a folder.
 * Create makes an empty file and returns its path, which can then be opened for writing. Ordinary
 * failures come back as null or none rather than as exceptions.
 */
#include "platform/content/ContentResolver.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace Tavro::Platform {

std::unique_ptr<std::ostream> ContentResolver::OpenOutputStream(const Uri& uri, const std::string& mode) {
    if (!uri.GetScheme() || *uri.GetScheme() != "file") return nullptr;
    const auto path = uri.GetPath();
    if (!path || path->empty()) return nullptr;
    std::ios::openmode flags = std::ios::out | std::ios::binary;
    // "w" and "wt" both empty the file first and "wa" adds to its end; other modes are refused
    // before the file is touched.
    if (mode == "w" || mode == "wt") {
        flags |= std::ios::trunc;
    } else if (mode == "wa") {
        flags |= std::ios::app;
    } else {
        return nullptr;
    }
    auto stream = std::make_unique<std::ofstream>(*path, flags);
    if (!stream->is_open()) return nullptr;
    return stream;
}

std::optional<std::filesystem::path> DocumentCreator::DownloadsFolder() {
    // An empty variable counts as unset. The folder is only named here; Create makes it when
    // needed.
    if (const char* xdg = std::getenv("XDG_DOWNLOAD_DIR"); xdg && *xdg) return std::filesystem::path(xdg);
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / "Downloads";
    return std::nullopt;
}

// Turns a title into a single file name: "a/b:c" becomes "a_b_c", and "..." loses its dots and
// ends up as "document".
std::string DocumentCreator::SafeFileName(const std::string& title) {
    std::string name;
    for (const char c : title) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|' || u == 0x7f) {
            name.push_back('_');
        } else {
            name.push_back(c);
        }
    }
    // No hidden file and no "." or "..".
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // The limit counts bytes, not characters, and leaves room for the number that Create may add.
    if (name.size() > 200) name.resize(200);
    return name.empty() ? std::string("document") : name;
}

std::optional<std::filesystem::path> DocumentCreator::Create(const std::filesystem::path& folder, const std::string& title) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The error from create_directories is not checked, because this test decides whether the
    // folder can be used.
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    const std::filesystem::path base(SafeFileName(title));
    const auto stem = base.stem().string();
    const auto extension = base.extension().string();
    // Number 1 stands for the plain name. If "report.pdf" exists, "report (2).pdf" is tried next,
    // and so on up to 999. Only the last extension is split off, so "a.tar.gz" becomes "a.tar
    // (2).gz".
    for (int number = 1; number < 1000; ++number) {
        const auto candidate =
            folder / (number == 1 ? base.string() : stem + " (" + std::to_string(number) + ")" + extension);
        if (std::filesystem::exists(candidate, error)) continue;
        // Made at once so that the name is taken; the writer truncates it.
        std::ofstream file(candidate, std::ios::out | std::ios::binary);
        // A candidate that cannot be opened is passed over and the next number is tried.
        if (file.is_open()) return candidate;
    }
    return std::nullopt;
}

}  // namespace Tavro::Platform
