/*
 * Names, finds and downloads the subtitle files kept in one folder. A name is derived from the
 * source id and stream key by hashing, and the same fixed pattern is checked again wherever a name
 * is turned into a reference or a path. References are that name behind a prefix, which tells
 * downloaded files from other keys. A download goes to a temporary file first and takes its final
 * name only once complete, so a lookup under the final name does not meet a half-written file.
 */
#include "core/subtitlelogic/SubtitleFiles.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "core/Errors.h"
#include "core/subtitlelogic/Sha256.h"

namespace Tavro::Core {

namespace {

bool HasHttpScheme(const std::string& link) {
    std::string lower;
    for (std::size_t i = 0; i < link.size() && i < 8; ++i) {
        char c = link[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        lower.push_back(c);
    }
    const bool http = lower.rfind("http://", 0) == 0 && link.size() > 7;
    const bool https = lower.rfind("https://", 0) == 0 && link.size() > 8;
    return http || https;
}

void RequireFileName(const std::string& fileName) {
    if (!SubtitleFiles::IsFileName(fileName)) {
        throw ArgumentException("Not a subtitle file name of this application.", "fileName");
    }
}

}  // namespace

std::string SubtitleFiles::BuildFileName(const std::string& sourceId, const std::string& streamKey) {
    if (sourceId.empty()) throw ArgumentNullException("sourceId");
    if (streamKey.empty()) throw ArgumentNullException("streamKey");
    std::string input = sourceId;
    // The zero byte marks where the id ends; without it, "ab" with "c" and "a" with "bc" would
    // hash the same text. Changing this input or the cut to 32 digits would orphan files already
    // stored.
    input.push_back('\0');
    input += streamKey;
    return "sub-" + Sha256::HexDigest(input).substr(0, 32) + ".srt";
}

bool SubtitleFiles::IsFileName(const std::string& name) noexcept {
    // The length of 40 is tested first, so the fixed offsets are in range: prefix at 0 to 3,
    // digits at 4 to 35, extension at 36 to 39. With only hexadecimal digits between, no separator
    // or ".." can get through.
    if (name.size() != 4 + 32 + 4 || name.compare(0, 4, "sub-") != 0 || name.compare(36, 4, ".srt") != 0) return false;
    for (std::size_t i = 4; i < 36; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string SubtitleFiles::ToReference(const std::string& fileName) {
    RequireFileName(fileName);
    return ReferencePrefix + fileName;
}

bool SubtitleFiles::IsDownloadedReference(const std::string& reference) noexcept {
    const std::string prefix = ReferencePrefix;
    return reference.size() > prefix.size() && reference.compare(0, prefix.size(), prefix) == 0 &&
           IsFileName(reference.substr(prefix.size()));
}

std::string SubtitleFiles::GetFileName(const std::string& reference) {
    if (!IsDownloadedReference(reference)) return "";
    return reference.substr(std::string(ReferencePrefix).size());
}

std::optional<std::string> SubtitleFiles::FindExisting(const std::string& directory, const std::string& fileName) {
    if (directory.empty() || !IsFileName(fileName)) return std::nullopt;
    const auto path = std::filesystem::path(directory) / fileName;
    std::error_code error;
    // symlink_status looks at the entry itself and not at what a link points to, so a link is not
    // accepted. A missing file or a failed query is not a regular file either and gives none.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return std::nullopt;
    return std::filesystem::absolute(path, error).string();
}

Task<std::string> SubtitleFiles::DownloadAsync(std::shared_ptr<IHttpClient> httpClient, SubtitleDownload download,
                                               std::string directory, std::string fileName,
                                               CancellationToken cancellationToken) {
    if (!httpClient) throw ArgumentNullException("httpClient");
    if (directory.empty()) throw ArgumentNullException("directory");
    RequireFileName(fileName);
    if (!HasHttpScheme(download.Link)) throw InvalidOperationException("The subtitle link is not an http(s) address.");

    co_await ResumeBackground();
    HttpRequest request = HttpRequest::Get(download.Link);
    HttpStreamingResponse response = co_await httpClient->SendStreamingAsync(request, cancellationToken);
    // The status is checked before the disk is touched, so a failed request creates neither folder
    // nor file.
    response.EnsureSuccessStatusCode();

    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(directory);
    // An error here is not raised at once; if the folder is unusable, opening the temporary file
    // below fails and reports it.
    std::filesystem::create_directories(folder, error);
    const auto target = folder / fileName;
    std::random_device random;
    // The random part keeps two downloads of the same subtitle from writing into one temporary
    // file. It lies in the target's folder so that the rename stays on one file system.
    const auto temporary = folder / (fileName + "." + std::to_string(random()) + ".tmp");
    std::exception_ptr failure;
    try {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw IOException("The subtitle file cannot be written.");
        std::int64_t total = 0;
        while (true) {
            auto piece = co_await response.Body->ReadAsync(cancellationToken);
            if (!piece) break;
            total += static_cast<std::int64_t>(piece->size());
            // Checked before writing, on the bytes actually received: 5242880 in total passes, one
            // more aborts the transfer.
            if (total > MaxDownloadBytes) {
                response.Body->Abort();
                throw IOException("The subtitle file is larger than 5 MiB.");
            }
            out.write(piece->data(), static_cast<std::streamsize>(piece->size()));
            if (!out) throw IOException("The subtitle file cannot be written.");
        }
        out.flush();
        if (!out) throw IOException("The subtitle file cannot be written.");
        out.close();
        // Rename replaces a file already stored under the name. It must follow the flush check and
        // close, so that only fully written data is put in place.
        std::filesystem::rename(temporary, target, error);
        if (error) throw IOException("The subtitle file cannot be put in place.");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The output stream was destroyed on leaving the try block, so the file is closed before
        // it is removed. The removal's own error is ignored in favour of the original failure.
        std::filesystem::remove(temporary, error);
        std::rethrow_exception(failure);
    }
    co_return target.string();
}

}  // namespace Tavro::Core
