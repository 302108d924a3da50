/*
 * Binds the track preference interface to a database object that other stores may share; both
 * operations answer through tasks.
 */
#pragma once

#include <memory>

#include "core/library/ITrackPreferenceStore.h"
#include "storage/sqlite/SqliteDatabase.h"

namespace Tavro::Storage::Sqlite {

// ITrackPreferenceStore in the library database: one text per source and track kind.
class SqliteTrackPreferenceStore : public Core::ITrackPreferenceStore {
public:
    explicit SqliteTrackPreferenceStore(std::shared_ptr<SqliteDatabase> database);

    // A missing or empty text leaves the stored value as it is; it does not delete it.
    Core::Task<> SavePreferredTrackAsync(std::string sourceId, Core::TrackKind kind, std::optional<std::string> text,
                                         Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::optional<std::string>> GetPreferredTrackAsync(std::string sourceId, Core::TrackKind kind,
                                                                  Core::CancellationToken cancellationToken = {}) override;

private:
    // Never null: the constructor throws ArgumentNullException first.
    std::shared_ptr<SqliteDatabase> m_database;
};

}  // namespace Tavro::Storage::Sqlite
