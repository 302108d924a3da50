/*
 * Keeps watch history in SQLite: one history row per profile, source and file, with the subtitle,
 * delay and scaling choices in two tables of their own, per file and per title. A public call
 * checks its arguments, packs its SQL into a function and passes it to ReadAsync or WriteAsync,
 * which look up the current profile and run it on the database connection; only the removal of a
 * profile's data names its profile itself. Reads join the choices in, while writing an entry
 * covers its stored columns alone. Changes that read before they write, or need several
 * statements, run in one SqliteTransaction and end with Commit.
 */
#include "storage/sqlite/SqliteLibraryStore.h"

#include "storage/sqlite/KeyList.h"

#include "core/library/HistoryMerge.h"
#include "core/library/StoreArguments.h"
#include "storage/sqlite/SqliteTime.h"

namespace Tavro::Storage::Sqlite {

using Core::CancellationToken;
using Core::Task;
using Core::WatchHistoryEntry;
namespace StoreArguments = Core::StoreArguments;

namespace {

// With the profile id these two pick out one row in history_entries and in file_choices, so the
// calls that take a source id and a file key run this check first.
void RequireFile(const std::string& sourceId, const std::string& fileKey) {
    StoreArguments::RequireText(sourceId, "sourceId");
    StoreArguments::RequireText(fileKey, "fileKey");
}

// The stored members of an entry (columns 0-15), then its choice values: the file's own, else the
// title's (columns 16-19).
const std::string EntryColumns =
    "h.source_id, h.file_key, h.file_name, h.link, h.title_id, h.title_kind, h.image1, h.image2, h.season, h.episode, "
    "h.artwork, h.time_ticks, h.position_ms, h.duration_ms, h.finished, h.marked";
// The text ends in AND, so a condition has to follow; ?1 is the profile and ?2 is kept for the
// limit. COALESCE takes the first value that isn't NULL: with 300 ms for the title, a file without
// a value of its own reads 300, while a file with a stored 0 reads 0. The subtitle reference has
// no title fallback. The test on title_id keeps untitled entries from picking up a title_choices
// row. These strings are built from one another at start-up in the order they stand here, so a
// constant must come after the ones it uses.
const std::string SelectEntries =
    "SELECT " + EntryColumns +
    ", f.subtitle_reference, COALESCE(f.audio_delay_ms, t.audio_delay_ms, 0), "
    "COALESCE(f.subtitle_delay_ms, t.subtitle_delay_ms, 0), COALESCE(f.scale_mode, t.scale_mode, 0) "
    "FROM history_entries h "
    "LEFT JOIN file_choices f ON f.profile_id = h.profile_id AND f.source_id = h.source_id AND f.file_key = h.file_key "
    "LEFT JOIN title_choices t ON h.title_id <> '' AND t.profile_id = h.profile_id AND t.source_id = h.source_id "
    "AND t.title_id = h.title_id "
    "WHERE h.profile_id = ?1 AND ";
// Source id and file key settle the order of entries with the same time, so that a limited list
// cuts off at the same place on each read. With the limit at ?2, a condition in front can use ?3
// and ?4.
const std::string NewestFirst = " ORDER BY h.time_ticks DESC, h.source_id, h.file_key LIMIT ?2";

// The limit stays at ?2 here too, so the file starts at ?3; GetWatchHistoryEntryAsync binds 1 to
// it.
const std::string SelectOne = SelectEntries + "h.source_id = ?3 AND h.file_key = ?4 LIMIT ?2";
// The brackets are needed because AND binds tighter than OR: without them a finished entry of
// another profile would match too.
const std::string SelectRecent = SelectEntries + "(h.position_ms > 0 OR h.finished <> 0)" + NewestFirst;
// A subset of SelectRecent: an entry at 60000 ms is in both until it is finished, and then in
// SelectRecent only.
const std::string SelectListA = SelectEntries + "h.position_ms > 0 AND h.finished = 0" + NewestFirst;
// Leaves out entries that are there just for their mark: one that is marked with position 0,
// duration 0 and not finished fails the test, while the same entry with a duration of 5000 ms, or
// without the mark, passes.
const std::string SelectListB =
    SelectEntries + "NOT (h.marked <> 0 AND h.position_ms <= 0 AND h.duration_ms <= 0 AND h.finished = 0)" + NewestFirst;
const std::string SelectSaved = SelectEntries + "h.marked <> 0" + NewestFirst;
const std::string SelectSource = SelectEntries + "h.source_id = ?3" + NewestFirst;
const std::string SelectTitle = SelectEntries + "h.source_id = ?3 AND h.title_id = ?4" + NewestFirst;
// json_each turns the bound array into rows, so one statement text serves lists of different
// lengths. The test for an empty title_id keeps untitled entries out even if the list holds an
// empty key.
const std::string SelectTitles =
    SelectEntries + "h.source_id = ?3 AND h.title_id <> '' AND h.title_id IN (SELECT value FROM json_each(?4))" + NewestFirst;

// There is no limit here and the file is ?2 and ?3, unlike in the statements above. The choices
// are left out, as WriteEntrySql, which takes the row back, has no place for them. The alias h is
// required by the names in EntryColumns.
const std::string SelectStored = "SELECT " + EntryColumns +
                                 " FROM history_entries h WHERE h.profile_id = ?1 AND h.source_id = ?2 AND h.file_key = ?3";
// REPLACE removes the old row and inserts a new one, so a column has to be named here if its value
// is to survive. After the profile the order is that of EntryColumns, and column n is bound as n +
// 2: time_ticks is column 11 and ?13.
const std::string WriteEntrySql =
    "INSERT OR REPLACE INTO history_entries (profile_id, source_id, file_key, file_name, link, title_id, title_kind, "
    "image1, image2, season, episode, artwork, time_ticks, position_ms, duration_ms, finished, marked) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)";

constexpr std::int32_t All = -1;  // LIMIT -1: no limit

// The indexes follow EntryColumns, which heads both SelectEntries and SelectStored, so this reader
// serves both. A column added at the end of that list moves the choice columns in ReadWithChoices
// up by one and needs a place in WriteEntrySql too. The choice members keep their defaults here.
WatchHistoryEntry ReadStored(const SqliteStatement& row) {
    WatchHistoryEntry entry;
    entry.SourceId = row.Text(0);
    entry.FileKey = row.Text(1);
    entry.FileName = row.Text(2);
    entry.Link = row.Text(3);
    entry.TitleId = row.Text(4);
    entry.TitleKind = row.Int32(5);
    entry.Image1 = row.OptionalText(6);
    entry.Image2 = row.OptionalText(7);
    entry.Season = row.OptionalInt32(8);
    entry.Episode = row.OptionalInt32(9);
    entry.Artwork = row.OptionalText(10);
    entry.Time = FromTicks(row.Int64(11));
    entry.Position = std::chrono::milliseconds(row.Int64(12));
    entry.Duration = std::chrono::milliseconds(row.Int64(13));
    entry.Finished = row.Bool(14);
    entry.SavedListMark = row.Bool(15);
    return entry;
}

// Needs a row of SelectEntries, since a row of SelectStored ends at column 15. The delays and the
// scale mode are read as plain numbers because their COALESCE ends in 0 and can't give NULL,
// whereas the subtitle reference is NULL when the file has none.
WatchHistoryEntry ReadWithChoices(const SqliteStatement& row) {
    WatchHistoryEntry entry = ReadStored(row);
    entry.SubtitleReference = row.OptionalText(16);
    entry.AudioDelay = std::chrono::milliseconds(row.Int64(17));
    entry.SubtitleDelay = std::chrono::milliseconds(row.Int64(18));
    entry.ScaleMode = static_cast<Core::VideoScaleMode>(row.Int32(19));
    return entry;
}

// Steps to the end of the result and keeps the statement's order; no match gives an empty list.
// The statement must be bound already and be built on SelectEntries.
std::vector<WatchHistoryEntry> ReadAll(SqliteStatement& statement) {
    std::vector<WatchHistoryEntry> entries;
    while (statement.Step()) entries.push_back(ReadWithChoices(statement));
    return entries;
}

// Reads the entry without its choices, for callers that merge it, change it or just test for it.
// They call it inside their own transaction, so that the answer still holds when they write.
std::optional<WatchHistoryEntry> FindStored(SqliteConnection& connection, const std::string& profileId,
                                            const std::string& sourceId, const std::string& fileKey) {
    auto statement = connection.Prepare(SelectStored);
    statement->Bind(1, profileId).Bind(2, sourceId).Bind(3, fileKey);
    if (!statement->Step()) return std::nullopt;
    return ReadStored(*statement);
}

// Writes the whole row, so entry must carry all of its stored members, not just the changed ones.
// Its subtitle reference, delays and scale mode are not written: those reach the database through
// SaveChoice.
void WriteEntry(SqliteConnection& connection, const std::string& profileId, const WatchHistoryEntry& entry) {
    auto statement = connection.Prepare(WriteEntrySql);
    statement->Bind(1, profileId)
        .Bind(2, entry.SourceId)
        .Bind(3, entry.FileKey)
        .Bind(4, entry.FileName)
        .Bind(5, entry.Link)
        .Bind(6, entry.TitleId)
        .Bind(7, entry.TitleKind)
        .Bind(8, entry.Image1)
        .Bind(9, entry.Image2)
        .Bind(10, entry.Season)
        .Bind(11, entry.Episode)
        .Bind(12, entry.Artwork)
        .Bind(13, ToTicks(entry.Time))
        .Bind(14, static_cast<std::int64_t>(entry.Position.count()))
        .Bind(15, static_cast<std::int64_t>(entry.Duration.count()))
        .Bind(16, entry.Finished)
        .Bind(17, entry.SavedListMark);
    statement->Run();
}

// Reads the stored entry, lets change alter it and writes it back, in one transaction; without
// an entry nothing happens.
void ChangeStored(SqliteConnection& connection, const std::string& profileId, const std::string& sourceId,
                  const std::string& fileKey, const std::function<void(WatchHistoryEntry&)>& change) {
    SqliteTransaction transaction(connection);
    auto entry = FindStored(connection, profileId, sourceId, fileKey);
    // Nothing has been written at this point, so there is nothing to commit.
    if (!entry) return;
    // change gets the complete stored entry because WriteEntry replaces the row. It must not alter
    // SourceId or FileKey: the entry would be written under the new key and the old row would
    // stay.
    change(*entry);
    WriteEntry(connection, profileId, *entry);
    transaction.Commit();
}

// One choice column of the file and, when the file's entry has a title, of the title too.
// The column names are our own constants.
template <class Value>
void SaveChoice(SqliteConnection& connection, const std::string& profileId, const std::string& sourceId,
                const std::string& fileKey, const std::string& column, const Value& value, bool perTitle) {
    // Both upserts share one transaction, so the file's value and the title's don't drift apart if
    // the second one fails.
    SqliteTransaction transaction(connection);
    {
        // Unlike REPLACE, the upsert touches one column of an existing row, so saving an audio
        // delay leaves the file's subtitle delay, reference and scale mode alone. The column is
        // joined into the text because SQL can't take a name as a bound parameter; excluded stands
        // for the row that was to be inserted.
        auto statement = connection.Prepare("INSERT INTO file_choices (profile_id, source_id, file_key, " + column +
                                            ") VALUES (?1, ?2, ?3, ?4) ON CONFLICT (profile_id, source_id, file_key) "
                                            "DO UPDATE SET " + column + " = excluded." + column);
        statement->Bind(1, profileId).Bind(2, sourceId).Bind(3, fileKey).Bind(4, value);
        statement->Run();
    }
    // The title's value is what its other files fall back on: saving 200 ms for one episode makes
    // files of that title without a value of their own read 200, while a file with 50 stored keeps
    // 50. The last file saved decides the title's value.
    if (perTitle) {
        const auto entry = FindStored(connection, profileId, sourceId, fileKey);
        // The title comes from the stored entry, so a file with no entry yet, or with an untitled
        // one, gets its own choice saved and nothing for a title.
        if (entry && !entry->TitleId.empty()) {
            auto statement = connection.Prepare("INSERT INTO title_choices (profile_id, source_id, title_id, " + column +
                                                ") VALUES (?1, ?2, ?3, ?4) ON CONFLICT (profile_id, source_id, title_id) "
                                                "DO UPDATE SET " + column + " = excluded." + column);
            statement->Bind(1, profileId).Bind(2, sourceId).Bind(3, entry->TitleId).Bind(4, value);
            statement->Run();
        }
    }
    transaction.Commit();
}

}  // namespace

// A null clock is replaced by Core::Clock::Current(); the database and the profile context have no
// default and must be given.
SqliteLibraryStore::SqliteLibraryStore(std::shared_ptr<SqliteDatabase> database,
                                       std::shared_ptr<Core::IProfileContext> profileContext,
                                       std::shared_ptr<Core::IClock> clock)
    : m_database(std::move(database)),
      m_profileContext(std::move(profileContext)),
      m_clock(clock ? std::move(clock) : Core::Clock::Current()) {
    // The members are tested, not the parameters: those have been moved from and are null by now.
    if (!m_database) throw Core::ArgumentNullException("database");
    if (!m_profileContext) throw Core::ArgumentNullException("profileContext");
}

// Keeps no copy of the answer, so a switch of profile holds from the next call on. A cancelled
// token ends the call before the profile context is asked.
Task<std::string> SqliteLibraryStore::ProfileAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    auto profileTask = m_profileContext->GetCurrentProfileIdAsync(cancellationToken);
    std::string profileId = co_await profileTask;
    co_return profileId;
}

