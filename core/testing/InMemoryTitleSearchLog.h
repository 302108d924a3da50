#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "core/async/Clock.h"
#include "core/library/ITitleSearchLog.h"

namespace Tavro::Core {

// ITitleSearchLog over a map; thread-safe. With a retention period, entries searched longer ago
// than the period (by the clock; the process clock when none is given) read as absent and are
// pruned when an entry is recorded.
class InMemoryTitleSearchLog : public ITitleSearchLog {
public:
    explicit InMemoryTitleSearchLog(std::optional<std::chrono::milliseconds> retention = std::nullopt,
                                    std::shared_ptr<IClock> clock = nullptr);

    Task<> RecordAsync(std::string titleKey, std::chrono::system_clock::time_point searchedAt, std::int32_t count,
                       CancellationToken cancellationToken = {}) override;
    Task<std::map<std::string, SearchLogEntry>> GetEntriesAsync(std::vector<std::string> titleKeys,
                                                                CancellationToken cancellationToken = {}) override;
    Task<> RemoveEntryAsync(std::string titleKey, CancellationToken cancellationToken = {}) override;
    Task<std::int32_t> CleanUpAsync(CancellationToken cancellationToken = {}) override;
    Task<std::int32_t> CountAsync(CancellationToken cancellationToken = {}) override;

private:
    bool IsLive(const SearchLogEntry& entry) const;
    void PruneExpired();

    std::optional<std::chrono::milliseconds> m_retention;
    std::shared_ptr<IClock> m_clock;
    std::mutex m_mutex;
    std::map<std::string, SearchLogEntry> m_entries;
};

}  // namespace Tavro::Core
