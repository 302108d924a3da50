#pragma once

#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/player/ThumbnailSheet.h"

namespace Tavro::Core {

// The preview pictures the job service keeps beside a downloaded file ("<file>.sheet": the frame
// count as a 32-bit little-endian number, then the image).
class LocalThumbnailSheets {
public:
    static constexpr std::int64_t MaxImageBytes = 16 * 1024 * 1024;

    // The locator of a job file's sheet; "" for a path that is not an absolute path to a job file
    // (JobFileNames), so nothing else is ever read.
    static std::string Locate(const std::string& localFilePath);
    // The sheet, or none when the locator is not one of Locate's, the file is missing, a link,
    // corrupt (no frames, no image) or its image is larger than MaxImageBytes.
    static Task<std::optional<ThumbnailSheet>> LoadAsync(std::string locator, CancellationToken cancellationToken = {});
};

}  // namespace Tavro::Core
