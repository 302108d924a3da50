#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/http/IHttpClient.h"
#include "core/subtitles/SubtitleDownload.h"

namespace Tavro::Core {

// Downloaded subtitles kept in the application's cache folder. A stream's subtitle file is named
// "sub-" + the first 32 hexadecimal digits of SHA-256(source id, 0x00, stream key) + ".srt", so
// the same stream always finds its file again and no key or name reaches a path. Every operation
// accepts only names of exactly that form.
class SubtitleFiles {
public:
    static constexpr const char* ReferencePrefix = "subtitle-file:";
    static constexpr std::int64_t MaxDownloadBytes = 5 * 1024 * 1024;

    // The file name for the stream; empty ids or keys are argument errors.
    static std::string BuildFileName(const std::string& sourceId, const std::string& streamKey);
    // True for a name of the form above.
    static bool IsFileName(const std::string& name) noexcept;

    // The reference remembered for the stream: ReferencePrefix + name. A name not of the form is an
    // argument error ("fileName").
    static std::string ToReference(const std::string& fileName);
    // True only for ReferencePrefix followed by a name of the form (never for a source file's key).
    static bool IsDownloadedReference(const std::string& reference) noexcept;
    // The file name inside a downloaded reference; "" for anything else.
    static std::string GetFileName(const std::string& reference);

    // The full path of the file when the name has the form and a regular file (not a link) of that
    // name lies in the directory; none otherwise.
    static std::optional<std::string> FindExisting(const std::string& directory, const std::string& fileName);

    // Fetches the subtitle into the directory under the name (written beside it, then renamed) and
    // yields the full path. A name not of the form is an argument error; a link that is not an
    // absolute http(s) address is an invalid operation; a failed status raises the HTTP error; a
    // file above MaxDownloadBytes or a write failure raises IOException (nothing is left behind).
    static Task<std::string> DownloadAsync(std::shared_ptr<IHttpClient> httpClient, SubtitleDownload download,
                                           std::string directory, std::string fileName,
                                           CancellationToken cancellationToken = {});
};

}  // namespace Tavro::Core