// Looks the profile up before the job is handed over and gives the job its own copy of the id, so
// a switch of profile while the job waits doesn't redirect the write. No transaction is opened
// here: work has to open one itself if it has several steps.
Task<> SqliteLibraryStore::WriteAsync(Work work, CancellationToken cancellationToken) {
    auto profileTask = ProfileAsync(cancellationToken);
    const std::string profileId = co_await profileTask;
    std::function<void(SqliteConnection&)> job = [work = std::move(work), profileId](SqliteConnection& connection) {
        work(connection, profileId);
    };
    auto task = m_database->RunAsync<void>(std::move(job), cancellationToken);
    co_await task;
}

// Follows the same path as WriteAsync, with the entries coming back through RunAsync. The query
// must read its rows out in full, as it is given the connection for use inside the job.
Task<SqliteLibraryStore::Entries> SqliteLibraryStore::ReadAsync(Query query, CancellationToken cancellationToken) {
    auto profileTask = ProfileAsync(cancellationToken);
    const std::string profileId = co_await profileTask;
    std::function<Entries(SqliteConnection&)> job = [query = std::move(query), profileId](SqliteConnection& connection) {
        return query(connection, profileId);
    };
    auto task = m_database->RunAsync<Entries>(std::move(job), cancellationToken);
    Entries entries = co_await task;
    co_return entries;
}

