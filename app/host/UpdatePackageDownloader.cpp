/*
 * Downloads an update package over https, checks its SHA-256 hash and only then gives it its final
 * name in the package folder. DownloadAsync adapts its progress callback and goes through
 * DownloadWithByteProgressAsync, which checks the arguments and starts RunDownloadAsync, where the
 * transfer, the hashing and the renaming happen. Until the hash matches, the bytes sit under a
 * random temporary name, so a final name stands for a verified download. File names carry the
 * version code, and the clean-up methods read it back to decide what to delete.
 */
#include "app/host/UpdatePackageDownloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "app/host/ConfigurationValues.h"
#include "app/host/AppHelpers.h"
#include "app/host/HostNames.h"
#include "core/Errors.h"
#include "core/http/IHttpClient.h"
#include "security/openssl/Sha256Stream.h"

namespace Tavro::App {

namespace fs = std::filesystem;

// Held by shared_ptr, both by the downloader and by each running download, so the transfer does
// not depend on the downloader object staying alive.
struct detail::PackageDownloaderState {
    std::shared_ptr<Core::IHttpClient> Http;
    fs::path Directory;
    Core::Logger Log;
};

namespace {

// An empty text is blank too, since the search finds nothing in it.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

// Folds only A to Z, independent of the locale, which is enough for hex digits: "AB12" equals
// "ab12".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Digits only (no sign, space or separator) into a 64-bit number.
std::optional<std::int64_t> ParseDigits(std::string_view text) {
    // The digit test comes first because from_chars would accept a minus sign. "42" gives 42 and
    // "007" gives 7, while "-5", "4 2" and the empty text give nothing.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number above the 64-bit range, such as 9223372036854775808, is reported as an error here
    // and gives no value instead of a wrapped one.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Each draw keeps its low four bits, a value from 0 to 15, and so yields one digit. The digits are
// lower case because ParseTemporaryVersionCode accepts no others.
std::string RandomHex(std::size_t digits) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::random_device random;
    std::string text;
    for (std::size_t i = 0; i < digits; ++i) text.push_back(Hex[random() & 0x0F]);
    return text;
}

// A missing header and one that is not a plain number both give no value; the caller treats that
// as an unknown length.
std::optional<std::int64_t> ContentLength(const Core::HttpStreamingResponse& response) {
    const auto header = response.Headers.Get("Content-Length");
    if (!header) return std::nullopt;
    return ParseDigits(ConfigurationValues::Trim(*header));
}

// An open file for the download; closed (never left open) whichever way the transfer ends.
class PackageFile {
public:
    explicit PackageFile(const fs::path& path) {
        // O_EXCL makes the open fail when the name is already taken, so the download never writes
        // into an existing file. The mode lets only the owner read and write it.
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) throw Core::IOException("The package file cannot be created: " + std::string(std::strerror(errno)));
        // Write never lets the buffer grow past this size, so one allocation serves the whole
        // transfer.
        m_buffer.reserve(UpdatePackageDownloader::BufferBytes);
    }
    ~PackageFile() {
        // Reached with an open descriptor only when Close did not get that far. Buffered bytes are
        // not written then, as the caller deletes the unfinished file.
        if (m_fd >= 0) ::close(m_fd);
    }
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    // Collects bytes in the one buffer and writes it out whenever it is full.
    void Write(std::string_view bytes) {
        // Splits a piece at the buffer's edge. If the buffer held 8 bytes and 6 were taken, a
        // piece of 5 would add 2, flush all 8 and leave 3 waiting.
        while (!bytes.empty()) {
            const std::size_t room = UpdatePackageDownloader::BufferBytes - m_buffer.size();
            const std::size_t take = std::min(room, bytes.size());
            m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
            bytes.remove_prefix(take);
            if (m_buffer.size() == UpdatePackageDownloader::BufferBytes) Flush();
        }
    }

