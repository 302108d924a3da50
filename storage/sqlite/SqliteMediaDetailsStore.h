#pragma once

#include <memory>

#include "core/library/IMediaDetailsStore.h"
#include "core/logging/Logger.h"
#include "storage/sqlite/SqliteDatabase.h"

namespace Tavro::Storage::Sqlite {

// IMediaDetailsStore in the library database. The track lists are JSON list columns; a list
// column that cannot be read yields an empty list for that row (and a warning), never a failure
// of the whole read.
class SqliteMediaDetailsStore : public Core::IMediaDetailsStore {
public:
    explicit SqliteMediaDetailsStore(std::shared_ptr<SqliteDatabase> database);

    Core::Task<std::optional<Core::MediaDetails>> GetMediaDetailsAsync(
        std::string sourceId, std::string fileKey, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> SaveMediaDetailsAsync(std::string sourceId, std::string fileKey, Core::MediaDetails details,
                                       Core::CancellationToken cancellationToken = {}) override;

private:
    std::shared_ptr<SqliteDatabase> m_database;
    Core::Logger m_logger;
};

}  // namespace Tavro::Storage::Sqlite
