/*
 * Keeps one text value per title key in the resolver_titles table. Values are saved one at a time,
 * read for many titles in one query, and dropped all together by a reset. Argument errors come
 * back as failed tasks, and the database jobs copy what they need.
 */
#include "storage/sqlite/SqliteStoreC.h"

#include "storage/sqlite/KeyList.h"

#include "core/library/StoreArguments.h"

namespace Tavro::Storage::Sqlite {

using Core::CancellationToken;
using Core::Task;

SqliteStoreC::SqliteStoreC(std::shared_ptr<SqliteDatabase> database) : m_database(std::move(database)) {
    if (!m_database) throw Core::ArgumentNullException("database");
}

Task<std::map<std::string, std::string>> SqliteStoreC::GetTitleValuesAsync(std::vector<std::string> titleKeys,
                                                                           CancellationToken cancellationToken) {
    std::string keys;
    try {
        // The keys travel as one text that json_each unpacks, so the SQL stays the same for any
        // number of keys and needs no placeholder for each.
        keys = KeyListParameter(titleKeys, "titleKeys");
    } catch (...) {
        return Task<>::FromException<std::map<std::string, std::string>>(std::current_exception());
    }
    return m_database->RunAsync<std::map<std::string, std::string>>(
        [keys](SqliteConnection& connection) {
            auto statement = connection.Prepare(
                "SELECT title_key, value FROM resolver_titles WHERE title_key IN (SELECT value FROM json_each(?1))");
            statement->Bind(1, keys);
            // Titles without a stored value are simply absent from the map. A key given twice
            // still yields one entry, because IN tests each row once and title_key is the primary
            // key.
            std::map<std::string, std::string> values;
            while (statement->Step()) values.emplace(statement->Text(0), statement->Text(1));
            return values;
        },
        cancellationToken);
}

Task<> SqliteStoreC::SaveTitleValueAsync(std::string titleKey, std::string value, CancellationToken cancellationToken) {
    try {
        // Only the key is checked; the value is stored as given.
        Core::StoreArguments::RequireText(titleKey, "titleKey");
    } catch (...) {
        return Task<>::FromException<void>(std::current_exception());
    }
    return m_database->RunAsync<void>(
        [titleKey, value](SqliteConnection& connection) {
            // A second save for the same title replaces the earlier value.
            auto statement = connection.Prepare("INSERT OR REPLACE INTO resolver_titles (title_key, value) VALUES (?1, ?2)");
            statement->Bind(1, titleKey).Bind(2, value);
            statement->Run();
        },
        cancellationToken);
}

Task<> SqliteStoreC::ResetAsync(CancellationToken cancellationToken) {
    // Deletes the rows for all titles but leaves the table in place, so saving can go on
    // afterwards.
    return m_database->RunAsync<void>([](SqliteConnection& connection) { connection.Execute("DELETE FROM resolver_titles"); },
                                      cancellationToken);
}

}  // namespace Tavro::Storage::Sqlite
