#pragma once

#include <cstdint>
#include <string>

#include "core/async/Task.h"

namespace Tavro::Core {

// What a clear removed.
struct DirectoryCleanResult {
    std::int32_t Files = 0;
    std::int64_t Bytes = 0;

    bool operator==(const DirectoryCleanResult&) const = default;
};

class DirectoryCleaner {
public:
    // Removes the regular files of the folder's tree and keeps the folders. Links are removed
    // without being followed and are not counted; nothing outside the folder is touched. A file
    // that cannot be removed is skipped. A missing folder gives (0, 0); an empty or relative path
    // is an argument error. Cancellation is checked between files.
    static Task<DirectoryCleanResult> ClearAsync(std::string directory, CancellationToken cancellationToken = {});
};

}  // namespace Tavro::Core
