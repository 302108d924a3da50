/*
 * Declares a store of recent queries per source, in which a repeated query moves to the front
 * instead of appearing twice.
 */
#pragma once

#include <memory>

#include "core/library/IRecentQueryStore.h"
#include "core/library/QueryNormalizer.h"
#include "storage/sqlite/SqliteDatabase.h"

namespace Tavro::Storage::Sqlite {

// IRecentQueryStore in the library database; newest first by the order of the adds.
class SqliteRecentQueryStore : public Core::IRecentQueryStore {
public:
    SqliteRecentQueryStore(std::shared_ptr<SqliteDatabase> database, Core::QueryNormalizer normalize);

    Core::Task<> AddQueryAsync(std::string sourceId, std::string text,
                               Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::vector<std::string>> GetRecentQueriesAsync(std::string sourceId, std::int32_t maxCount,
                                                               Core::CancellationToken cancellationToken = {}) override;

private:
    std::shared_ptr<SqliteDatabase> m_database;
    // Must hold a callable, which the constructor checks. Its result is both the stored text and
    // part of the row's key, so texts that normalize alike share one row.
    Core::QueryNormalizer m_normalize;
};

}  // namespace Tavro::Storage::Sqlite
