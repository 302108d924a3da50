// A child process saves progress in a loop and reports each save that returned; it is killed with
// SIGKILL mid-write. The reopened file must pass the integrity check and hold every reported save.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/testing/InMemoryProfileContext.h"
#include "core/testing/contract/ContractSupport.h"
#include "storage/sqlite/SqliteLibraryStore.h"
#include "storage/sqlite/tests/SqliteTestSupport.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::Storage::Sqlite::Tests {
namespace {

using namespace Core;
using namespace Core::Contract;

constexpr const char* WriterVariable = "TAVRO_SQLITE_CRASH_WRITER_DB";
constexpr int Keys = 10;

std::string KeyOf(long save) { return "file-" + std::to_string(save % Keys); }

// The child's part: only runs when the parent starts this program with the database path set.
TEST(SqliteCrashWriter, SavesProgressUntilKilled) {
    const char* path = std::getenv(WriterVariable);
    if (!path) GTEST_SKIP() << "runs only as the child of the crash-safety test";
    auto database = std::make_shared<SqliteDatabase>(path);
    SqliteLibraryStore library(database, std::make_shared<InMemoryProfileContext>());
    for (long save = 1;; ++save) {
        library.SaveWatchHistoryEntryAsync(MakeEntry("ws", KeyOf(save), std::chrono::seconds(save),
                                                     std::chrono::milliseconds(save)))
            .Wait();
        const std::string line = std::to_string(save) + "\n";
        if (write(STDOUT_FILENO, line.data(), line.size()) < 0) return;
    }
}

TEST(SqliteCrashSafetyTest, EveryReturnedSaveSurvivesSigkill) {
    Testing::TemporaryDirectory folder;
    const std::string path = (folder / "library.db").string();
    ChildTestProgram program(WriterVariable, path, "SqliteCrashWriter.*");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        program.Exec();
    }
    close(pipeFds[1]);

    // Read the child's reports until enough saves have returned, then kill it mid-loop.
    FILE* reports = fdopen(pipeFds[0], "r");
    ASSERT_NE(reports, nullptr);
    std::map<std::string, long> lastReturned;
    long last = 0;
    char line[256];
    while (last < 400 && std::fgets(line, sizeof line, reports)) {
        const long save = std::strtol(line, nullptr, 10);
        if (save <= 0) continue;  // the test framework's own output
        last = save;
        lastReturned[KeyOf(save)] = save;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::fclose(reports);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
    ASSERT_GE(last, 400);

    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(connection, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(connection);

    auto database = std::make_shared<SqliteDatabase>(path);
    SqliteLibraryStore library(database, std::make_shared<InMemoryProfileContext>());
    for (const auto& [key, save] : lastReturned) {
        const auto entry = Await(library.GetWatchHistoryEntryAsync("ws", key));
        ASSERT_TRUE(entry) << key;
        // The save the child reported, or one that returned after its last report.
        EXPECT_GE(entry->Position.count(), save) << key;
    }
}

}  // namespace
}  // namespace Tavro::Storage::Sqlite::Tests
