#pragma once

namespace Tavro::Storage::Sqlite {

class SqliteConnection;

// Brings the schema forward to SqliteDatabase::SchemaVersion, one migration per version, in one
// transaction. A file of a newer version raises InvalidOperationException.
void MigrateSchema(SqliteConnection& connection);

}  // namespace Tavro::Storage::Sqlite
