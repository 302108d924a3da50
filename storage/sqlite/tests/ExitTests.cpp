// A database can still be opening on its worker while the process exits (work the pool had not
// finished). A child process opens new databases in a loop on another thread and exits meanwhile:
// it must end normally, not in the freed state of objects the exit already destroyed.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "storage/sqlite/SqliteDatabase.h"
#include "storage/sqlite/tests/SqliteTestSupport.h"
#include "testing/TemporaryDirectory.h"

namespace Tavro::Storage::Sqlite::Tests {
namespace {

constexpr const char* FolderVariable = "TAVRO_SQLITE_EXIT_FOLDER";

// The child's part: only runs when the parent starts this program with the folder set.
TEST(SqliteExitChild, OpensDatabasesWhileTheProcessExits) {
    const char* folder = std::getenv(FolderVariable);
    if (!folder) GTEST_SKIP() << "runs only as the child of the exit test";
    const std::string base = folder;
    // Never closed, and kept where the leak checker sees them: each keeps its worker, which opens
    // and lays out a new file.
    static auto* opened = new std::vector<SqliteDatabase*>();
    opened->reserve(100000);
    std::thread([base] {
        for (int i = 0;; ++i) {
            opened->push_back(new SqliteDatabase(base + "/" + std::to_string(i) + ".db"));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::exit(0);
}

TEST(SqliteExitTest, AProcessExitingWhileDatabasesOpenEndsNormally) {
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        Testing::TemporaryDirectory folder;
        ChildTestProgram program(FolderVariable, folder.Path().string(), "SqliteExitChild.*");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) program.Exec();
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace Tavro::Storage::Sqlite::Tests
