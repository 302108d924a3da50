#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include "core/async/Task.h"
#include "core/logging/Logger.h"
#include "storage/sqlite/SqliteConnection.h"

namespace Tavro::Storage::Sqlite {

// The one database file of the library stores and the one connection that all of them share.
// The connection belongs to a worker thread of this object: every operation is queued to it, so
// calls are serialised, and none runs on (or blocks) the caller's thread. The returned task
// completes on the worker; awaiting code resumes on its own context (or the pool).
//
// Opening happens on the worker as its first job: the schema version is checked without writing,
// then the WAL journal is set and the forward migrations run up to SchemaVersion. A database that
// cannot be opened (a newer version among them) makes every operation fail with
// InvalidOperationException naming the reason.
//
// A lock held by another process (a second start of the program, a backup tool) is waited out
// for up to busyTimeout; past it the operation fails with SqliteException ("database is locked").
class SqliteDatabase {
public:
    static constexpr int SchemaVersion = 2;
    static constexpr std::chrono::milliseconds DefaultBusyTimeout{5000};

    explicit SqliteDatabase(std::string path, std::shared_ptr<Core::LoggerFactory> loggers = nullptr,
                            std::chrono::milliseconds busyTimeout = DefaultBusyTimeout);
    // Finishes the queued operations, then closes the connection.
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Completes once the database is open; faulted when it could not be opened.
    Core::Task<> OpenAsync(Core::CancellationToken cancellationToken = {});

    // Queues work for the worker. Cancellation is checked before the work starts; exceptions of
    // the work fault the task.
    template <class R>
    Core::Task<R> RunAsync(std::function<R(SqliteConnection&)> work, Core::CancellationToken cancellationToken = {});

    const std::string& Path() const noexcept { return m_path; }
    Core::Logger CreateLogger(std::string category) const;

private:
    using Job = std::function<void(SqliteConnection*, const std::string& openError)>;

    void Post(Job job);
    void WorkerLoop();
    void OpenOnWorker();

    std::string m_path;
    std::shared_ptr<Core::LoggerFactory> m_loggers;
    Core::Logger m_logger;
    std::chrono::milliseconds m_busyTimeout;

    // Worker-only state.
    std::unique_ptr<SqliteConnection> m_connection;
    std::string m_openError;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_worker;
};

template <class R>
Core::Task<R> SqliteDatabase::RunAsync(std::function<R(SqliteConnection&)> work, Core::CancellationToken cancellationToken) {
    if (cancellationToken.IsCancellationRequested()) return Core::Task<>::FromCanceled<R>();
    Core::TaskCompletionSource<R> source;
    auto task = source.GetTask();
    Post([source, work = std::move(work), cancellationToken](SqliteConnection* connection,
                                                             const std::string& openError) mutable {
        if (cancellationToken.IsCancellationRequested()) {
            source.TrySetCanceled();
            return;
        }
        try {
            if (!connection) throw Core::InvalidOperationException("The library database could not be opened: " + openError);
            if constexpr (std::is_void_v<R>) {
                work(*connection);
                source.TrySetResult();
            } else {
                source.TrySetResult(work(*connection));
            }
        } catch (...) {
            source.TrySetException(std::current_exception());
        }
    });
    return task;
}

}  // namespace Tavro::Storage::Sqlite
