/*
 * Wraps SQLite handles so that failures become SqliteException and cleanup follows scope. A
 * connection compiles each SQL text once, keeps the statement in a map and lends it out; callers
 * bind, step, read columns and let the lease reset it. Transactions run their own BEGIN, COMMIT
 * and ROLLBACK through the same connection. When another connection holds a lock, SQLite calls
 * back into OnBusy, which sleeps in growing steps until the timeout is used up.
 */
#include "storage/sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

#include "storage/sqlite/SqliteException.h"

namespace Tavro::Storage::Sqlite {

namespace {

[[noreturn]] void Fail(sqlite3* connection, int resultCode, const std::string& what) {
    const char* detail = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(resultCode);
    throw SqliteException(what + ": " + (detail ? detail : "unknown error"), resultCode);
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* connection, std::string_view sql) : m_connection(connection) {
    // The persistent flag tells SQLite the statement will be kept for long. Only the first
    // statement in the text is compiled, since the tail pointer is not requested.
    const int result = sqlite3_prepare_v3(connection, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &m_statement, nullptr);
    if (result != SQLITE_OK) Fail(connection, result, "Could not prepare a statement");
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_statement); }

void SqliteStatement::Check(int resultCode) const {
    if (resultCode != SQLITE_OK) Fail(m_connection, resultCode, "Could not bind a parameter");
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
    Check(sqlite3_bind_double(m_statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string may be gone
    // before Step runs.
    Check(sqlite3_bind_text64(m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    Check(sqlite3_bind_null(m_statement, index));
    return *this;
}

bool SqliteStatement::Step() {
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    // A lock that outlasts the busy timeout also ends here, as SQLITE_BUSY.
    Fail(m_connection, result, "A statement failed");
}

void SqliteStatement::Run() {
    while (Step()) {
    }
}

void SqliteStatement::Reset() {
    // Resetting ends an open read but keeps the old bindings, hence the separate clear. The
    // returned code only repeats the last step's error, which Step has already thrown.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

std::int64_t SqliteStatement::Int64(int column) const { return sqlite3_column_int64(m_statement, column); }

double SqliteStatement::Double(int column) const { return sqlite3_column_double(m_statement, column); }

std::string SqliteStatement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (!text) return {};
    // The byte count is asked for after the text, because fetching the text may convert the value
    // and change its length. Using the count also keeps embedded zero bytes.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)));
}

std::optional<std::string> SqliteStatement::OptionalText(int column) const {
    if (IsNull(column)) return std::nullopt;
    return Text(column);
}

std::optional<std::int32_t> SqliteStatement::OptionalInt32(int column) const {
    if (IsNull(column)) return std::nullopt;
    return Int32(column);
}

std::optional<double> SqliteStatement::OptionalDouble(int column) const {
    if (IsNull(column)) return std::nullopt;
    return Double(column);
}

SqliteConnection::SqliteConnection(const std::string& path) {
    const int result = sqlite3_open_v2(path.c_str(), &m_connection,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        // A failed open can still leave a handle. Its message is copied before the close that
        // frees it, and the close happens here because a throwing constructor gets no destructor
        // call.
        const std::string detail = m_connection ? sqlite3_errmsg(m_connection) : sqlite3_errstr(result);
        sqlite3_close_v2(m_connection);
        m_connection = nullptr;
        throw SqliteException("Could not open the database: " + detail, result);
    }
    sqlite3_extended_result_codes(m_connection, 1);
}

SqliteConnection::~SqliteConnection() {
    // Statements are finalised first; otherwise the close would be put off until the last of them
    // is gone.
    m_statements.clear();
    sqlite3_close_v2(m_connection);
}

void SqliteConnection::Execute(const std::string& sql) {
    char* message = nullptr;
    const int result = sqlite3_exec(m_connection, sql.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        const std::string detail = message ? message : sqlite3_errmsg(m_connection);
        sqlite3_free(message);
        throw SqliteException("A statement failed: " + detail, result);
    }
}

StatementLease SqliteConnection::Prepare(const std::string& sql) {
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        // Entries stay until the connection closes, so SQL texts should be fixed and values bound.
        // Two live leases of the same text would share one statement, and the second Prepare would
        // reset the first.
        found = m_statements.emplace(sql, std::make_unique<SqliteStatement>(m_connection, sql)).first;
    } else {
        found->second->Reset();
    }
    return StatementLease(*found->second);
}

std::optional<std::string> SqliteConnection::QueryText(const std::string& sql) {
    SqliteStatement statement(m_connection, sql);
    if (!statement.Step()) return std::nullopt;
    return statement.OptionalText(0);
}

int SqliteConnection::Changes() const { return sqlite3_changes(m_connection); }

void SqliteConnection::SetBusyTimeout(std::chrono::milliseconds timeout, std::function<void()> onWait) {
    m_busyTimeout = timeout;
    m_onBusyWait = std::move(onWait);
    // A zero or negative timeout removes the handler, so a locked statement fails at once.
    sqlite3_busy_handler(m_connection, timeout.count() > 0 ? &SqliteConnection::OnBusy : nullptr, this);
}

int SqliteConnection::OnBusy(void* self, int count) {
    // Short sleeps first, so a lock held for a moment costs little, then longer ones.
    static constexpr int delaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto& connection = *static_cast<SqliteConnection*>(self);
    const auto now = std::chrono::steady_clock::now();
    // A count of 0 marks a new wait, so the clock restarts and the callback runs once for it.
    if (count == 0) {
        connection.m_busySince = now;
        try {
            if (connection.m_onBusyWait) connection.m_onBusyWait();
        } catch (...) {
            // A C callback: nothing may leave it.
        }
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - connection.m_busySince);
    const auto left = connection.m_busyTimeout - waited;
    if (left.count() <= 0) return 0;
    const int step = delaysMs[std::min<std::size_t>(static_cast<std::size_t>(count), std::size(delaysMs) - 1)];
    // The first eleven sleeps add up to 228 ms, then each is 100 ms. The last is cut to the time
    // left: with a 5000 ms timeout and 4950 ms waited, it sleeps 50.
    sqlite3_sleep(static_cast<int>(std::min<std::int64_t>(step, left.count())));
    return 1;
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : m_connection(connection) {
    // Taking the write lock at the start puts any waiting here, before work is done. If this
    // throws, no destructor runs and no rollback is tried.
    m_connection.Execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    if (m_done) return;
    try {
        m_connection.Execute("ROLLBACK");
    } catch (...) {
        // The failed statement may have rolled back already; nothing more to undo.
    }
}

void SqliteTransaction::Commit() {
    m_connection.Execute("COMMIT");
    // Set only after COMMIT succeeds, so a failed commit is still rolled back by the destructor.
    m_done = true;
}

}  // namespace Tavro::Storage::Sqlite
