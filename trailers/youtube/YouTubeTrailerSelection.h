#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/trailers/TrailerVideo.h"

namespace Tavro::Trailers::YouTube {

// The best YouTube trailer among a title's videos. Only videos of the site "YouTube" (case
// ignored) with a video id count. Then, in this order: official videos first; trailers before
// teasers before other kinds; the viewer's language, then English, then any other; the newest.
// Ties keep the list's order. The kind, the official mark, the language and the date come from the
// video's Data, a JSON object {"type", "official", "language", "published_at"} as the metadata
// provider writes it; a video without readable Data counts as unofficial, of another kind, in an
// unknown language.
class YouTubeTrailerSelection {
public:
    // `viewerLanguage` is a language code or culture name ("cs", "cs-CZ"); only its language part
    // counts. None when no video counts.
    static std::optional<Core::TrailerVideo> Pick(const std::vector<Core::TrailerVideo>& videos,
                                                  const std::string& viewerLanguage);
};

}  // namespace Tavro::Trailers::YouTube
