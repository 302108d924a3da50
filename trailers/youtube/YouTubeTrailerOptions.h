#pragma once

#include <memory>
#include <optional>

#include "core/logging/Logger.h"

namespace Tavro::Trailers::YouTube {

struct YouTubeTrailerOptions {
    // Whether the player opens YouTube watch pages itself; none = whether the installed libVLC
    // has its YouTube page script (YouTubeWatchPageSupport::IsInstalled), looked at once.
    std::optional<bool> PlayerOpensWatchPages{};
    // none = LoggerFactory::Default().
    std::shared_ptr<Core::LoggerFactory> LoggerFactory{};

    bool operator==(const YouTubeTrailerOptions&) const = default;
};

}  // namespace Tavro::Trailers::YouTube
