/*
 * Finds and reads the preview sheet stored beside a job file. Locate derives the sheet's path from
 * the media path, and LoadAsync takes that string back, checks it again, then reads a four-byte
 * count and the image. Anything unsuitable gives an empty string or no sheet instead of an
 * exception; cancellation is the exception to this and is checked once, at the start.
 */
#include "core/player/LocalThumbnailSheets.h"

#include <filesystem>
#include <fstream>

#include "core/jobservice/JobFileNames.h"

namespace Tavro::Core {

namespace {

// An absolute path whose folder part is free of "." and ".." and whose name is a job file's.
bool IsJobFilePath(const std::filesystem::path& path) {
    if (!path.is_absolute()) return false;
    for (const auto& part : path) {
        if (part == "." || part == "..") return false;
    }
    const std::string name = path.filename().string();
    // The name is a 32-character id, a dot and an extension; the length test comes first so that
    // index 32 exists and the extension is not empty.
    return name.size() > 33 && JobFileNames::IsJobId(name.substr(0, 32)) && name[32] == '.' &&
           JobFileNames::ExtensionFor(name) == name.substr(33);
}

}  // namespace

std::string LocalThumbnailSheets::Locate(const std::string& localFilePath) {
    if (localFilePath.empty() || !IsJobFilePath(localFilePath)) return "";
    return JobFileNames::SheetPathOf(localFilePath).string();
}

Task<std::optional<ThumbnailSheet>> LocalThumbnailSheets::LoadAsync(std::string locator,
                                                                    CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    const std::string suffix = ".sheet";
    if (locator.size() <= suffix.size() || locator.compare(locator.size() - suffix.size(), suffix.size(), suffix) != 0) {
        co_return std::nullopt;
    }
    // Removing ".sheet" must leave a path that Locate would have accepted.
    if (!IsJobFilePath(locator.substr(0, locator.size() - suffix.size()))) co_return std::nullopt;
    co_await ResumeBackground();
    std::error_code error;
    const std::filesystem::path path = locator;
    // symlink_status does not follow links, so a link is refused even when it points to a regular
    // file.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) co_return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    // Four header bytes and at least one image byte are required; the upper limit also bounds the
    // allocation below.
    if (error || size <= 4 || size > static_cast<std::uintmax_t>(MaxImageBytes) + 4) co_return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    unsigned char header[4] = {};
    if (!in.read(reinterpret_cast<char*>(header), 4)) co_return std::nullopt;
    // Lowest byte first: 2C 01 00 00 gives 300. The top byte is widened to unsigned before its
    // shift, which keeps it out of the sign bit.
    const std::uint32_t count = header[0] | (header[1] << 8) | (header[2] << 16) | (std::uint32_t(header[3]) << 24);
    if (count < 1 || count > 100000) co_return std::nullopt;
    ThumbnailSheet sheet;
    sheet.Count = static_cast<std::int32_t>(count);
    sheet.Image.resize(static_cast<std::size_t>(size - 4));
    if (!in.read(reinterpret_cast<char*>(sheet.Image.data()), static_cast<std::streamsize>(sheet.Image.size()))) {
        co_return std::nullopt;
    }
    co_return sheet;
}

}  // namespace Tavro::Core
