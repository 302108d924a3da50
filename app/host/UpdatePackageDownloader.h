#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/Task.h"
#include "core/logging/Logger.h"

namespace Tavro::Core {
class IHttpClient;
}

namespace Tavro::App {

namespace detail {
struct PackageDownloaderState;
}

enum class DownloadStatus : std::int32_t {
    Succeeded = 0,     // written completely and its digest matches
    Failed = 1,        // a failed status, a network or file error, or an address that is not https
    HashMismatch = 2,  // written, but its digest differs from the expected one
    Cancelled = 3,
};

// The outcome of a package download; FilePath only for a success.
struct DownloadResult {
    std::optional<std::string> FilePath;
    DownloadStatus Status = DownloadStatus::Failed;

    bool IsSuccess() const noexcept { return Status == DownloadStatus::Succeeded && FilePath.has_value(); }
    // "DownloadResult { FilePath = …, Status = …, IsSuccess = … }"
    std::string ToString() const;

    bool operator==(const DownloadResult&) const = default;
};

// Downloads an update package into the package folder and checks its SHA-256 digest. The body is
// streamed through one buffer of BufferBytes into a temporary file of a unique name beside the
// final one, and that file is renamed to the final name (prefix, version code, ".deb") only after
// its digest matched: the final name only ever holds a verified package, and two downloads never
// write into one file. Only https addresses (or http to a numeric 127.x host, for local tests) are
// fetched. Failed, cancelled and mismatching downloads leave no file. The transfer, the file work
// and the digest run on the worker pool; the result comes back on the caller's context.
class UpdatePackageDownloader {
public:
    static constexpr std::size_t BufferBytes = 81920;
    // Fraction 0..1 of the announced length; reported from a worker thread, never without a length.
    using FractionProgress = std::function<void(double fraction)>;
    // (bytes written, announced length); reported from a worker thread, never without a length.
    using ByteProgress = std::function<void(std::int64_t done, std::int64_t total)>;

    // The logger may be a null logger (nothing is logged then).
    UpdatePackageDownloader(std::shared_ptr<Core::IHttpClient> httpClient, std::string packageDirectory,
                            Core::Logger logger = {});

    const std::string& PackageDirectory() const noexcept { return m_directory; }

    // A blank address is an ArgumentNullException, a blank hash an ArgumentException, a negative
    // version code an ArgumentOutOfRangeException (each naming its parameter). Errors of the digest
    // and errors other than HTTP, file and cancellation propagate.
    Core::Task<DownloadResult> DownloadAsync(std::string packageAddress, std::string expectedHash,
                                             std::int64_t versionCode, FractionProgress progress = {},
                                             Core::CancellationToken cancellationToken = {});
    // The same with the progress as byte counts.
    Core::Task<DownloadResult> DownloadWithByteProgressAsync(std::string packageAddress, std::string expectedHash,
                                                             std::int64_t versionCode, ByteProgress progress,
                                                             Core::CancellationToken cancellationToken = {});

    // The SHA-256 digest of the file as lower-case hexadecimal digits, computed on the worker pool.
    Core::Task<std::string> ComputeHashAsync(std::string filePath, Core::CancellationToken cancellationToken = {});

    // Deletes every package file and every left-over temporary in the package folder.
    void DeleteAllPackages();
    // Deletes the packages (and temporaries) whose version code is at most the installed one; names
    // that do not parse are left alone.
    void DeleteObsoletePackages(std::int64_t installedVersionCode);

    static std::string GetPackageFileName(std::int64_t versionCode);
    // The version code of a package file name: digits only between the prefix and the extension.
    static std::optional<std::int64_t> ParseVersionCode(std::string_view fileName);
    // The version code of a download's temporary file name, or none.
    static std::optional<std::int64_t> ParseTemporaryVersionCode(std::string_view fileName);
    // Deletes the file when it exists; failures are logged as warnings and ignored.
    void TryDeleteFile(const std::string& path);

private:
    std::shared_ptr<detail::PackageDownloaderState> m_shared;
    std::string m_directory;
};

}  // namespace Tavro::App
