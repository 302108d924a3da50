/*
 * Declares a track preference store whose state is one map guarded by one mutex, with nothing kept
 * beyond the object's lifetime.
 */
#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "core/library/ITrackPreferenceStore.h"

namespace Tavro::Core {

// ITrackPreferenceStore over a map; thread-safe.
class InMemoryTrackPreferenceStore : public ITrackPreferenceStore {
public:
    Task<> SavePreferredTrackAsync(std::string sourceId, TrackKind kind, std::optional<std::string> text,
                                   CancellationToken cancellationToken = {}) override;
    Task<std::optional<std::string>> GetPreferredTrackAsync(std::string sourceId, TrackKind kind,
                                                            CancellationToken cancellationToken = {}) override;

private:
    std::mutex m_mutex;
    // Keyed by source id and kind together; saving leaves out empty texts, so a found value is
    // never empty.
    std::map<std::pair<std::string, TrackKind>, std::string> m_texts;
};

}  // namespace Tavro::Core
