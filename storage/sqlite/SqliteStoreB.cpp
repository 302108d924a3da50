/*
 * Keeps the search history of each profile: one row per query with the time it was last searched
 * and its result count. The methods that change the current profile's rows pass their SQL to
 * RunForProfileAsync, which waits for the profile id, binds it as the first parameter and runs the
 * statement on the database. GetQueriesAsync follows the same path by itself because it returns
 * rows. RemoveProfileDataAsync is told which profile to clear and does not ask for the current
 * one.
 */
#include "storage/sqlite/SqliteStoreB.h"

#include "core/library/StoreArguments.h"
#include "storage/sqlite/SqliteTime.h"

namespace Tavro::Storage::Sqlite {

using Core::CancellationToken;
using Core::Task;
namespace StoreArguments = Core::StoreArguments;

// A null clock is allowed and replaced by the current one; the other two arguments are required.
SqliteStoreB::SqliteStoreB(std::shared_ptr<SqliteDatabase> database, std::shared_ptr<Core::IProfileContext> profileContext,
                           std::shared_ptr<Core::IClock> clock)
    : m_database(std::move(database)),
      m_profileContext(std::move(profileContext)),
      m_clock(clock ? std::move(clock) : Core::Clock::Current()) {
    if (!m_database) throw Core::ArgumentNullException("database");
    if (!m_profileContext) throw Core::ArgumentNullException("profileContext");
}

// The parameters are taken by value because a coroutine keeps its own copies across a suspension,
// whereas references could outlive what they point to.
Task<> SqliteStoreB::RunForProfileAsync(std::string sql, std::vector<std::string> texts,
                                        std::optional<std::int64_t> number, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    auto profileTask = m_profileContext->GetCurrentProfileIdAsync(cancellationToken);
    // The id is fixed before the job is queued, so a later switch of profile does not redirect the
    // statement to another profile's rows.
    const std::string profileId = co_await profileTask;
    std::function<void(SqliteConnection&)> job = [sql, texts, number, profileId](SqliteConnection& connection) {
        auto statement = connection.Prepare(sql);
        statement->Bind(1, profileId);
        // Numbering goes on from the profile at ?1: each text takes the next place and the number,
        // if there is one, comes last. With one text the number is ?3, with none it would be ?2,
        // and the SQL has to use the same numbers.
        int index = 2;
        for (const auto& text : texts) statement->Bind(index++, text);
        if (number) statement->Bind(index, *number);
        statement->Run();
    };
    auto task = m_database->RunAsync<void>(std::move(job), cancellationToken);
    co_await task;
}

Task<> SqliteStoreB::AddQueryAsync(std::string query, CancellationToken cancellationToken) {
    StoreArguments::RequireText(query, "query");
    std::vector<std::string> texts{std::move(query)};
    // A new query starts with a result count of 0. A repeated one only gets the new time, so a
    // count of 12 stored earlier stays until SetResultCountAsync changes it.
    auto task = RunForProfileAsync(
        "INSERT INTO search_history (profile_id, query, searched_at_ticks, result_count) VALUES (?1, ?2, ?3, 0) "
        "ON CONFLICT (profile_id, query) DO UPDATE SET searched_at_ticks = excluded.searched_at_ticks",
        std::move(texts), ToTicks(m_clock->WallNow()), cancellationToken);
    co_await task;
}

Task<> SqliteStoreB::ClearAsync(CancellationToken cancellationToken) {
    std::vector<std::string> texts;
    // Without texts or a number only ?1 is bound, and the statement removes all rows of the
    // current profile.
    auto task = RunForProfileAsync("DELETE FROM search_history WHERE profile_id = ?1", std::move(texts), std::nullopt,
                                cancellationToken);
    co_await task;
}

Task<> SqliteStoreB::RemoveQueryAsync(std::string query, CancellationToken cancellationToken) {
    StoreArguments::RequireText(query, "query");
    std::vector<std::string> texts{std::move(query)};
    auto task = RunForProfileAsync("DELETE FROM search_history WHERE profile_id = ?1 AND query = ?2", std::move(texts),
                                std::nullopt, cancellationToken);
    co_await task;
}

Task<> SqliteStoreB::SetResultCountAsync(std::string query, std::int32_t count, CancellationToken cancellationToken) {
    StoreArguments::RequireText(query, "query");
    StoreArguments::RequireCount(count, "count");
    std::vector<std::string> texts{std::move(query)};
    // Only an existing row is changed. For a query that is not in the history this does nothing
    // and raises no error, so AddQueryAsync has to come first.
    auto task = RunForProfileAsync("UPDATE search_history SET result_count = ?3 WHERE profile_id = ?1 AND query = ?2",
                                std::move(texts), count, cancellationToken);
    co_await task;
}

Task<std::vector<Core::SearchLogEntry>> SqliteStoreB::GetQueriesAsync(std::int32_t maxCount,
                                                                      CancellationToken cancellationToken) {
    // SQLite reads a negative LIMIT as no limit, so the count has to be checked before it reaches
    // the query.
    StoreArguments::RequireCount(maxCount, "maxCount");
    cancellationToken.ThrowIfCancellationRequested();
    auto profileTask = m_profileContext->GetCurrentProfileIdAsync(cancellationToken);
    const std::string profileId = co_await profileTask;
    std::function<std::vector<Core::SearchLogEntry>(SqliteConnection&)> job = [profileId,
                                                                               maxCount](SqliteConnection& connection) {
        // Queries with the same time are ordered by their text, which keeps the result stable
        // between calls. The order matches the search_history_by_time index.
        auto statement = connection.Prepare(
            "SELECT query, searched_at_ticks, result_count FROM search_history WHERE profile_id = ?1 "
            "ORDER BY searched_at_ticks DESC, query LIMIT ?2");
        statement->Bind(1, profileId).Bind(2, maxCount);
        std::vector<Core::SearchLogEntry> entries;
        while (statement->Step()) {
            entries.push_back(Core::SearchLogEntry{statement->Text(0), FromTicks(statement->Int64(1)), statement->Int32(2)});
        }
        return entries;
    };
    auto task = m_database->RunAsync<std::vector<Core::SearchLogEntry>>(std::move(job), cancellationToken);
    auto entries = co_await task;
    co_return entries;
}

Task<> SqliteStoreB::RemoveProfileDataAsync(std::string profileId, CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    // The profile comes from the argument, so this can clear a profile that is not the current
    // one; only its search history is removed.
    std::function<void(SqliteConnection&)> job = [profileId](SqliteConnection& connection) {
        auto statement = connection.Prepare("DELETE FROM search_history WHERE profile_id = ?1");
        statement->Bind(1, profileId);
        statement->Run();
    };
    auto task = m_database->RunAsync<void>(std::move(job), cancellationToken);
    co_await task;
}

}  // namespace Tavro::Storage::Sqlite
