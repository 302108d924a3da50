/*
 * Keeps the recent queries of each source, stored in normalized form and ordered by a growing
 * sequence number instead of a time. Adding a query gives it the highest number, whether it is new
 * or repeated, and reading sorts by that number downwards.
 */
#include "storage/sqlite/SqliteRecentQueryStore.h"

#include "core/library/StoreArguments.h"

namespace Tavro::Storage::Sqlite {

using Core::CancellationToken;
using Core::Task;

SqliteRecentQueryStore::SqliteRecentQueryStore(std::shared_ptr<SqliteDatabase> database, Core::QueryNormalizer normalize)
    : m_database(std::move(database)), m_normalize(std::move(normalize)) {
    if (!m_database) throw Core::ArgumentNullException("database");
    if (!m_normalize) throw Core::ArgumentNullException("normalize");
}

Task<> SqliteRecentQueryStore::AddQueryAsync(std::string sourceId, std::string text, CancellationToken cancellationToken) {
    std::string key;
    try {
        Core::StoreArguments::RequireText(sourceId, "sourceId");
        // The normalizer runs inside the try block so that its exceptions also end up in the
        // failed task.
        key = m_normalize(text);
    } catch (...) {
        return Task<>::FromException<void>(std::current_exception());
    }
    // A text that normalizes to nothing is not stored and is no error. The database is not reached
    // on this path, so cancellation has to be checked here.
    if (key.empty()) {
        if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<void>();
        return Task<>::CompletedTask();
    }
    return m_database->RunAsync<void>(
        [sourceId, key](SqliteConnection& connection) {
            // The next number is taken over all sources: with 1 and 2 used by one source and 3 by
            // another, the next add gets 4, and an empty table starts at 1. A repeated query keeps
            // its single row and only takes the new number, which moves it to the front.
            auto statement = connection.Prepare(
                "INSERT INTO recent_queries (source_id, query, sequence) "
                "VALUES (?1, ?2, (SELECT COALESCE(MAX(sequence), 0) + 1 FROM recent_queries)) "
                "ON CONFLICT (source_id, query) DO UPDATE SET sequence = excluded.sequence");
            statement->Bind(1, sourceId).Bind(2, key);
            statement->Run();
        },
        cancellationToken);
}

Task<std::vector<std::string>> SqliteRecentQueryStore::GetRecentQueriesAsync(std::string sourceId, std::int32_t maxCount,
                                                                             CancellationToken cancellationToken) {
    try {
        Core::StoreArguments::RequireText(sourceId, "sourceId");
        Core::StoreArguments::RequireCount(maxCount, "maxCount");
    } catch (...) {
        return Task<>::FromException<std::vector<std::string>>(std::current_exception());
    }
    return m_database->RunAsync<std::vector<std::string>>(
        [sourceId, maxCount](SqliteConnection& connection) {
            auto statement = connection.Prepare(
                "SELECT query FROM recent_queries WHERE source_id = ?1 ORDER BY sequence DESC LIMIT ?2");
            statement->Bind(1, sourceId).Bind(2, maxCount);
            std::vector<std::string> texts;
            while (statement->Step()) texts.push_back(statement->Text(0));
            return texts;
        },
        cancellationToken);
}

}  // namespace Tavro::Storage::Sqlite
