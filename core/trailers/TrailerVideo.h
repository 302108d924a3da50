#pragma once

#include <optional>
#include <string>

namespace Tavro::Core {

// One video link of a title (a trailer on a video site), as the metadata provider lists it.
struct TrailerVideo {
    std::string SiteName;  // the video site, compared with ITrailerProvider::Name ignoring case
    std::string Key;       // the video's key on that site
    std::optional<std::string> DisplayName;
    std::optional<std::string> Data;  // further data for the provider

    bool operator==(const TrailerVideo&) const = default;
};

}  // namespace Tavro::Core
