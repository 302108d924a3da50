#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "core/async/Clock.h"
#include "core/library/ITitleSearchLog.h"
#include "storage/sqlite/SqliteDatabase.h"

namespace Tavro::Storage::Sqlite {

// ITitleSearchLog in the library database. Entries searched longer ago than the retention period
// read as absent and are pruned whenever an entry is recorded; none keeps entries for ever.
class SqliteStoreE : public Core::ITitleSearchLog {
public:
    // The period the host uses when its configuration names none.
    static constexpr std::chrono::milliseconds DefaultRetention = std::chrono::hours(24 * 30);

    SqliteStoreE(std::shared_ptr<SqliteDatabase> database, std::optional<std::chrono::milliseconds> retention,
                 std::shared_ptr<Core::IClock> clock = nullptr);

    Core::Task<> RecordAsync(std::string titleKey, std::chrono::system_clock::time_point searchedAt, std::int32_t count,
                             Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::map<std::string, Core::SearchLogEntry>> GetEntriesAsync(
        std::vector<std::string> titleKeys, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> RemoveEntryAsync(std::string titleKey, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::int32_t> CleanUpAsync(Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::int32_t> CountAsync(Core::CancellationToken cancellationToken = {}) override;

private:
    // The earliest time that still counts, in ticks (the smallest tick without a period).
    std::int64_t CutOffTicks() const;

    std::shared_ptr<SqliteDatabase> m_database;
    std::optional<std::chrono::milliseconds> m_retention;
    std::shared_ptr<Core::IClock> m_clock;
};

}  // namespace Tavro::Storage::Sqlite
