/*
 * Declares a map-backed store whose reads and writes go through one mutex.
 */
#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "core/library/IMediaDetailsStore.h"

namespace Tavro::Core {

// IMediaDetailsStore over a map; thread-safe.
class InMemoryMediaDetailsStore : public IMediaDetailsStore {
public:
    Task<std::optional<MediaDetails>> GetMediaDetailsAsync(std::string sourceId, std::string fileKey,
                                                           CancellationToken cancellationToken = {}) override;
    Task<> SaveMediaDetailsAsync(std::string sourceId, std::string fileKey, MediaDetails details,
                                 CancellationToken cancellationToken = {}) override;

private:
    std::mutex m_mutex;
    // The key has no profile id, so the details of a file are shared by the profiles. Both parts
    // count: the same file key under two sources gives two records.
    std::map<std::pair<std::string, std::string>, MediaDetails> m_details;
};

}  // namespace Tavro::Core