// Serves SaveWatchHistoryEntryAsync and AddToSavedListAsync, which differ in savedListAdd.
// Reading, merging and writing share one transaction, so no other write can slip in between and be
// lost under the merged row.
Task<> SqliteLibraryStore::MergeAsync(WatchHistoryEntry entry, bool savedListAdd, CancellationToken cancellationToken) {
    Work work = [entry = std::move(entry), savedListAdd](SqliteConnection& connection, const std::string& profileId) {
        SqliteTransaction transaction(connection);
        const auto stored = FindStored(connection, profileId, entry.SourceId, entry.FileKey);
        WatchHistoryEntry merged;
        // A new entry goes through ForInsert on either path, and the mark for a saved-list add is
        // set here afterwards. For a stored entry the choice of merge function carries that
        // difference.
        if (!stored) {
            merged = Core::HistoryMerge::ForInsert(entry);
            if (savedListAdd) merged.SavedListMark = true;
        } else {
            merged = savedListAdd ? Core::HistoryMerge::ForSavedListAdd(*stored, entry)
                                  : Core::HistoryMerge::ForSave(*stored, entry);
        }
        WriteEntry(connection, profileId, merged);
        transaction.Commit();
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// Reuses the list reader with a limit of 1, so a found entry comes with its choices, and a missing
// one is an empty list that is turned into nullopt.
Task<std::optional<WatchHistoryEntry>> SqliteLibraryStore::GetWatchHistoryEntryAsync(std::string sourceId,
                                                                                     std::string fileKey,
                                                                                     CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    Query query = [sourceId, fileKey](SqliteConnection& connection, const std::string& profileId) {
        auto statement = connection.Prepare(SelectOne);
        statement->Bind(1, profileId).Bind(2, 1).Bind(3, sourceId).Bind(4, fileKey);
        return ReadAll(*statement);
    };
    auto task = ReadAsync(std::move(query), cancellationToken);
    const Entries entries = co_await task;
    if (entries.empty()) co_return std::nullopt;
    co_return entries.front();
}

// Hands over to MergeAsync instead of writing the entry as given, so what is already stored takes
// part in the result.
Task<> SqliteLibraryStore::SaveWatchHistoryEntryAsync(WatchHistoryEntry entry, CancellationToken cancellationToken) {
    StoreArguments::RequireEntryIdentity(entry, "entry");
    auto task = MergeAsync(std::move(entry), false, cancellationToken);
    co_await task;
}

namespace {

// A list query with the limit as its second parameter.
std::function<std::vector<WatchHistoryEntry>(SqliteConnection&, const std::string&)> ListQuery(const std::string& sql,
                                                                                            std::int32_t maxCount) {
    // Holds sql by reference, and the query can run after ReadListAsync has returned, so a string
    // built on the spot would be gone by then. maxCount is copied.
    return [&sql, maxCount](SqliteConnection& connection, const std::string& profileId) {
        auto statement = connection.Prepare(sql);
        statement->Bind(1, profileId).Bind(2, maxCount);
        return ReadAll(*statement);
    };
}

}  // namespace

Task<SqliteLibraryStore::Entries> SqliteLibraryStore::ReadListAsync(const std::string& sql, std::int32_t maxCount,
                                                                    CancellationToken cancellationToken) {
    // This is a plain function, not a coroutine, so an exception would leave it directly.
    // Returning a failed task instead lets the caller meet a bad count where it awaits the result.
    try {
        StoreArguments::RequireCount(maxCount, "maxCount");
    } catch (...) {
        return Task<>::FromException<Entries>(std::current_exception());
    }
    return ReadAsync(ListQuery(sql, maxCount), cancellationToken);
}

Task<SqliteLibraryStore::Entries> SqliteLibraryStore::GetRecentHistoryAsync(std::int32_t maxCount,
                                                                            CancellationToken cancellationToken) {
    return ReadListAsync(SelectRecent, maxCount, cancellationToken);
}

// An entry drops out of this list when SetEntryFlagAsync marks it finished and returns when the
// flag is taken back, as its position is kept.
Task<SqliteLibraryStore::Entries> SqliteLibraryStore::GetEntryListAAsync(std::int32_t maxCount,
                                                                         CancellationToken cancellationToken) {
    return ReadListAsync(SelectListA, maxCount, cancellationToken);
}

// Also holds entries without a position, which GetRecentHistoryAsync skips unless they are
// finished, as long as they are not there for their mark alone.
Task<SqliteLibraryStore::Entries> SqliteLibraryStore::GetEntryListBAsync(std::int32_t maxCount,
                                                                         CancellationToken cancellationToken) {
    return ReadListAsync(SelectListB, maxCount, cancellationToken);
}

// The mark alone decides, whatever the playback state, and RemoveAllWatchHistoryAsync spares these
// rows.
Task<SqliteLibraryStore::Entries> SqliteLibraryStore::GetSavedListAsync(std::int32_t maxCount,
                                                                        CancellationToken cancellationToken) {
    return ReadListAsync(SelectSaved, maxCount, cancellationToken);
}

// A title can have several entries, so the result may be longer than titleKeys. It is ordered by
// time, not by key, and a key without entries adds nothing.
Task<SqliteLibraryStore::Entries> SqliteLibraryStore::GetEntriesForTitlesAsync(std::string sourceId,
                                                                               std::vector<std::string> titleKeys,
                                                                               CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    // The keys travel as one bound JSON array parameter.
    std::string keys = KeyListParameter(titleKeys, "titleKeys");
    Query query = [sourceId, keys](SqliteConnection& connection, const std::string& profileId) {
        auto statement = connection.Prepare(SelectTitles);
        statement->Bind(1, profileId).Bind(2, All).Bind(3, sourceId).Bind(4, keys);
        return ReadAll(*statement);
    };
    auto task = ReadAsync(std::move(query), cancellationToken);
    const Entries entries = co_await task;
    co_return entries;
}

Task<SqliteLibraryStore::Entries> SqliteLibraryStore::GetTitleEntriesAsync(std::string sourceId, std::string titleKey,
                                                                           CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    // SelectTitle has no test for an empty title_id, unlike SelectTitles: an empty key would match
    // the source's untitled entries, so the key is checked here.
    StoreArguments::RequireText(titleKey, "titleKey");
    Query query = [sourceId, titleKey](SqliteConnection& connection, const std::string& profileId) {
        auto statement = connection.Prepare(SelectTitle);
        statement->Bind(1, profileId).Bind(2, All).Bind(3, sourceId).Bind(4, titleKey);
        return ReadAll(*statement);
    };
    auto task = ReadAsync(std::move(query), cancellationToken);
    const Entries entries = co_await task;
    co_return entries;
}

// Returns the source's whole history for the profile without a limit, with untitled, finished and
// merely marked entries included.
Task<SqliteLibraryStore::Entries> SqliteLibraryStore::GetEntriesForSourceAsync(std::string sourceId,
                                                                               CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    Query query = [sourceId](SqliteConnection& connection, const std::string& profileId) {
        auto statement = connection.Prepare(SelectSource);
        statement->Bind(1, profileId).Bind(2, All).Bind(3, sourceId);
        return ReadAll(*statement);
    };
    auto task = ReadAsync(std::move(query), cancellationToken);
    const Entries entries = co_await task;
    co_return entries;
}

// Changes one column in place, so position, time and mark stay, and a file without an entry
// changes nothing. SQLite runs a single statement atomically, so no transaction is opened.
Task<> SqliteLibraryStore::SetEntryFlagAsync(std::string sourceId, std::string fileKey, bool finished,
                                             CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    Work work = [sourceId, fileKey, finished](SqliteConnection& connection, const std::string& profileId) {
        auto statement = connection.Prepare(
            "UPDATE history_entries SET finished = ?4 WHERE profile_id = ?1 AND source_id = ?2 AND file_key = ?3");
        statement->Bind(1, profileId).Bind(2, sourceId).Bind(3, fileKey).Bind(4, finished);
        statement->Run();
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// The mark lives in the same row, so the file leaves the saved list too. title_choices is not
// touched: other files of the title still fall back on it, and so does this one if it gets an
// entry with that title again.
Task<> SqliteLibraryStore::RemoveWatchHistoryEntryAsync(std::string sourceId, std::string fileKey,
                                                        CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    Work work = [sourceId, fileKey](SqliteConnection& connection, const std::string& profileId) {
        SqliteTransaction transaction(connection);
        for (const char* sql : {"DELETE FROM history_entries WHERE profile_id = ?1 AND source_id = ?2 AND file_key = ?3",
                                "DELETE FROM file_choices WHERE profile_id = ?1 AND source_id = ?2 AND file_key = ?3"}) {
            auto statement = connection.Prepare(sql);
            statement->Bind(1, profileId).Bind(2, sourceId).Bind(3, fileKey);
            statement->Run();
        }
        transaction.Commit();
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// Marked entries survive without their playback state. With one entry marked at 60000 ms and
// another unmarked, the second is deleted and the first stays with position, duration and finished
// at 0, so it is found in the saved list but not through SelectRecent, SelectListA or SelectListB.
// Its title and time stay, as do the choices of both files.
Task<> SqliteLibraryStore::RemoveAllWatchHistoryAsync(std::string sourceId, CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    Work work = [sourceId](SqliteConnection& connection, const std::string& profileId) {
        SqliteTransaction transaction(connection);
        // The second statement needs no test of marked, because the first has left only marked
        // rows of this source.
        for (const char* sql :
             {"DELETE FROM history_entries WHERE profile_id = ?1 AND source_id = ?2 AND marked = 0",
              "UPDATE history_entries SET position_ms = 0, duration_ms = 0, finished = 0 "
              "WHERE profile_id = ?1 AND source_id = ?2"}) {
            auto statement = connection.Prepare(sql);
            statement->Bind(1, profileId).Bind(2, sourceId);
            statement->Run();
        }
        transaction.Commit();
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// Goes straight to RunAsync, because WriteAsync would bind the current profile and the one given
// here may be another. A further table kept per profile would need its own DELETE in this list.
Task<> SqliteLibraryStore::RemoveProfileDataAsync(std::string profileId, CancellationToken cancellationToken) {
    StoreArguments::RequireText(profileId, "profileId");
    std::function<void(SqliteConnection&)> job = [profileId](SqliteConnection& connection) {
        SqliteTransaction transaction(connection);
        for (const char* sql : {"DELETE FROM history_entries WHERE profile_id = ?1",
                                "DELETE FROM file_choices WHERE profile_id = ?1",
                                "DELETE FROM title_choices WHERE profile_id = ?1"}) {
            auto statement = connection.Prepare(sql);
            statement->Bind(1, profileId);
            statement->Run();
        }
        transaction.Commit();
    };
    auto task = m_database->RunAsync<void>(std::move(job), cancellationToken);
    co_await task;
}

// The title key is not checked for text: an empty one leaves the entry untitled, and SelectEntries
// then joins no title choices. Images, season and episode stay as stored, and no entry is created
// for an unknown file.
Task<> SqliteLibraryStore::SetEntryTitleAsync(std::string sourceId, std::string fileKey, std::string titleKey,
                                              std::int32_t titleKind, CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    Work work = [sourceId, fileKey, titleKey, titleKind](SqliteConnection& connection, const std::string& profileId) {
        // Capturing by reference is enough, as ChangeStored calls the function before it returns.
        ChangeStored(connection, profileId, sourceId, fileKey, [&](WatchHistoryEntry& entry) {
            entry.TitleId = titleKey;
            entry.TitleKind = titleKind;
        });
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// Cuts the entry loose from its title but keeps file name, link, playback state and mark. The
// choice rows stay too; the entry just stops reading the title's. With 300 ms for the title and
// none for the file, the audio delay reads 300 before and 0 after.
Task<> SqliteLibraryStore::ForgetItemAsync(std::string sourceId, std::string fileKey, CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    Work work = [sourceId, fileKey](SqliteConnection& connection, const std::string& profileId) {
        ChangeStored(connection, profileId, sourceId, fileKey, [](WatchHistoryEntry& entry) {
            entry.TitleId.clear();
            entry.TitleKind = 0;
            entry.Image1.reset();
            entry.Image2.reset();
            entry.Artwork.reset();
            entry.Season.reset();
            entry.Episode.reset();
        });
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// Both images are overwritten, so a missing one clears what was stored, unlike in
// UpdateEntryArtworkAsync. TitleKind, season and episode are not changed.
Task<> SqliteLibraryStore::SaveTitleLinkAsync(std::string sourceId, std::string fileKey, std::string titleKey,
                                              std::optional<std::string> image1, std::optional<std::string> image2,
                                              CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    StoreArguments::RequireText(titleKey, "titleKey");
    Work work = [sourceId, fileKey, titleKey, image1, image2](SqliteConnection& connection, const std::string& profileId) {
        ChangeStored(connection, profileId, sourceId, fileKey, [&](WatchHistoryEntry& entry) {
            entry.TitleId = titleKey;
            entry.Image1 = image1;
            entry.Image2 = image2;
            // Dropped on each link, even when the title is the same as before.
            entry.Artwork.reset();
        });
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// Kept for the file alone: perTitle is false, and SelectEntries reads no reference from
// title_choices.
Task<> SqliteLibraryStore::SaveSubtitleChoiceAsync(std::string sourceId, std::string fileKey, std::string reference,
                                                   CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    Work work = [sourceId, fileKey, reference](SqliteConnection& connection, const std::string& profileId) {
        // An empty reference is stored as NULL, so the entry reads back with no choice instead of
        // an empty text.
        const std::optional<std::string> value = reference.empty() ? std::nullopt : std::optional<std::string>(reference);
        SaveChoice(connection, profileId, sourceId, fileKey, "subtitle_reference", value, false);
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// A delay of 0 is a stored value, not the absence of one. It is written for the file and its
// title; if another file of the title later saves 300, the title's value becomes 300 but this file
// still reads 0.
Task<> SqliteLibraryStore::SaveAudioDelayAsync(std::string sourceId, std::string fileKey, std::chrono::milliseconds delay,
                                               CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    Work work = [sourceId, fileKey, delay](SqliteConnection& connection, const std::string& profileId) {
        SaveChoice(connection, profileId, sourceId, fileKey, "audio_delay_ms", static_cast<std::int64_t>(delay.count()),
                   true);
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// Has a column of its own, so the two delays of a file can come from different places: the
// subtitle delay from the file, the audio delay from its title.
Task<> SqliteLibraryStore::SaveSubtitleDelayAsync(std::string sourceId, std::string fileKey,
                                                  std::chrono::milliseconds delay, CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    Work work = [sourceId, fileKey, delay](SqliteConnection& connection, const std::string& profileId) {
        SaveChoice(connection, profileId, sourceId, fileKey, "subtitle_delay_ms", static_cast<std::int64_t>(delay.count()),
                   true);
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// The mode is stored as its number and cast back in ReadWithChoices, so renumbering VideoScaleMode
// would change the meaning of rows already written. Where neither file nor title has a choice, the
// mode reads as 0.
Task<> SqliteLibraryStore::SaveScaleModeAsync(std::string sourceId, std::string fileKey, Core::VideoScaleMode mode,
                                              CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    Work work = [sourceId, fileKey, mode](SqliteConnection& connection, const std::string& profileId) {
        SaveChoice(connection, profileId, sourceId, fileKey, "scale_mode", static_cast<std::int32_t>(mode), true);
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// Creates the entry if the file has none, so a file can be on the saved list before it has any
// playback.
Task<> SqliteLibraryStore::AddToSavedListAsync(WatchHistoryEntry entry, CancellationToken cancellationToken) {
    StoreArguments::RequireEntryIdentity(entry, "entry");
    auto task = MergeAsync(std::move(entry), true, cancellationToken);
    co_await task;
}

// Takes off the mark and keeps the row with its playback state; from then on
// RemoveAllWatchHistoryAsync deletes the row instead of resetting it.
Task<> SqliteLibraryStore::RemoveFromSavedListAsync(std::string sourceId, std::string fileKey,
                                                    CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    Work work = [sourceId, fileKey](SqliteConnection& connection, const std::string& profileId) {
        auto statement = connection.Prepare(
            "UPDATE history_entries SET marked = 0 WHERE profile_id = ?1 AND source_id = ?2 AND file_key = ?3");
        statement->Bind(1, profileId).Bind(2, sourceId).Bind(3, fileKey);
        statement->Run();
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// Entries stay, and those of other sources and profiles keep their mark.
Task<> SqliteLibraryStore::ClearSavedListAsync(std::string sourceId, CancellationToken cancellationToken) {
    StoreArguments::RequireText(sourceId, "sourceId");
    Work work = [sourceId](SqliteConnection& connection, const std::string& profileId) {
        auto statement =
            connection.Prepare("UPDATE history_entries SET marked = 0 WHERE profile_id = ?1 AND source_id = ?2");
        statement->Bind(1, profileId).Bind(2, sourceId);
        statement->Run();
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// Makes sure that an entry exists: one already stored is left as it is, with its name, link and
// time.
Task<> SqliteLibraryStore::RecordPlaybackStartAsync(std::string sourceId, std::string fileKey, std::string fileName,
                                                    std::string link, CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    WatchHistoryEntry entry;
    entry.SourceId = std::move(sourceId);
    entry.FileKey = std::move(fileKey);
    entry.FileName = std::move(fileName);
    entry.Link = std::move(link);
    // Read before the job is handed over, so a wait for the database doesn't shift the time.
    entry.Time = m_clock->WallNow();
    Work work = [entry = std::move(entry)](SqliteConnection& connection, const std::string& profileId) {
        SqliteTransaction transaction(connection);
        // Tested in the same transaction as the write; otherwise an entry saved in between would
        // be replaced by this bare one.
        if (FindStored(connection, profileId, entry.SourceId, entry.FileKey)) return;
        WriteEntry(connection, profileId, entry);
        transaction.Commit();
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

// Replaces just what it is given: with image1 set and image2 missing, Image1 changes and Image2
// keeps its stored value. An image can't be cleared this way; SaveTitleLinkAsync and
// ForgetItemAsync can do that.
Task<> SqliteLibraryStore::UpdateEntryArtworkAsync(std::string sourceId, std::string fileKey,
                                                   std::optional<std::string> image1, std::optional<std::string> image2,
                                                   CancellationToken cancellationToken) {
    RequireFile(sourceId, fileKey);
    Work work = [sourceId, fileKey, image1, image2](SqliteConnection& connection, const std::string& profileId) {
        ChangeStored(connection, profileId, sourceId, fileKey, [&](WatchHistoryEntry& entry) {
            if (image1) entry.Image1 = image1;
            if (image2) entry.Image2 = image2;
        });
    };
    auto task = WriteAsync(std::move(work), cancellationToken);
    co_await task;
}

}  // namespace Tavro::Storage::Sqlite
