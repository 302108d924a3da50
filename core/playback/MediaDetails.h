#pragma once

#include <optional>
#include <vector>

#include "core/playback/MediaTrackEntry.h"
#include "core/playback/VideoTrackDetails.h"

namespace Tavro::Core {

// Technical snapshot of one media file's tracks, made by the playback engine at the first Playing
// and kept per stream by the media details store.
struct MediaDetails {
    std::optional<VideoTrackDetails> Video;
    std::vector<MediaTrackEntry> AudioTracks;
    std::vector<MediaTrackEntry> SubtitleTracks;

    bool operator==(const MediaDetails&) const = default;
};

}  // namespace Tavro::Core
