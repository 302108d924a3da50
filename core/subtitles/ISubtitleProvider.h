#pragma once

// A subtitle service the player queries. Failures are exceptions: the service's own error type for
// a failed answer, HttpRequestException for transport faults, OperationCanceledException.

#include <memory>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/subtitles/ISubtitleCandidate.h"
#include "core/subtitles/SubtitleDownload.h"
#include "core/subtitles/SubtitleSearchRequest.h"

namespace Tavro::Core {

class ISubtitleProvider {
public:
    virtual ~ISubtitleProvider() = default;

    // Logged and shown with the results.
    virtual std::string Name() const = 0;

    // Candidates for the request, in the provider's order; empty when nothing matches.
    virtual Task<std::vector<std::shared_ptr<const ISubtitleCandidate>>> SearchAsync(
        SubtitleSearchRequest request, CancellationToken cancellationToken = {}) = 0;

    // Where one of this provider's candidates can be fetched.
    virtual Task<SubtitleDownload> DownloadAsync(std::shared_ptr<const ISubtitleCandidate> candidate,
                                                 CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core
