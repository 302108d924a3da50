#pragma once

#include <memory>

#include "core/settings/ISettingsStore.h"
#include "storage/sqlite/SqliteDatabase.h"

namespace Tavro::Storage::Sqlite {

// Texts by key in the library database, for data that belongs with the library rather than with
// the preferences (the metadata provider's remembered title matches). Not for secrets: values are
// stored as given.
class SqliteKeyValueStore : public Core::ISettingsStore {
public:
    explicit SqliteKeyValueStore(std::shared_ptr<SqliteDatabase> database);

    Core::Task<std::optional<std::string>> GetValueAsync(std::string key,
                                                         Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> SetValueAsync(std::string key, std::string value, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> RemoveValueAsync(std::string key, Core::CancellationToken cancellationToken = {}) override;

private:
    std::shared_ptr<SqliteDatabase> m_database;
};

}  // namespace Tavro::Storage::Sqlite
