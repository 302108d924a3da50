#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/catalogue/IStreamItem.h"
#include "core/subtitles/ISubtitleCandidate.h"

namespace Tavro::Core {

// One entry of the player's subtitle list: a provider's candidate, or a subtitle file of the
// stream source.
struct SubtitleSearchResult {
    std::string DisplayName;
    std::string Language;
    std::optional<std::int32_t> MatchFigure;              // 0-100: how well its video length matches
    std::shared_ptr<const ISubtitleCandidate> Candidate;  // a provider's candidate, or none
    std::shared_ptr<const IStreamItem> SourceFile;        // a source's subtitle file, or none

    bool operator==(const SubtitleSearchResult&) const = default;
};

}  // namespace Tavro::Core
