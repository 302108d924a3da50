/*
 * Stores one preferred text per source and track kind in track_preferences and reads it back. Both
 * calls check their arguments before any database work and report a bad one through the returned
 * task. Valid calls hand a lambda to the shared database, which runs it with the connection on its
 * own worker; the constructor's null check lets them use that pointer unchecked.
 */
#include "storage/sqlite/SqliteTrackPreferenceStore.h"

#include "core/library/StoreArguments.h"

namespace Tavro::Storage::Sqlite {

using Core::CancellationToken;
using Core::Task;

SqliteTrackPreferenceStore::SqliteTrackPreferenceStore(std::shared_ptr<SqliteDatabase> database)
    : m_database(std::move(database)) {
    if (!m_database) throw Core::ArgumentNullException("database");
}

Task<> SqliteTrackPreferenceStore::SavePreferredTrackAsync(std::string sourceId, Core::TrackKind kind,
                                                           std::optional<std::string> text,
                                                           CancellationToken cancellationToken) {
    try {
        Core::StoreArguments::RequireText(sourceId, "sourceId");
        Core::StoreArguments::RequireTrackKind(kind, "kind");
    } catch (...) {
        // Neither method is a coroutine, so an uncaught throw would escape from the call itself
        // instead of arriving when the task is awaited.
        return Task<>::FromException<void>(std::current_exception());
    }
    // No text means no change: a value saved earlier stays and is not cleared. The token is
    // checked by hand here because this path never reaches RunAsync.
    if (!text || text->empty()) {
        if (cancellationToken.IsCancellationRequested()) return Task<>::FromCanceled<void>();
        return Task<>::CompletedTask();
    }
    return m_database->RunAsync<void>(
        [sourceId, kind, value = *text](SqliteConnection& connection) {
            auto statement =
                connection.Prepare("INSERT OR REPLACE INTO track_preferences (source_id, kind, value) VALUES (?1, ?2, ?3)");
            statement->Bind(1, sourceId).Bind(2, static_cast<std::int32_t>(kind)).Bind(3, value);
            statement->Run();
        },
        cancellationToken);
}

Task<std::optional<std::string>> SqliteTrackPreferenceStore::GetPreferredTrackAsync(std::string sourceId,
                                                                                    Core::TrackKind kind,
                                                                                    CancellationToken cancellationToken) {
    try {
        Core::StoreArguments::RequireText(sourceId, "sourceId");
        Core::StoreArguments::RequireTrackKind(kind, "kind");
    } catch (...) {
        return Task<>::FromException<std::optional<std::string>>(std::current_exception());
    }
    return m_database->RunAsync<std::optional<std::string>>(
        [sourceId, kind](SqliteConnection& connection) -> std::optional<std::string> {
            auto statement = connection.Prepare("SELECT value FROM track_preferences WHERE source_id = ?1 AND kind = ?2");
            statement->Bind(1, sourceId).Bind(2, static_cast<std::int32_t>(kind));
            // No row for this pair reads as nullopt, which is not an error.
            if (!statement->Step()) return std::nullopt;
            return statement->Text(0);
        },
        cancellationToken);
}

}  // namespace Tavro::Storage::Sqlite
