#include "storage/sqlite/SqliteDatabase.h"

#include <sqlite3.h>

#include "storage/sqlite/SqliteSchema.h"

namespace Tavro::Storage::Sqlite {

SqliteDatabase::SqliteDatabase(std::string path, std::shared_ptr<Core::LoggerFactory> loggers,
                               std::chrono::milliseconds busyTimeout)
    : m_path(std::move(path)),
      m_loggers(loggers ? std::move(loggers) : Core::LoggerFactory::Default()),
      m_busyTimeout(busyTimeout) {
    if (m_path.empty()) throw Core::ArgumentNullException("path");
    m_logger = CreateLogger("SqliteDatabase");
    m_jobs.push_back([this](SqliteConnection*, const std::string&) { OpenOnWorker(); });
    m_worker = std::thread([this] { WorkerLoop(); });
}

SqliteDatabase::~SqliteDatabase() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

Core::Logger SqliteDatabase::CreateLogger(std::string category) const {
    return m_loggers ? m_loggers->CreateLogger(std::move(category)) : Core::Logger::Null();
}

void SqliteDatabase::Post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SqliteDatabase::WorkerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) break;  // stopping, and every queued job has run
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(m_connection.get(), m_openError);
    }
    m_connection.reset();
}

void SqliteDatabase::OpenOnWorker() {
    try {
        auto connection = std::make_unique<SqliteConnection>(m_path);
        connection->SetBusyTimeout(m_busyTimeout, [logger = m_logger, path = m_path, timeout = m_busyTimeout] {
            logger.Warning("The library database at {Path} is locked by another program; waiting up to {Timeout}", path,
                           timeout);
        });
        // The version is read with writes switched off, so that a file of a newer version, which
        // this program refuses, is left exactly as it is (the journal switch below rewrites the
        // file's header).
        connection->Execute("PRAGMA query_only = ON");
        CheckSchemaVersion(*connection);
        connection->Execute("PRAGMA query_only = OFF");
        // WAL lets a crash lose at most the transaction in flight; NORMAL syncs at checkpoints,
        // which keeps every committed save across a process crash.
        const auto mode = connection->QueryText("PRAGMA journal_mode = WAL");
        if (!mode || *mode != "wal") {
            throw Core::InvalidOperationException("The database refused the WAL journal (" + mode.value_or("none") + ").");
        }
        connection->Execute("PRAGMA synchronous = NORMAL");
        MigrateSchema(*connection);
        m_connection = std::move(connection);
        m_logger.Information("Opened the library database at {Path}", m_path);
    } catch (const std::exception& error) {
        m_openError = error.what();
        m_logger.Error(error, "Could not open the library database at {Path}", m_path);
    }
}

Core::Task<> SqliteDatabase::OpenAsync(Core::CancellationToken cancellationToken) {
    return RunAsync<void>([](SqliteConnection&) {}, cancellationToken);
}

}  // namespace Tavro::Storage::Sqlite
