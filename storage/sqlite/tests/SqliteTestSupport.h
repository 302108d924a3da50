#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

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

// This test program again, as a child that runs only the tests `filter` names, with `variable`
// set to `value`. Everything is built before fork: after it the child makes only exec-safe calls.
class ChildTestProgram {
public:
    ChildTestProgram(const std::string& variable, const std::string& value, const std::string& filter)
        : m_filter("--gtest_filter=" + filter) {
        m_environment.push_back(variable + "=" + value);
        for (char** entry = environ; *entry; ++entry) m_environment.emplace_back(*entry);
        for (auto& entry : m_environment) m_envp.push_back(entry.data());
        m_envp.push_back(nullptr);
    }

    // In the child, right after fork.
    [[noreturn]] void Exec() {
        char* argv[] = {m_program.data(), m_filter.data(), nullptr};
        execve("/proc/self/exe", argv, m_envp.data());
        _exit(127);
    }

private:
    std::vector<std::string> m_environment;
    std::vector<char*> m_envp;
    std::string m_program = "child-test";
    std::string m_filter;
};

}  // namespace Tavro::Storage::Sqlite::Tests
