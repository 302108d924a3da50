#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/catalogue/IStreamSource.h"

namespace Tavro::Core {

// The subtitle files that a stream source keeps beside a video: files of the same base name (the
// name without its extension, compared ignoring letter case) with a subtitle extension (.srt, .ass,
// .ssa, .sub or .vtt), optionally with a language part before it ("Film.en.srt").
class SourceSubtitleFinder {
public:
    static constexpr std::int32_t SearchLimit = 50;

    // Searches the source for the base name and keeps the matching subtitle files, in result order;
    // empty when there are none or the name has no base name. Errors of the search propagate.
    static Task<std::vector<std::shared_ptr<const IStreamItem>>> FindAsync(std::shared_ptr<IStreamSource> source,
                                                                           std::string streamName,
                                                                           CancellationToken cancellationToken = {});

    // The name without its last extension ("Film.2020.mkv" -> "Film.2020").
    static std::string BaseNameOf(const std::string& name);
    // True when the file name is a subtitle file of the video base name.
    static bool IsSubtitleFor(const std::string& fileName, const std::string& videoBaseName);
};

}  // namespace Tavro::Core
