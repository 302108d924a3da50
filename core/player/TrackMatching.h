#pragma once

#include <cstdint>
#include <optional>

#include "core/playback/MediaDetails.h"
#include "core/playback/TrackChoice.h"
#include "core/playback/TrackKind.h"

namespace Tavro::Core {

// Remembered track choices against a file's tracks. Languages compare after
// FileNameFacts::NormalizeLanguage (ordinal).
class TrackMatching {
public:
    // The first audio track of the choice's language; none without a usable choice or match.
    static std::optional<std::int32_t> FindAudio(const MediaDetails& details, const std::optional<TrackChoice>& choice);
    // -1 (subtitles off) for the off choice; else as FindAudio over the subtitle tracks.
    static std::optional<std::int32_t> FindSubtitle(const MediaDetails& details,
                                                    const std::optional<TrackChoice>& choice);
    // The choice to remember for a chosen track: {OffKey} for subtitle id -1; the track's normalised
    // language (labelled with its name, else its language) otherwise; none for an unknown id or a
    // track without a language.
    static std::optional<TrackChoice> Describe(TrackKind kind, const MediaDetails& details, std::int32_t id);
};

}  // namespace Tavro::Core
