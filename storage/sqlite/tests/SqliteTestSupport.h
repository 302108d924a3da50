#pragma once

#include <memory>
#include <string>

#include "storage/sqlite/SqliteDatabase.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::Storage::Sqlite::Tests {

// A database file in a fresh temporary folder; the folder goes once the database is closed.
struct TemporaryDatabase {
    Testing::TemporaryDirectory folder;
    std::string path = (folder / "library.db").string();
    std::shared_ptr<SqliteDatabase> database = std::make_shared<SqliteDatabase>(path);

    // Closes the database (after its queued work) and opens the same file again.
    void Reopen() {
        database.reset();
        database = std::make_shared<SqliteDatabase>(path);
    }
};

}  // namespace Tavro::Storage::Sqlite::Tests
