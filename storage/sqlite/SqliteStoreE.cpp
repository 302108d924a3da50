/*
 * Logs when each title was last searched and with how many results, and treats entries older than
 * an optional retention period as gone. CutOffTicks turns that period into the oldest tick still
 * valid, and recording, reading, counting and clean-up all use it. Expired rows may stay in the
 * table for a while, because only RecordAsync and CleanUpAsync prune them; the reads filter them
 * out instead. An entry exactly at the cut-off counts as valid everywhere, since deletes use < and
 * reads use >=.
 */
#include "storage/sqlite/SqliteStoreE.h"

#include <limits>

#include "storage/sqlite/KeyList.h"

#include "core/library/StoreArguments.h"
#include "storage/sqlite/SqliteTime.h"

namespace Tavro::Storage::Sqlite {

using Core::CancellationToken;
using Core::Task;
namespace StoreArguments = Core::StoreArguments;

namespace {

// Must be called inside a catch block, because std::current_exception returns null when no
// exception is being handled.
template <class T>
Task<T> Fail() {
    return Task<>::FromException<T>(std::current_exception());
}

}  // namespace

SqliteStoreE::SqliteStoreE(std::shared_ptr<SqliteDatabase> database, std::optional<std::chrono::milliseconds> retention,
                           std::shared_ptr<Core::IClock> clock)
    : m_database(std::move(database)), m_retention(retention), m_clock(clock ? std::move(clock) : Core::Clock::Current()) {
    if (!m_database) throw Core::ArgumentNullException("database");
    // CutOffTicks casts the period to unsigned, where a negative one would become huge and keep
    // everything. Zero is allowed.
    if (m_retention && m_retention->count() < 0) {
        throw Core::ArgumentOutOfRangeException("retention", "The retention period must not be negative.");
    }
}

std::int64_t SqliteStoreE::CutOffTicks() const {
    constexpr std::int64_t earliest = std::numeric_limits<std::int64_t>::min();
    // Without a period the smallest 64-bit value serves as the cut-off: no tick is below it, so
    // pruning deletes nothing and reads accept every row.
    if (!m_retention) return earliest;
    // In unsigned ticks, so that a period reaching back past the earliest tick cannot overflow:
    // such a period keeps everything.
    constexpr std::uint64_t ticksPerMillisecond = 1'000'000;
    const auto now = static_cast<std::uint64_t>(ToTicks(m_clock->WallNow()));
    const auto period = static_cast<std::uint64_t>(m_retention->count());
    // The distance to the earliest tick is divided instead of multiplying the period, so the test
    // itself cannot overflow. With now at 5 that distance is 2^63 + 5, too large for a signed
    // 64-bit number but not for an unsigned one.
    if (period > (now - static_cast<std::uint64_t>(earliest)) / ticksPerMillisecond) return earliest;
    // The subtraction may wrap below zero in unsigned numbers; the cast back then gives the right
    // negative tick.
    return static_cast<std::int64_t>(now - period * ticksPerMillisecond);
}

Task<> SqliteStoreE::RecordAsync(std::string titleKey, std::chrono::system_clock::time_point searchedAt,
                                 std::int32_t count, CancellationToken cancellationToken) {
    try {
        StoreArguments::RequireText(titleKey, "titleKey");
        StoreArguments::RequireCount(count, "count");
    } catch (...) {
        return Fail<void>();
    }
    // The cut-off is worked out at the time of the call, so a wait before the job runs does not
    // move it.
    const std::int64_t cutOff = CutOffTicks();
    const std::int64_t ticks = ToTicks(searchedAt);
    return m_database->RunAsync<void>(
        [titleKey, ticks, count, cutOff](SqliteConnection& connection) {
            // Pruning and recording commit together, so the log never shows one without the other.
            SqliteTransaction transaction(connection);
            {
                // Pruning comes before the insert, so an entry recorded with an already expired
                // time is still written. Reads hide it, and the next prune removes it.
                auto prune = connection.Prepare("DELETE FROM title_search_log WHERE searched_at_ticks < ?1");
                prune->Bind(1, cutOff);
                prune->Run();
            }
            // Each title has one row, and the last call wins even if its searchedAt is earlier
            // than the stored one.
            auto statement = connection.Prepare(
                "INSERT OR REPLACE INTO title_search_log (title_key, searched_at_ticks, result_count) VALUES (?1, ?2, ?3)");
            statement->Bind(1, titleKey).Bind(2, ticks).Bind(3, count);
            statement->Run();
            transaction.Commit();
        },
        cancellationToken);
}

Task<std::map<std::string, Core::SearchLogEntry>> SqliteStoreE::GetEntriesAsync(std::vector<std::string> titleKeys,
                                                                               CancellationToken cancellationToken) {
    std::string keys;
    try {
        keys = KeyListParameter(titleKeys, "titleKeys");
    } catch (...) {
        return Task<>::FromException<std::map<std::string, Core::SearchLogEntry>>(std::current_exception());
    }
    const std::int64_t cutOff = CutOffTicks();
    return m_database->RunAsync<std::map<std::string, Core::SearchLogEntry>>(
        [keys, cutOff](SqliteConnection& connection) {
            // A title whose entry has expired is left out just like one that was never logged.
            auto statement = connection.Prepare(
                "SELECT title_key, searched_at_ticks, result_count FROM title_search_log "
                "WHERE title_key IN (SELECT value FROM json_each(?1)) AND searched_at_ticks >= ?2");
            statement->Bind(1, keys).Bind(2, cutOff);
            std::map<std::string, Core::SearchLogEntry> entries;
            while (statement->Step()) {
                Core::SearchLogEntry entry{statement->Text(0), FromTicks(statement->Int64(1)), statement->Int32(2)};
                // The map's pair builds its key before its value, so Key is copied before the
                // entry is moved.
                entries.emplace(entry.Key, std::move(entry));
            }
            return entries;
        },
        cancellationToken);
}

Task<> SqliteStoreE::RemoveEntryAsync(std::string titleKey, CancellationToken cancellationToken) {
    try {
        StoreArguments::RequireText(titleKey, "titleKey");
    } catch (...) {
        return Fail<void>();
    }
    return m_database->RunAsync<void>(
        [titleKey](SqliteConnection& connection) {
            auto statement = connection.Prepare("DELETE FROM title_search_log WHERE title_key = ?1");
            statement->Bind(1, titleKey);
            statement->Run();
        },
        cancellationToken);
}

// Empties the whole log, not just its expired part, and returns how many of the removed entries
// were still valid.
Task<std::int32_t> SqliteStoreE::CleanUpAsync(CancellationToken cancellationToken) {
    const std::int64_t cutOff = CutOffTicks();
    return m_database->RunAsync<std::int32_t>(
        [cutOff](SqliteConnection& connection) {
            SqliteTransaction transaction(connection);
            {
                // Expired rows go first, in a statement of their own, so that they are not part of
                // the number returned.
                auto prune = connection.Prepare("DELETE FROM title_search_log WHERE searched_at_ticks < ?1");
                prune->Bind(1, cutOff);
                prune->Run();
            }
            connection.Execute("DELETE FROM title_search_log");
            // Changes must be read right after the delete, as SQLite counts the rows of the latest
            // statement that changed any. With 3 expired and 5 valid rows the result is 5, the
            // number CountAsync would have given for the same cut-off.
            const std::int32_t removed = connection.Changes();
            transaction.Commit();
            return removed;
        },
        cancellationToken);
}

Task<std::int32_t> SqliteStoreE::CountAsync(CancellationToken cancellationToken) {
    const std::int64_t cutOff = CutOffTicks();
    return m_database->RunAsync<std::int32_t>(
        [cutOff](SqliteConnection& connection) {
            auto statement = connection.Prepare("SELECT COUNT(*) FROM title_search_log WHERE searched_at_ticks >= ?1");
            statement->Bind(1, cutOff);
            // COUNT without GROUP BY yields exactly one row, even for an empty table, so the
            // result of the step needs no test.
            statement->Step();
            return statement->Int32(0);
        },
        cancellationToken);
}

}  // namespace Tavro::Storage::Sqlite
