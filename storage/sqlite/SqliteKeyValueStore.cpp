/*
 * Stores text values under text keys in one table of the shared database. Each call checks its key
 * on the caller's thread, then queues a small piece of work that runs on the database's worker
 * with a cached statement. Calls therefore take effect in the order they were queued.
 */
#include "storage/sqlite/SqliteKeyValueStore.h"

#include "core/library/StoreArguments.h"

namespace Tavro::Storage::Sqlite {

using Core::CancellationToken;
using Core::Task;

SqliteKeyValueStore::SqliteKeyValueStore(std::shared_ptr<SqliteDatabase> database) : m_database(std::move(database)) {
    if (!m_database) throw Core::ArgumentNullException("database");
}

Task<std::optional<std::string>> SqliteKeyValueStore::GetValueAsync(std::string key, CancellationToken cancellationToken) {
    try {
        Core::StoreArguments::RequireText(key, "key");
    } catch (...) {
        // A bad key comes back as a faulted task, so callers meet it where they await, like any
        // storage error.
        return Task<>::FromException<std::optional<std::string>>(std::current_exception());
    }
    return m_database->RunAsync<std::optional<std::string>>(
        [key](SqliteConnection& connection) -> std::optional<std::string> {
            auto statement = connection.Prepare("SELECT value FROM key_values WHERE name = ?1");
            statement->Bind(1, key);
            // No row gives none, while a stored empty text comes back as an empty string.
            if (!statement->Step()) return std::nullopt;
            return statement->Text(0);
        },
        cancellationToken);
}

Task<> SqliteKeyValueStore::SetValueAsync(std::string key, std::string value, CancellationToken cancellationToken) {
    try {
        Core::StoreArguments::RequireText(key, "key");
    } catch (...) {
        return Task<>::FromException<void>(std::current_exception());
    }
    return m_database->RunAsync<void>(
        [key, value](SqliteConnection& connection) {
            // One statement covers both a new key and an overwrite.
            auto statement = connection.Prepare("INSERT OR REPLACE INTO key_values (name, value) VALUES (?1, ?2)");
            statement->Bind(1, key).Bind(2, value);
            statement->Run();
        },
        cancellationToken);
}

Task<> SqliteKeyValueStore::RemoveValueAsync(std::string key, CancellationToken cancellationToken) {
    try {
        Core::StoreArguments::RequireText(key, "key");
    } catch (...) {
        return Task<>::FromException<void>(std::current_exception());
    }
    return m_database->RunAsync<void>(
        [key](SqliteConnection& connection) {
            // Removing an unknown key deletes no rows and still completes normally.
            auto statement = connection.Prepare("DELETE FROM key_values WHERE name = ?1");
            statement->Bind(1, key);
            statement->Run();
        },
        cancellationToken);
}

}  // namespace Tavro::Storage::Sqlite
