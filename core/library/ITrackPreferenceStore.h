#pragma once

#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/playback/TrackKind.h"

namespace Tavro::Core {

// One remembered text (the language of the last chosen track) per source and track kind, per
// device. An empty source id or a kind other than audio or subtitle is an argument error.
class ITrackPreferenceStore {
public:
    virtual ~ITrackPreferenceStore() = default;

    // Remembers the text, replacing the earlier one; none or an empty text stores nothing.
    virtual Task<> SavePreferredTrackAsync(std::string sourceId, TrackKind kind, std::optional<std::string> text,
                                           CancellationToken cancellationToken = {}) = 0;
    virtual Task<std::optional<std::string>> GetPreferredTrackAsync(std::string sourceId, TrackKind kind,
                                                                    CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core
