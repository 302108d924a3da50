#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace Tavro::Core {

// One subtitle found by a subtitle provider; handed back to the same provider to download it.
class ISubtitleCandidate {
public:
    virtual ~ISubtitleCandidate() = default;

    // The provider's identity of the subtitle.
    virtual std::string Id() const = 0;
    // Shown in the subtitle picker and logged.
    virtual std::string DisplayName() const = 0;
    // Language code as the provider gives it; may be empty.
    virtual std::string Language() const = 0;
    // Length of the video the subtitle was timed for, when the provider knows it.
    virtual std::optional<std::chrono::milliseconds> VideoLength() const = 0;
};

}  // namespace Tavro::Core
