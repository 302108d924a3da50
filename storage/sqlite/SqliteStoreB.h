/*
 * Declares a search history that is kept apart by profile. Apart from RemoveProfileDataAsync, the
 * methods work on whichever profile the profile context reports when they run, so callers pass no
 * profile id.
 */
#pragma once

#include <memory>

#include "core/async/Clock.h"
#include "core/library/ISearchHistoryStore.h"
#include "core/settings/IProfileContext.h"
#include "storage/sqlite/SqliteDatabase.h"

namespace Tavro::Storage::Sqlite {

// ISearchHistoryStore in the library database: the typed queries of each profile.
class SqliteStoreB : public Core::ISearchHistoryStore {
public:
    SqliteStoreB(std::shared_ptr<SqliteDatabase> database, std::shared_ptr<Core::IProfileContext> profileContext,
                 std::shared_ptr<Core::IClock> clock = nullptr);

    // Adding a query again renews its time and keeps its result count.
    Core::Task<> AddQueryAsync(std::string query, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> ClearAsync(Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> RemoveQueryAsync(std::string query, Core::CancellationToken cancellationToken = {}) override;
    // Changes the count of a query already in the history and does not add a missing one.
    Core::Task<> SetResultCountAsync(std::string query, std::int32_t count,
                                     Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::vector<Core::SearchLogEntry>> GetQueriesAsync(std::int32_t maxCount,
                                                                  Core::CancellationToken cancellationToken = {}) override;
    // Acts on the given profile, whether or not it is the current one.
    Core::Task<> RemoveProfileDataAsync(std::string profileId, Core::CancellationToken cancellationToken = {}) override;

private:
    // Runs a statement that takes the current profile as ?1 and the given texts as ?2, ?3, ...
    Core::Task<> RunForProfileAsync(std::string sql, std::vector<std::string> texts, std::optional<std::int64_t> number,
                                    Core::CancellationToken cancellationToken);

    std::shared_ptr<SqliteDatabase> m_database;
    std::shared_ptr<Core::IProfileContext> m_profileContext;
    // Supplies the time of an added query; it is not null after construction, even when no clock
    // is passed.
    std::shared_ptr<Core::IClock> m_clock;
};

}  // namespace Tavro::Storage::Sqlite
