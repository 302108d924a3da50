#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Tavro::Core {

// Answer of an update check. The members after Kind are filled only for Kind == Available.
struct UpdateOffer {
    static constexpr std::int32_t NoAnswer = 0;   // the check gave no answer (not an error)
    static constexpr std::int32_t UpToDate = 1;
    static constexpr std::int32_t Available = 2;

    std::string PackageSource;  // address of the package, passed to IUpdateService::DownloadUpdateAsync
    std::string Label;          // version name shown to the viewer
    std::int64_t SizeBytes = 0;
    std::chrono::system_clock::time_point PublishedAt;
    std::int32_t Kind = NoAnswer;
    std::int64_t VersionCode = 0;
    std::string ExpectedHash;   // SHA-256 of the package, hexadecimal
    std::string ReleaseNotes;   // may be empty
    std::int64_t LogNumber = 0; // only logged

    bool operator==(const UpdateOffer&) const = default;
};

}  // namespace Tavro::Core
