/*
 * Creates the tables of the library database and brings older files up to date. The version number
 * that SQLite keeps in the file as user_version selects the first migration to run, and the rest
 * follow in list order. CheckSchemaVersion reads that number and refuses a newer file;
 * MigrateSchema builds on it and writes the new number together with the changes. The primary keys
 * defined here matter beyond lookup: the stores' INSERT OR REPLACE and ON CONFLICT statements
 * recognize a repeated row by them.
 */
#include "storage/sqlite/SqliteSchema.h"

#include <string>
#include <vector>

#include "core/Errors.h"
#include "storage/sqlite/SqliteDatabase.h"

namespace Tavro::Storage::Sqlite {

namespace {

// Migration i brings the schema from version i to version i + 1. Never edit a released one: add
// the next.
const std::vector<std::string>& Migrations() {
    // Never destroyed: a database may still be opening on its worker while the process exits.
    static const auto* migrations = new std::vector<std::string>{
        // 0 → 1: the first layout.
        R"sql(
CREATE TABLE history_entries (
    profile_id   TEXT NOT NULL,
    source_id    TEXT NOT NULL,
    file_key     TEXT NOT NULL,
    file_name    TEXT NOT NULL,
    link         TEXT NOT NULL,
    title_id     TEXT NOT NULL,
    title_kind   INTEGER NOT NULL,
    image1       TEXT,
    image2       TEXT,
    season       INTEGER,
    episode      INTEGER,
    artwork      TEXT,
    time_ticks   INTEGER NOT NULL,
    position_ms  INTEGER NOT NULL,
    duration_ms  INTEGER NOT NULL,
    finished     INTEGER NOT NULL,
    marked       INTEGER NOT NULL,
    PRIMARY KEY (profile_id, source_id, file_key)
) WITHOUT ROWID;
CREATE INDEX history_entries_by_time ON history_entries (profile_id, time_ticks DESC, source_id, file_key);
CREATE INDEX history_entries_by_title ON history_entries (profile_id, source_id, title_id);

CREATE TABLE file_choices (
    profile_id          TEXT NOT NULL,
    source_id           TEXT NOT NULL,
    file_key            TEXT NOT NULL,
    subtitle_reference  TEXT,
    audio_delay_ms      INTEGER,
    subtitle_delay_ms   INTEGER,
    scale_mode          INTEGER,
    PRIMARY KEY (profile_id, source_id, file_key)
) WITHOUT ROWID;

CREATE TABLE title_choices (
    profile_id          TEXT NOT NULL,
    source_id           TEXT NOT NULL,
    title_id            TEXT NOT NULL,
    audio_delay_ms      INTEGER,
    subtitle_delay_ms   INTEGER,
    scale_mode          INTEGER,
    PRIMARY KEY (profile_id, source_id, title_id)
) WITHOUT ROWID;

CREATE TABLE media_details (
    source_id         TEXT NOT NULL,
    file_key          TEXT NOT NULL,
    has_video         INTEGER NOT NULL,
    video_codec       TEXT,
    video_width       INTEGER NOT NULL,
    video_height      INTEGER NOT NULL,
    video_frame_rate  REAL,
    audio_tracks      TEXT,
    subtitle_tracks   TEXT,
    PRIMARY KEY (source_id, file_key)
) WITHOUT ROWID;

CREATE TABLE track_preferences (
    source_id  TEXT NOT NULL,
    kind       INTEGER NOT NULL,
    value      TEXT NOT NULL,
    PRIMARY KEY (source_id, kind)
) WITHOUT ROWID;

CREATE TABLE recent_queries (
    source_id  TEXT NOT NULL,
    query      TEXT NOT NULL,
    sequence   INTEGER NOT NULL,
    PRIMARY KEY (source_id, query)
) WITHOUT ROWID;
CREATE INDEX recent_queries_by_sequence ON recent_queries (source_id, sequence DESC);

CREATE TABLE title_search_log (
    title_key          TEXT NOT NULL PRIMARY KEY,
    searched_at_ticks  INTEGER NOT NULL,
    result_count       INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX title_search_log_by_time ON title_search_log (searched_at_ticks);

CREATE TABLE search_history (
    profile_id         TEXT NOT NULL,
    query              TEXT NOT NULL,
    searched_at_ticks  INTEGER NOT NULL,
    result_count       INTEGER NOT NULL,
    PRIMARY KEY (profile_id, query)
) WITHOUT ROWID;
CREATE INDEX search_history_by_time ON search_history (profile_id, searched_at_ticks DESC, query);

CREATE TABLE resolver_titles (
    title_key  TEXT NOT NULL PRIMARY KEY,
    value      TEXT NOT NULL
) WITHOUT ROWID;
)sql",
        // 1 → 2: texts by key (remembered title matches of the metadata provider).
        R"sql(
CREATE TABLE key_values (
    name   TEXT NOT NULL PRIMARY KEY,
    value  TEXT NOT NULL
) WITHOUT ROWID;
)sql",
    };
    // The position in the list is the version a migration starts from, so entries may only be
    // appended; inserting or reordering would run the wrong step on existing files.
    return *migrations;
}

}  // namespace

// SQLite reports 0 for a file whose version was never set, so a new database counts as version 0
// and gets every migration. An older version is returned without complaint, since bringing it
// forward is left to MigrateSchema.
int CheckSchemaVersion(SqliteConnection& connection) {
    const int version = std::stoi(connection.QueryText("PRAGMA user_version").value_or("0"));
    if (version > SqliteDatabase::SchemaVersion) {
        throw Core::InvalidOperationException("The database has schema version " + std::to_string(version) +
                                              ", newer than this program's " +
                                              std::to_string(SqliteDatabase::SchemaVersion) + ".");
    }
    return version;
}

void MigrateSchema(SqliteConnection& connection) {
    // Keeps the cast in the next check from turning a negative constant into a huge size.
    static_assert(SqliteDatabase::SchemaVersion > 0);
    // With too few migrations the loop below would index past the end of the list; with too many,
    // the extra ones would be skipped without notice.
    if (Migrations().size() != static_cast<std::size_t>(SqliteDatabase::SchemaVersion)) {
        throw Core::InvalidOperationException("The migrations do not match the schema version.");
    }
    const int version = CheckSchemaVersion(connection);
    // A current file is left without opening a transaction or writing to it.
    if (version == SqliteDatabase::SchemaVersion) return;
    // One transaction covers all steps and the version number. SQLite stores user_version in the
    // database header, so it commits with the tables, and a file cannot end up with the new tables
    // under the old number, which would make the next start create them again.
    SqliteTransaction transaction(connection);
    // With two migrations, a file at version 0 runs steps 0 and 1, while a file at version 1 runs
    // only step 1 and gains key_values.
    for (int step = version; step < SqliteDatabase::SchemaVersion; ++step) {
        connection.Execute(Migrations()[static_cast<std::size_t>(step)]);
    }
    // The pragma takes no parameters; the value is our own constant.
    connection.Execute("PRAGMA user_version = " + std::to_string(SqliteDatabase::SchemaVersion));
    transaction.Commit();
}

}  // namespace Tavro::Storage::Sqlite
