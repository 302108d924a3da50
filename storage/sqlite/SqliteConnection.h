#pragma once

// A thin RAII layer over the SQLite C API: the connection, prepared statements with bound
// parameters (values are never spliced into SQL text) and transactions. One connection is used
// by one thread at a time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Tavro::Storage::Sqlite {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* connection, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1, as in "?1".
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, std::int32_t value) { return Bind(index, static_cast<std::int64_t>(value)); }
    SqliteStatement& Bind(int index, bool value) { return Bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    SqliteStatement& Bind(int index, double value);
    SqliteStatement& Bind(int index, std::string_view value);
    SqliteStatement& Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }
    SqliteStatement& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
    SqliteStatement& BindNull(int index);
    template <class T>
    SqliteStatement& Bind(int index, const std::optional<T>& value) {
        return value ? Bind(index, *value) : BindNull(index);
    }

    // Steps once: true when a row is ready to read, false when the statement is done.
    bool Step();
    // Steps until done (for statements that yield no rows).
    void Run();
    // Makes the statement ready to run again with new parameters.
    void Reset();

    bool IsNull(int column) const;
    std::int64_t Int64(int column) const;
    std::int32_t Int32(int column) const { return static_cast<std::int32_t>(Int64(column)); }
    bool Bool(int column) const { return Int64(column) != 0; }
    double Double(int column) const;
    std::string Text(int column) const;
    std::optional<std::string> OptionalText(int column) const;
    std::optional<std::int32_t> OptionalInt32(int column) const;
    std::optional<double> OptionalDouble(int column) const;

private:
    void Check(int resultCode) const;

    sqlite3* m_connection;
    sqlite3_stmt* m_statement = nullptr;
};

class SqliteConnection;

// A prepared statement borrowed from the connection's cache; reset when the lease ends, so no
// read stays open between operations.
class StatementLease {
public:
    explicit StatementLease(SqliteStatement& statement) : m_statement(&statement) {}
    ~StatementLease() { m_statement->Reset(); }
    StatementLease(const StatementLease&) = delete;
    StatementLease& operator=(const StatementLease&) = delete;

    SqliteStatement* operator->() const noexcept { return m_statement; }
    SqliteStatement& operator*() const noexcept { return *m_statement; }

private:
    SqliteStatement* m_statement;
};

class SqliteConnection {
public:
    // Opens (creating when missing) the database file; failures raise SqliteException.
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs SQL text without parameters (schema statements, pragmas).
    void Execute(const std::string& sql);
    // A cached prepared statement for the SQL text, with fresh bindings.
    StatementLease Prepare(const std::string& sql);
    // The first column of the first row of a parameterless query, as text (none for no row or null).
    std::optional<std::string> QueryText(const std::string& sql);
    // Rows changed by the last statement.
    int Changes() const;
    // Waits up to timeout for a lock that another connection holds instead of failing at once;
    // past it the statement fails with SQLITE_BUSY. onWait runs once at the start of each wait.
    void SetBusyTimeout(std::chrono::milliseconds timeout, std::function<void()> onWait = {});
    sqlite3* Handle() const noexcept { return m_connection; }

private:
    static int OnBusy(void* self, int count);

    sqlite3* m_connection = nullptr;
    std::chrono::milliseconds m_busyTimeout{0};
    std::function<void()> m_onBusyWait;
    std::chrono::steady_clock::time_point m_busySince;
    std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> m_statements;
};

// BEGIN IMMEDIATE on construction; rolls back unless committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void Commit();

private:
    SqliteConnection& m_connection;
    bool m_done = false;
};

}  // namespace Tavro::Storage::Sqlite
