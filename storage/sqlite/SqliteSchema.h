#pragma once

namespace Tavro::Storage::Sqlite {

class SqliteConnection;

// The file's schema version; raises InvalidOperationException for a version newer than this
// program's. Reads only, so it may run before anything is written to the file.
int CheckSchemaVersion(SqliteConnection& connection);

// Brings the schema forward to SqliteDatabase::SchemaVersion, one migration per version, in one
// transaction. A file of a newer version raises InvalidOperationException.
void MigrateSchema(SqliteConnection& connection);

}  // namespace Tavro::Storage::Sqlite
