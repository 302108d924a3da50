#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/subtitles/ISubtitleCandidate.h"

namespace Tavro::Core {

// How well a subtitle fits the playing video, by the length of the video it was timed for.
class SubtitleRanking {
public:
    // round(100 x shorter / longer) of the candidate's video length and the duration; none when
    // either is unknown or not above zero (or the candidate is missing).
    static std::optional<std::int32_t> GetMatchFigure(const std::shared_ptr<const ISubtitleCandidate>& candidate,
                                                      std::optional<std::chrono::milliseconds> duration);

    // The candidates best figure first; candidates without a figure last; ties keep their order.
    static std::vector<std::shared_ptr<const ISubtitleCandidate>> Order(
        const std::vector<std::shared_ptr<const ISubtitleCandidate>>& candidates,
        std::optional<std::chrono::milliseconds> duration);
};

}  // namespace Tavro::Core