    // Must be called after the last Write: it writes out the partly filled buffer and reports
    // storage errors, neither of which the destructor does.
    void Close() {
        Flush();
        // Forces the bytes to storage before the file can be renamed, so the final name does not
        // appear ahead of its content.
        if (::fsync(m_fd) != 0) throw Core::IOException("The package file cannot be written to storage.");
        const int fd = m_fd;
        // Cleared before closing, so that the destructor does not close the same number again if
        // close reports an error; by then it could belong to another file.
        m_fd = -1;
        if (::close(fd) != 0) throw Core::IOException("The package file cannot be closed.");
    }

private:
    void Flush() {
        std::size_t done = 0;
        while (done < m_buffer.size()) {
            // A write may take fewer bytes than offered. After 4 of 10 the loop goes on at offset
            // 4, and the buffer is emptied only once everything is written.
            const ssize_t written = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
            if (written < 0) {
                if (errno == EINTR) continue;
                throw Core::IOException("The package file cannot be written: " + std::string(std::strerror(errno)));
            }
            done += static_cast<std::size_t>(written);
        }
        m_buffer.clear();
    }

    int m_fd = -1;
    std::vector<char> m_buffer;
};

enum class TransferEnd { Done, Failed, Cancelled };

void DeleteQuietly(const std::shared_ptr<detail::PackageDownloaderState>& shared, const fs::path& path) {
    std::error_code error;
    // Looks at the entry without following links, so a link whose target is gone still counts as
    // present and is removed.
    if (!fs::exists(fs::symlink_status(path, error))) return;
    // A false result without an error means the file vanished in between, which is as good as
    // deleted and not worth a warning.
    if (!fs::remove(path, error) && error) {
        shared->Log.Warning("The package file {Path} could not be deleted: {Reason}", path.string(), error.message());
    }
}

// Runs one download from request to final file. Everything it needs is passed by value, because
// the coroutine outlasts the call that starts it. Refusals, transfer and file errors and
// cancellation come back as a status; an exception while hashing is passed on to the caller.
Core::Task<DownloadResult> RunDownloadAsync(std::shared_ptr<detail::PackageDownloaderState> shared,
                                            std::string address, std::string expectedHash, std::int64_t versionCode,
                                            UpdatePackageDownloader::ByteProgress progress,
                                            Core::CancellationToken token) {
    // Leaves the caller's thread before the first file access; the caller may be the main thread.
    co_await Core::ResumeBackground();
    const fs::path finalPath = shared->Directory / UpdatePackageDownloader::GetPackageFileName(versionCode);
    // The temporary file lies beside the final one, so the rename below stays within one folder.
    // The random part keeps two downloads of the same version from sharing a file.
    const fs::path temporary = fs::path(finalPath.string() + "." + RandomHex(16) + HostNames::PackageTemporaryExtension);

    // The handlers only note how the transfer ended. The file is deleted after the try block, when
    // PackageFile has already closed it.
    TransferEnd end = TransferEnd::Done;
    try {
        std::error_code error;
        fs::create_directories(shared->Directory, error);
        if (error) throw Core::IOException("The package folder cannot be made: " + error.message());

        auto request = Core::HttpRequest::Get(address);
        auto sending = shared->Http->SendStreamingAsync(std::move(request), token);
        Core::HttpStreamingResponse response = co_await sending;
        // The body is aborted, not read to its end. No file has been created yet, so this return
        // and the next have nothing to delete.
        if (!response.IsSuccessStatusCode()) {
            if (response.Body) response.Body->Abort();
            shared->Log.Warning("The update package was refused with status {StatusCode}", response.StatusCode);
            co_return DownloadResult{std::nullopt, DownloadStatus::Failed};
        }
        // The first address was checked before the request, but the client may have followed
        // redirects, so the address that finally answered is checked too.
        if (!response.FinalUrl.empty() && !AppHelpers::IsSecureAddress(response.FinalUrl)) {
            if (response.Body) response.Body->Abort();
            shared->Log.Warning("The update package was redirected to an address that is not https");
            co_return DownloadResult{std::nullopt, DownloadStatus::Failed};
        }
        // Zero stands for an unknown length: no progress is reported then, and the byte count is
        // not compared at the end.
        const std::int64_t length = ContentLength(response).value_or(0);

        PackageFile file(temporary);
        std::int64_t total = 0;
        while (true) {
            auto reading = response.Body->ReadAsync(token);
            std::optional<std::string> piece = co_await reading;
            if (!piece) break;
            // The piece arrives on the transfer's thread; the file is written on the pool.
            co_await Core::ResumeBackground();
            file.Write(*piece);
            total += static_cast<std::int64_t>(piece->size());
            // Progress never passes the announced length: with 1200 bytes received of 1000
            // announced it reports 1000 of 1000, and the comparison after the loop then fails the
            // download.
            if (length > 0 && progress) progress(std::min(total, length), length);
        }
        file.Close();
        // Catches a transfer that ended early: 900 of 1000 bytes raises an IOException, which the
        // handler below turns into Failed.
        if (length > 0 && total != length) {
            throw Core::IOException("The package arrived with " + std::to_string(total) + " of " +
                                    std::to_string(length) + " bytes.");
        }
    } catch (const Core::OperationCanceledException&) {
        // Cancellation is a requested end, so it is not logged as the failures below are.
        end = TransferEnd::Cancelled;
    } catch (const Core::HttpRequestException& failure) {
        shared->Log.Warning(failure, "The update package could not be downloaded");
        end = TransferEnd::Failed;
    } catch (const Core::IOException& failure) {
        shared->Log.Warning(failure, "The update package could not be written");
        end = TransferEnd::Failed;
    } catch (const fs::filesystem_error& failure) {
        shared->Log.Warning(failure, "The update package could not be written");
        end = TransferEnd::Failed;
    }
    if (end != TransferEnd::Done) {
        DeleteQuietly(shared, temporary);
        co_return DownloadResult{std::nullopt,
                                 end == TransferEnd::Cancelled ? DownloadStatus::Cancelled : DownloadStatus::Failed};
    }

    std::string computed;
    try {
        // Hashes the file as stored, not the bytes as they arrived, so errors made while writing
        // are noticed as well.
        computed = Security::OpenSsl::Sha256Stream::HashFileHex(temporary);
    } catch (...) {
        // The temporary file has to go here, since the rethrown exception skips every later
        // clean-up.
        DeleteQuietly(shared, temporary);
        throw;
    }
    // The expected hash may have spaces around it and use either letter case; the computed one is
    // compared as it is.
    if (!EqualsIgnoringCase(computed, ConfigurationValues::Trim(expectedHash))) {
        shared->Log.Error("The update package of version {VersionCode} does not match its hash: expected {Expected}, got {Computed}",
                          versionCode, ConfigurationValues::Trim(expectedHash), computed);
        DeleteQuietly(shared, temporary);
        co_return DownloadResult{std::nullopt, DownloadStatus::HashMismatch};
    }
    std::error_code renameError;
    // The rename replaces an older file of the same version in one step, so a reader finds either
    // the old package or the complete new one.
    fs::rename(temporary, finalPath, renameError);
    if (renameError) {
        shared->Log.Warning("The verified update package could not be put in place: {Reason}", renameError.message());
        DeleteQuietly(shared, temporary);
        co_return DownloadResult{std::nullopt, DownloadStatus::Failed};
    }
    shared->Log.Information("The update package of version {VersionCode} is ready", versionCode);
    co_return DownloadResult{finalPath.string(), DownloadStatus::Succeeded};
}

const char* StatusName(DownloadStatus status) {
    switch (status) {
        case DownloadStatus::Succeeded: return "Succeeded";
        case DownloadStatus::Failed: return "Failed";
        case DownloadStatus::HashMismatch: return "HashMismatch";
        case DownloadStatus::Cancelled: return "Cancelled";
    }
    // Reached only by a value outside the enumeration, for instance one made by a cast.
    return "Unknown";
}

bool HasSuffix(std::string_view text, std::string_view suffix) {
    // The size test comes first, because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string DownloadResult::ToString() const {
    return std::string("DownloadResult { FilePath = ") + (FilePath ? *FilePath : std::string("(none)")) +
           ", Status = " + StatusName(Status) + ", IsSuccess = " + (IsSuccess() ? "true" : "false") + " }";
}

UpdatePackageDownloader::UpdatePackageDownloader(std::shared_ptr<Core::IHttpClient> httpClient,
                                                 std::string packageDirectory, Core::Logger logger)
    : m_shared(std::make_shared<detail::PackageDownloaderState>()), m_directory(std::move(packageDirectory)) {
    // A null client or a blank folder is refused here, so the downloads use both without testing
    // them again.
    if (!httpClient) throw Core::ArgumentNullException("httpClient");
    if (IsBlank(m_directory)) throw Core::ArgumentException("A package folder is required.", "packageDirectory");
    m_shared->Http = std::move(httpClient);
    m_shared->Directory = m_directory;
    m_shared->Log = std::move(logger);
}

Core::Task<DownloadResult> UpdatePackageDownloader::DownloadAsync(std::string packageAddress, std::string expectedHash,
                                                                  std::int64_t versionCode, FractionProgress progress,
                                                                  Core::CancellationToken cancellationToken) {
    ByteProgress bytes;
    if (progress) {
        bytes = [progress = std::move(progress)](std::int64_t done, std::int64_t total) {
            // The division is safe from zero because RunDownloadAsync reports only when the length
            // is known and positive. 512 of 2048 bytes becomes 0.25, and the fraction does not
            // exceed 1.
            progress(static_cast<double>(done) / static_cast<double>(total));
        };
    }
    return DownloadWithByteProgressAsync(std::move(packageAddress), std::move(expectedHash), versionCode,
                                         std::move(bytes), cancellationToken);
}

// Missing or impossible arguments are the caller's mistakes and raise exceptions. An address that
// is not https may come with the offer itself, so it is logged and answered with Failed.
Core::Task<DownloadResult> UpdatePackageDownloader::DownloadWithByteProgressAsync(std::string packageAddress,
                                                                                  std::string expectedHash,
                                                                                  std::int64_t versionCode,
                                                                                  ByteProgress progress,
                                                                                  Core::CancellationToken cancellationToken) {
    if (IsBlank(packageAddress)) throw Core::ArgumentNullException("packageAddress");
    if (IsBlank(expectedHash)) throw Core::ArgumentException("An expected hash is required.", "expectedHash");
    if (versionCode < 0) throw Core::ArgumentOutOfRangeException("versionCode");
    const std::string address = ConfigurationValues::Trim(packageAddress);
    if (!AppHelpers::IsSecureAddress(address)) {
        m_shared->Log.Warning("The update package address is not an https address; nothing is downloaded");
        co_return DownloadResult{std::nullopt, DownloadStatus::Failed};
    }
    // Passes the shared state rather than this object, so the running transfer does not reach back
    // into the downloader.
    auto running = RunDownloadAsync(m_shared, address, std::move(expectedHash), versionCode, std::move(progress),
                                    cancellationToken);
    co_return co_await running;
}

Core::Task<std::string> UpdatePackageDownloader::ComputeHashAsync(std::string filePath,
                                                                  Core::CancellationToken cancellationToken) {
    // Reading and hashing a whole package takes time, so it runs as a separate task; the path
    // moves into the closure, which then owns it.
    auto hashing = Core::Task<>::Run([path = std::move(filePath), cancellationToken] {
        return Security::OpenSsl::Sha256Stream::HashFileHex(path, cancellationToken);
    });
    co_return co_await hashing;
}

// Removes finished packages by their extension, even when no version can be read from the name,
// and temporary files only when the whole name fits the pattern. Other files in the folder stay.
void UpdatePackageDownloader::DeleteAllPackages() {
    std::error_code error;
    if (!fs::is_directory(m_shared->Directory, error)) return;
    for (const auto& entry : fs::directory_iterator(m_shared->Directory, error)) {
        const std::string name = entry.path().filename().string();
        if (HasSuffix(name, HostNames::PackageExtension) || ParseTemporaryVersionCode(name)) {
            TryDeleteFile(entry.path().string());
        }
    }
}

void UpdatePackageDownloader::DeleteObsoletePackages(std::int64_t installedVersionCode) {
    std::error_code error;
    if (!fs::is_directory(m_shared->Directory, error)) return;
    for (const auto& entry : fs::directory_iterator(m_shared->Directory, error)) {
        const std::string name = entry.path().filename().string();
        std::optional<std::int64_t> code;
        if (HasSuffix(name, HostNames::PackageExtension)) {
            code = ParseVersionCode(name);
        } else {
            code = ParseTemporaryVersionCode(name);
        }
        // The installed version's own package is obsolete too: with 42 installed, 41 and 42 are
        // deleted and 43 stays. Files whose names give no version are left alone.
        if (code && *code <= installedVersionCode) TryDeleteFile(entry.path().string());
    }
}

std::string UpdatePackageDownloader::GetPackageFileName(std::int64_t versionCode) {
    // A negative code would put a minus sign in the name, which ParseVersionCode could not read
    // back.
    if (versionCode < 0) throw Core::ArgumentOutOfRangeException("versionCode");
    return std::string(HostNames::PackagePrefix) + std::to_string(versionCode) + HostNames::PackageExtension;
}

std::optional<std::int64_t> UpdatePackageDownloader::ParseVersionCode(std::string_view fileName) {
    const std::string_view prefix = HostNames::PackagePrefix;
    const std::string_view extension = HostNames::PackageExtension;
    // Leaves room for at least one digit and keeps prefix and extension from overlapping. With a
    // prefix "p-" and an extension ".x", "p-42.x" would give 42, and "p-.x" nothing.
    if (fileName.size() <= prefix.size() + extension.size()) return std::nullopt;
    if (!fileName.starts_with(prefix) || !HasSuffix(fileName, extension)) return std::nullopt;
    return ParseDigits(fileName.substr(prefix.size(), fileName.size() - prefix.size() - extension.size()));
}

// Undoes the name built in RunDownloadAsync from the right: temporary extension, random part, then
// the package name. With the extensions ".x" and ".t", "p-42.x.0a1f.t" would shrink to "p-42.x"
// and give 42.
std::optional<std::int64_t> UpdatePackageDownloader::ParseTemporaryVersionCode(std::string_view fileName) {
    const std::string_view temporary = HostNames::PackageTemporaryExtension;
    if (!HasSuffix(fileName, temporary)) return std::nullopt;
    const std::string_view stem = fileName.substr(0, fileName.size() - temporary.size());
    const auto dot = stem.rfind('.');
    // Without a dot, or with nothing after it, there is no random part and the name is not one of
    // ours.
    if (dot == std::string_view::npos || dot + 1 == stem.size()) return std::nullopt;
    if (stem.substr(dot + 1).find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
    return ParseVersionCode(stem.substr(0, dot));
}

// Never fails for a missing file, so callers need not check first. A link is removed itself, not
// its target, and a deletion that fails is only logged.
void UpdatePackageDownloader::TryDeleteFile(const std::string& path) {
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (!fs::exists(status)) return;
    if (!fs::remove(path, error) && error) {
        m_shared->Log.Warning("The package file {Path} could not be deleted: {Reason}", path, error.message());
    }
}

}  // namespace Tavro::App
