/*
 * Tests what the stores rely on in the database object: its file and schema, its worker queue, its
 * locks and its errors. Many tests write through stores, drop or reopen the database, and then
 * look at the file through new stores or a separate SQLite connection. The parameterised parts run
 * one body over journal modes and over lock timings. Order matters in them: file contents are
 * compared after the database has closed, and a lock or gate is in place before the work that
 * should meet it is queued.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <ostream>
#include <thread>

#include "core/async/ManualClock.h"
#include "core/async/ManualSynchronizationContext.h"
#include "core/library/StorageError.h"
#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/contract/ContractSupport.h"
#include "core/testing/contract/MediaDetailsStoreContract.h"
#include "core/testing/contract/RecentQueryStoreContract.h"
#include "storage/sqlite/SqliteKeyValueStore.h"
#include "storage/sqlite/SqliteLibraryStore.h"
#include "storage/sqlite/SqliteMediaDetailsStore.h"
#include "storage/sqlite/SqliteRecentQueryStore.h"
#include "storage/sqlite/SqliteStoreB.h"
#include "storage/sqlite/SqliteStoreC.h"
#include "storage/sqlite/SqliteStoreE.h"
#include "storage/sqlite/SqliteTrackPreferenceStore.h"
#include "storage/sqlite/tests/SqliteTestSupport.h"

namespace Tavro::Storage::Sqlite::Tests {
namespace {

using namespace Core;
using namespace Core::Contract;

// Runs a query through the C API on its own connection (the database object must be closed).
std::string QueryOnce(const std::string& path, const std::string& sql) {
    sqlite3* connection = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    std::string result;
    // A query that fails to prepare or yields no row gives an empty string, so a wrong statement
    // shows up as a mismatch in the caller.
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        // Copied now, because the column text belongs to the statement and goes with it.
        result = text ? reinterpret_cast<const char*>(text) : "";
    }
    // Finalized before the close, which SQLite refuses while a statement is still open; finalizing
    // null does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return result;
}

// Runs one or more statements separated by semicolons. The ASSERT leaves only this helper when
// opening fails; the calling test goes on.
void ExecuteOnce(const std::string& path, const std::string& sql) {
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(connection);
}

class SqliteDatabaseTest : public ::testing::Test {
protected:
    TemporaryDatabase db;
    std::shared_ptr<InMemoryProfileContext> profiles = std::make_shared<InMemoryProfileContext>();
};

TEST_F(SqliteDatabaseTest, OpensWithWalAndTheCurrentSchemaVersion) {
    Await(db.database->OpenAsync());
    db.database.reset();
    EXPECT_EQ(QueryOnce(db.path, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(QueryOnce(db.path, "PRAGMA user_version"), std::to_string(SqliteDatabase::SchemaVersion));

    db.Reopen();  // an up-to-date file is opened as it is
    EXPECT_NO_THROW(Await(db.database->OpenAsync()));
}

TEST_F(SqliteDatabaseTest, EveryStoreKeepsItsDataAcrossReopening) {
    {
        // The stores live in this block so that none of them still holds the database when it is
        // reopened.
        SqliteLibraryStore library(db.database, profiles);
        auto entry = MakeEntry("ws", "a", 10s, 5000ms);
        entry.TitleId = "tv-1";
        Await(library.SaveWatchHistoryEntryAsync(entry));
        // The same key again, with a later time and no position given. The checks below want the
        // new time and the mark but still 5000 ms, so this call must not overwrite progress.
        Await(library.AddToSavedListAsync(MakeEntry("ws", "a", 20s)));
        Await(library.SaveAudioDelayAsync("ws", "a", 120ms));
        Await(library.SaveSubtitleChoiceAsync("ws", "a", "sub.srt"));
        Await(SqliteStoreB(db.database, profiles).AddQueryAsync("matrix"));
        Await(SqliteStoreC(db.database).SaveTitleValueAsync("tv-1", "12"));
        // Without a retention period the entry counts however old it is.
        Await(SqliteStoreE(db.database, std::nullopt).RecordAsync("tv-1", At(0s), 9));
        Await(SqliteMediaDetailsStore(db.database).SaveMediaDetailsAsync("ws", "a", SampleMediaDetails()));
        Await(SqliteTrackPreferenceStore(db.database).SavePreferredTrackAsync("ws", TrackKind::Audio, std::string("cs")));
        Await(SqliteRecentQueryStore(db.database, LowerBaseName).AddQueryAsync("ws", "Dune.mkv"));
        Await(SqliteKeyValueStore(db.database).SetValueAsync("match:ws:a", "tv-1"));
    }
    db.Reopen();
    EXPECT_EQ(Await(SqliteKeyValueStore(db.database).GetValueAsync("match:ws:a")), std::optional<std::string>("tv-1"));

    SqliteLibraryStore library(db.database, profiles);
    const auto entry = Await(library.GetWatchHistoryEntryAsync("ws", "a"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Position, 5000ms);
    EXPECT_TRUE(entry->SavedListMark);
    EXPECT_EQ(entry->Time, At(20s));
    EXPECT_EQ(entry->AudioDelay, 120ms);
    EXPECT_EQ(entry->SubtitleReference, "sub.srt");
    EXPECT_EQ(Await(SqliteStoreB(db.database, profiles).GetQueriesAsync(10)).at(0).Key, "matrix");
    EXPECT_EQ(Await(SqliteStoreC(db.database).GetTitleValuesAsync(std::vector<std::string>{"tv-1"})).at("tv-1"), "12");
    EXPECT_EQ(Await(SqliteStoreE(db.database, std::nullopt).CountAsync()), 1);
    EXPECT_EQ(Await(SqliteMediaDetailsStore(db.database).GetMediaDetailsAsync("ws", "a")), SampleMediaDetails());
    EXPECT_EQ(Await(SqliteTrackPreferenceStore(db.database).GetPreferredTrackAsync("ws", TrackKind::Audio)), "cs");
    EXPECT_EQ(Await(SqliteRecentQueryStore(db.database, LowerBaseName).GetRecentQueriesAsync("ws", 5)),
              std::vector<std::string>{"dune"});
}

TEST_F(SqliteDatabaseTest, RemovingAProfilesDataLastsAcrossReopening) {
    {
        SqliteLibraryStore library(db.database, profiles);
        SqliteStoreB searches(db.database, profiles);
        // Writes go to the current profile, so the switch has to come first in each round.
        for (const std::string profile : {"default", "kids"}) {
            profiles->SetCurrentProfileId(profile);
            Await(library.SaveWatchHistoryEntryAsync(MakeEntry("ws", profile + "-file", 10s, 1000ms)));
            Await(library.SaveScaleModeAsync("ws", profile + "-file", static_cast<VideoScaleMode>(2)));
            Await(searches.AddQueryAsync(profile + " query"));
        }
        // Removal names the profile by id, and the library and the searches are cleared by
        // separate calls.
        Await(library.RemoveProfileDataAsync("kids"));
        Await(searches.RemoveProfileDataAsync("kids"));
    }
    db.Reopen();
    SqliteLibraryStore library(db.database, profiles);
    SqliteStoreB searches(db.database, profiles);
    profiles->SetCurrentProfileId("kids");
    EXPECT_TRUE(Await(library.GetEntryListBAsync(100)).empty());
    EXPECT_TRUE(Await(searches.GetQueriesAsync(100)).empty());
    // The other profile is checked as well, since a removal that cleared both would pass the
    // checks above.
    profiles->SetCurrentProfileId("default");
    ASSERT_EQ(Await(library.GetEntryListBAsync(100)).size(), 1u);
    EXPECT_EQ(Await(library.GetEntryListBAsync(100))[0].ScaleMode, static_cast<VideoScaleMode>(2));
    EXPECT_EQ(Await(searches.GetQueriesAsync(100)).size(), 1u);
}

TEST_F(SqliteDatabaseTest, OrderSurvivesAChangeOfTimeZone) {
    const char* previous = std::getenv("TZ");
    // Copied, because setenv may invalidate the pointer getenv returned.
    const std::string saved = previous ? previous : "";
    SqliteLibraryStore library(db.database, profiles);
    setenv("TZ", "Europe/Prague", 1);
    tzset();
    Await(library.SaveWatchHistoryEntryAsync(MakeEntry("ws", "earlier", 10s, 1000ms)));
    // Los Angeles is hours behind Prague: with local times stored, the entry saved at 20 s would
    // look older than the one at 10 s.
    setenv("TZ", "America/Los_Angeles", 1);
    tzset();
    Await(library.SaveWatchHistoryEntryAsync(MakeEntry("ws", "later", 20s, 1000ms)));
    const auto entries = Await(library.GetRecentHistoryAsync(10));
    // Restored before the assertions, since a failing ASSERT returns and would leave the changed
    // zone to later tests.
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].FileKey, "later");
    EXPECT_EQ(entries[0].Time, At(20s));
}

TEST_F(SqliteDatabaseTest, AFileOfTheFirstSchemaIsMigratedAndKeepsItsData) {
    SqliteLibraryStore library(db.database, profiles);
    Await(library.SaveWatchHistoryEntryAsync(MakeEntry("ws", "a", 10s, 5000ms)));
    db.database.reset();
    ExecuteOnce(db.path, "DROP TABLE key_values; PRAGMA user_version = 1;");
    db.Reopen();
    // This save needs key_values, dropped above, so it succeeds only if opening at version 1
    // created the table again.
    Await(SqliteKeyValueStore(db.database).SetValueAsync("k", "v"));
    EXPECT_EQ(Await(SqliteKeyValueStore(db.database).GetValueAsync("k")), std::optional<std::string>("v"));
    EXPECT_TRUE(Await(SqliteLibraryStore(db.database, profiles).GetWatchHistoryEntryAsync("ws", "a")).has_value());
    db.database.reset();
    EXPECT_EQ(QueryOnce(db.path, "PRAGMA user_version"), std::to_string(SqliteDatabase::SchemaVersion));
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Directory order is unspecified, so the names are sorted to make two listings comparable.
std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct NewerFileCase {
    const char* name;
    const char* journalMode;  // the journal the newer program's file uses
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const NewerFileCase& value, std::ostream* out) { *out << value.name; }

class NewerSchemaTest : public SqliteDatabaseTest, public ::testing::WithParamInterface<NewerFileCase> {};

TEST_P(NewerSchemaTest, AFileOfANewerSchemaIsRefusedAndLeftByteForByte) {
    // Opening once creates a real file of the current schema; the next step only raises its
    // version by one and sets the journal mode.
    Await(db.database->OpenAsync());
    db.database.reset();
    ExecuteOnce(db.path, std::string("PRAGMA journal_mode = ") + GetParam().journalMode + "; PRAGMA user_version = " +
                             std::to_string(SqliteDatabase::SchemaVersion + 1) + ";");
    // Taken while no connection is open. The folder listing would reveal a journal or
    // shared-memory file left behind by the refused opening.
    const auto bytes = FileBytes(db.path);
    const auto names = FolderNames(db.folder.Path());

    db.Reopen();
    EXPECT_THROW(Await(db.database->OpenAsync()), InvalidOperationException);
    SqliteStoreC store(db.database);
    EXPECT_THROW(Await(store.ResetAsync()), InvalidOperationException);
    db.database.reset();

    // EXPECT_TRUE on the comparison, because EXPECT_EQ would print the whole file on failure.
    EXPECT_TRUE(FileBytes(db.path) == bytes) << "the refused file was changed";
    EXPECT_EQ(FolderNames(db.folder.Path()), names);
    // Comes last, since this query opens the file for writing and could itself change the folder.
    EXPECT_EQ(QueryOnce(db.path, "PRAGMA journal_mode"), GetParam().journalMode);
}

INSTANTIATE_TEST_SUITE_P(JournalModes, NewerSchemaTest,
                         ::testing::Values(NewerFileCase{"Wal", "wal"}, NewerFileCase{"RollbackJournal", "delete"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write transaction of another process on the same file.
class ForeignWriteLock {
public:
    // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would take it only at the first
    // write.
    explicit ForeignWriteLock(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~ForeignWriteLock() {
        Release();
        sqlite3_close(m_connection);
    }
    // May be called more than once: m_held lets just the first call commit, so the destructor can
    // call it again.
    void Release() {
        if (m_held) sqlite3_exec(m_connection, "COMMIT", nullptr, nullptr, nullptr);
        m_held = false;
    }

private:
    sqlite3* m_connection = nullptr;
    bool m_held = true;
};

// Tells when the database reports that it waits for a lock.
class LockWaitSink : public ILogSink {
public:
    void Write(const LogRecord& record) override {
        // Matches the log text, so a rewording of that message makes the wait go unnoticed and the
        // test fail.
        if (record.Message.find("locked by another program") == std::string::npos) return;
        std::lock_guard lock(m_mutex);
        m_waiting = true;
        m_changed.notify_all();
    }
    // True once the wait is reported, false once the task is done without one.
    bool WaitForLockWait(const Task<>& task) {
        // Waits in steps of 5 ms, because a task that completes does not signal m_changed; a
        // single open-ended wait could then hang.
        std::unique_lock lock(m_mutex);
        while (!m_waiting && !task.IsCompleted()) m_changed.wait_for(lock, std::chrono::milliseconds(5));
        return m_waiting;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_waiting = false;
};

struct LockCase {
    const char* name;
    std::chrono::milliseconds busyTimeout;
    bool releasedWhileWaiting;
    bool saved;
};
void PrintTo(const LockCase& value, std::ostream* out) { *out << value.name; }

class BusyTimeoutTest : public SqliteDatabaseTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(BusyTimeoutTest, ASaveWaitsOutAForeignWriteLockWithinTheTimeout) {
    const auto sink = std::make_shared<LockWaitSink>();
    auto loggers = std::make_shared<LoggerFactory>(LogLevel::Debug);
    loggers->AddSink(sink);
    db.database.reset();
    db.database = std::make_shared<SqliteDatabase>(db.path, loggers, GetParam().busyTimeout);
    // Opened before the lock is taken, so that laying out the schema does not meet the lock and
    // the save alone does.
    Await(db.database->OpenAsync());
    SqliteKeyValueStore store(db.database);

    ForeignWriteLock foreign(db.path);
    const auto save = store.SetValueAsync("k", "v");
    // Makes sure the save has met the lock before it is released; otherwise the case could pass
    // without any waiting.
    ASSERT_TRUE(sink->WaitForLockWait(save)) << "the save did not wait for the lock";
    if (GetParam().releasedWhileWaiting) foreign.Release();
    std::string failure;
    try {
        save.Wait();
    } catch (const StorageError& error) {
        failure = error.what();
    }
    foreign.Release();

    if (GetParam().saved) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(Await(store.GetValueAsync("k")), std::optional<std::string>("v"));
    } else {
        // SQLite's own text for the busy error; nothing may have been stored either.
        EXPECT_NE(failure.find("database is locked"), std::string::npos) << failure;
        EXPECT_EQ(Await(store.GetValueAsync("k")), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Locks, BusyTimeoutTest,
                         ::testing::Values(LockCase{"ReleasedWhileWaiting", SqliteDatabase::DefaultBusyTimeout, true, true},
                                           LockCase{"HeldPastTheTimeout", std::chrono::milliseconds(50), false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteDatabaseTest, AnUnopenableFileMakesEveryCallAnInvalidOperation) {
    // SQLite creates a missing file but not a missing folder, so this opening fails.
    const std::string path = (db.folder / "missing-folder" / "library.db").string();
    auto database = std::make_shared<SqliteDatabase>(path);
    EXPECT_THROW(Await(database->OpenAsync()), InvalidOperationException);
    SqliteLibraryStore library(database, profiles);
    EXPECT_THROW(Await(library.GetEntryListAAsync(10)), InvalidOperationException);
    EXPECT_THROW(Await(library.SaveWatchHistoryEntryAsync(MakeEntry("ws", "a", 1s))), InvalidOperationException);

    // A file that is not a database fails the same way, and is left as it was.
    const std::string garbage = (db.folder / "garbage.db").string();
    // The temporary stream closes at the end of the statement, so the 4,096 bytes are written
    // before the opening. They lack the header of a SQLite file.
    std::ofstream(garbage) << std::string(4096, 'x');
    auto broken = std::make_shared<SqliteDatabase>(garbage);
    EXPECT_THROW(Await(broken->OpenAsync()), InvalidOperationException);
}

TEST_F(SqliteDatabaseTest, AnEmptyPathIsAnArgumentError) {
    ExpectArgumentError([] { SqliteDatabase database(""); }, "path");
}

// Takes the store by value, so the coroutine frame keeps it alive across the suspension.
Task<std::thread::id> SaveThenReportThread(std::shared_ptr<ILibraryStore> store) {
    co_await store->SaveWatchHistoryEntryAsync(MakeEntry("ws", "a", 1s, 1000ms));
    co_return std::this_thread::get_id();
}

TEST_F(SqliteDatabaseTest, WorkRunsOffTheCallersThreadAndTheCallerResumesOnItsContext) {
    auto library = std::make_shared<SqliteLibraryStore>(db.database, profiles);
    std::thread::id workerThread;
    Await(db.database->RunAsync<void>([&](SqliteConnection&) { workerThread = std::this_thread::get_id(); }));
    EXPECT_NE(workerThread, std::this_thread::get_id());

    auto context = std::make_shared<ManualSynchronizationContext>();
    // From here on this thread has a context; the co_await inside the task is meant to resume
    // there, not on the worker.
    SynchronizationContextScope scope(context);
    auto task = SaveThenReportThread(library);
    // Runs posted continuations on this thread until the task completes; blocking instead would
    // leave nobody to run them.
    ASSERT_TRUE(context->RunUntil([&] { return task.IsCompleted(); }));
    EXPECT_EQ(task.Result(), std::this_thread::get_id()) << "the continuation ran on the caller's context";
}

TEST_F(SqliteDatabaseTest, ClosingFinishesTheQueuedWork) {
    std::vector<Task<>> saves;
    {
        auto library = std::make_shared<SqliteLibraryStore>(db.database, profiles);
        for (int i = 0; i < 50; ++i) {
            // Not awaited here: the store is gone and the database reopened while saves may still
            // be queued.
            saves.push_back(library->SaveWatchHistoryEntryAsync(MakeEntry("ws", "k" + std::to_string(i), 1s, 1000ms)));
        }
    }
    db.Reopen();
    for (auto& save : saves) EXPECT_NO_THROW(save.Wait());
    SqliteLibraryStore library(db.database, profiles);
    // 50 distinct keys were saved and the limit is 100, so a lost save shows in the count.
    EXPECT_EQ(Await(library.GetRecentHistoryAsync(100)).size(), 50u);
}

TEST_F(SqliteDatabaseTest, ACancelledCallNeverRuns) {
    CancellationTokenSource source;
    std::promise<void> gate;
    // Holds the worker at the gate so that the next call stays queued; without it that call might
    // run before the cancel. The future is shared because the lambda may have to be copied.
    auto blocker = db.database->RunAsync<void>([future = gate.get_future().share()](SqliteConnection&) { future.wait(); });
    bool ran = false;
    auto queued = db.database->RunAsync<void>([&](SqliteConnection&) { ran = true; }, source.Token());
    source.Cancel();
    gate.set_value();
    blocker.Wait();
    EXPECT_THROW(queued.Wait(), OperationCanceledException);
    EXPECT_FALSE(ran);
}

// A retention period reaching back past the earliest storable instant keeps every entry instead of
// overflowing into a cut-off in the future.
TEST_F(SqliteDatabaseTest, AVeryLongRetentionKeepsEveryEntry) {
    auto clock = std::make_shared<ManualClock>();
    clock->SetWallNow(BaseTime());
    // 1000 years are 8,760,000 hours or about 3.15e19 ns, past the signed 64-bit limit of about
    // 9.22e18, so the period cannot be turned into ticks; the maximum fails likewise.
    const std::chrono::milliseconds periods[] = {std::chrono::hours(24 * 365 * 1000), std::chrono::milliseconds::max()};
    for (const auto period : periods) {
        SqliteStoreE log(db.database, period, clock);
        Await(log.RecordAsync("tv-1", BaseTime() - 1h, 3));
        EXPECT_EQ(Await(log.CountAsync()), 1) << period.count();
        EXPECT_EQ(Await(log.GetEntriesAsync(std::vector<std::string>{"tv-1"})).size(), 1u) << period.count();
        EXPECT_EQ(Await(log.CleanUpAsync()), 1) << period.count();
    }
}

TEST_F(SqliteDatabaseTest, SqlFailuresAreStorageErrors) {
    // The throw happens on the worker and reaches the test through the task.
    auto task = db.database->RunAsync<void>([](SqliteConnection& connection) { connection.Execute("SELECT * FROM nowhere"); });
    EXPECT_THROW(task.Wait(), StorageError);
}

}  // namespace
}  // namespace Tavro::Storage::Sqlite::Tests
