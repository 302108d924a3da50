#pragma once

#include <string>

namespace Tavro::Core {

// Where a chosen subtitle file can be fetched: an absolute http(s) address.
struct SubtitleDownload {
    std::string Link;

    bool operator==(const SubtitleDownload&) const = default;
};

}  // namespace Tavro::Core
