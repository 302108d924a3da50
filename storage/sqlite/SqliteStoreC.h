/*
 * Declares a store of one text value per title key, with lookup of many keys at once.
 */
#pragma once

#include <memory>

#include "core/library/IStreamResolverStore.h"
#include "storage/sqlite/SqliteDatabase.h"

namespace Tavro::Storage::Sqlite {

// IStreamResolverStore in the library database: what the title filter learnt per title.
class SqliteStoreC : public Core::IStreamResolverStore {
public:
    explicit SqliteStoreC(std::shared_ptr<SqliteDatabase> database);

    // The result holds only the keys that have a value, so callers must expect fewer entries than
    // keys.
    Core::Task<std::map<std::string, std::string>> GetTitleValuesAsync(
        std::vector<std::string> titleKeys, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> SaveTitleValueAsync(std::string titleKey, std::string value,
                                     Core::CancellationToken cancellationToken = {}) override;
    Core::Task<> ResetAsync(Core::CancellationToken cancellationToken = {}) override;

private:
    std::shared_ptr<SqliteDatabase> m_database;
};

}  // namespace Tavro::Storage::Sqlite
