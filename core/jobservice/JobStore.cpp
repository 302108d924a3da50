/*
 * Keeps the job list in memory and mirrors it to one JSON file in the data folder. Each public
 * operation takes the mutex, loads the file if that has not happened yet, and then works on the
 * list. Reads answer from memory alone, while changes are made on a copy, written to disk and only
 * then taken over, so a failed write leaves the list in memory as it was. The order of the list
 * carries meaning: new jobs go to the end, and lookups by item and full listings run from the end
 * backwards.
 */
#include "core/jobservice/JobStore.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/Errors.h"
#include "core/library/StorageError.h"

namespace Tavro::Core {

namespace {

using Json = nlohmann::json;

// The reason of the last failed file call, for the error text.
std::string LastSystemError() { return std::error_code(errno, std::generic_category()).message(); }

// Absent optional values are written as JSON null, which FromJson reads back as absent because it
// accepts only strings there. The state is stored as its number, so renumbering BackgroundJobState
// would change the meaning of lists already on disk.
Json ToJson(const BackgroundJob& job) {
    Json json = Json::object();
    json["id"] = job.Id;
    json["sourceId"] = job.SourceId;
    json["itemKey"] = job.ItemKey;
    json["name"] = job.Name;
    json["artworkUrl"] = job.ArtworkUrl ? Json(*job.ArtworkUrl) : Json(nullptr);
    json["totalBytes"] = job.TotalBytes;
    json["state"] = static_cast<std::int32_t>(job.State);
    json["doneBytes"] = job.DoneBytes;
    json["filePath"] = job.FilePath ? Json(*job.FilePath) : Json(nullptr);
    return json;
}

// The id, source id and item key must be present; the other fields fall back to defaults. A
// missing required key or a value of the wrong type throws a JSON exception, which EnsureLoaded
// catches for the document as a whole.
BackgroundJob FromJson(const Json& json) {
    BackgroundJob job;
    job.Id = json.at("id").get<std::string>();
    job.SourceId = json.at("sourceId").get<std::string>();
    job.ItemKey = json.at("itemKey").get<std::string>();
    job.Name = json.value("name", std::string());
    // The contains check has to come first, since operator[] on a const JSON object must not be
    // used with a missing key.
    if (json.contains("artworkUrl") && json["artworkUrl"].is_string()) job.ArtworkUrl = json["artworkUrl"].get<std::string>();
    job.TotalBytes = json.value("totalBytes", std::int64_t{0});
    const auto state = json.value("state", 0);
    // Unknown stored states read as stopped: resumable, never silently lost.
    job.State = state >= 0 && state <= 6 ? static_cast<BackgroundJobState>(state) : BackgroundJobState::Stopped;
    job.DoneBytes = json.value("doneBytes", std::int64_t{0});
    if (json.contains("filePath") && json["filePath"].is_string()) job.FilePath = json["filePath"].get<std::string>();
    return job;
}

}  // namespace

JobStore::JobStore(std::filesystem::path dataFolder, std::shared_ptr<LoggerFactory> loggerFactory)
    : m_folder(std::move(dataFolder)),
      m_logger((loggerFactory ? loggerFactory : LoggerFactory::Default())->CreateLogger("JobStore")) {
    // Tests the member because the parameter has already been moved from. An empty folder would
    // make the file paths relative to the working directory.
    if (m_folder.empty()) throw ArgumentNullException("dataFolder");
}

// Call with m_mutex held. When the file exists but cannot be opened, this throws before m_loaded
// is set, so the next operation tries again and no save can replace the unread list with an empty
// one.
void JobStore::EnsureLoaded() {
    if (m_loaded) return;
    const auto path = m_folder / FileName;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        m_loaded = true;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw StorageError("The job list cannot be opened: " + LastSystemError());
    std::stringstream text;
    text << in.rdbuf();
    try {
        const Json document = Json::parse(text.str());
        std::vector<BackgroundJob> jobs;
        for (const auto& item : document.at("jobs")) {
            auto job = FromJson(item);
            if (job.Id.empty()) continue;
            // For a repeated id the later entry wins and takes the later place: A, B, A becomes B,
            // A.
            std::erase_if(jobs, [&](const BackgroundJob& j) { return j.Id == job.Id; });
            jobs.push_back(std::move(job));
        }
        m_jobs = std::move(jobs);
    } catch (const nlohmann::json::exception& failure) {
        m_logger.Warning(failure, "The job list cannot be read; it is set aside and the list starts empty");
        // Closed before the rename because Windows can refuse to rename a file that is still open.
        in.close();
        std::filesystem::rename(path, m_folder / (std::string(FileName) + ".bad"), error);
        m_jobs.clear();
    }
    m_loaded = true;
}

// Writes the complete list to a temporary file and renames it over the old one, so a failure while
// writing leaves the previous file intact.
void JobStore::Persist(const std::vector<BackgroundJob>& jobs) const {
    Json list = Json::array();
    for (const auto& job : jobs) list.push_back(ToJson(job));
    Json document = Json::object();
    document["version"] = 1;
    document["jobs"] = std::move(list);
    const std::string text = document.dump();

    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    const auto target = m_folder / FileName;
    const auto temporary = m_folder / (std::string(FileName) + ".tmp");
    {
        // The inner block closes the stream before the rename below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw StorageError("The job list cannot be written: " + LastSystemError());
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) throw StorageError("The job list cannot be written: " + LastSystemError());
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        // Copied first, because the remove call reuses and overwrites the error code.
        const std::string reason = error.message();
        std::filesystem::remove(temporary, error);
        throw StorageError("The job list cannot be replaced: " + reason);
    }
}

Task<std::optional<BackgroundJob>> JobStore::FindJobAsync(std::string sourceId, std::string itemKey,
                                                          CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    EnsureLoaded();
    // Searches backwards so that, of several jobs for the same item, the one added last is
    // returned.
    for (auto it = m_jobs.rbegin(); it != m_jobs.rend(); ++it) {
        if (it->SourceId == sourceId && it->ItemKey == itemKey) co_return *it;
    }
    co_return std::nullopt;
}

Task<std::optional<BackgroundJob>> JobStore::GetJobAsync(std::string jobId, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    EnsureLoaded();
    for (const auto& job : m_jobs) {
        if (job.Id == jobId) co_return job;
    }
    co_return std::nullopt;
}

Task<std::vector<BackgroundJob>> JobStore::GetJobsAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    EnsureLoaded();
    std::vector<BackgroundJob> jobs(m_jobs.rbegin(), m_jobs.rend());
    co_return jobs;
}

Task<> JobStore::SaveJobAsync(BackgroundJob job, CancellationToken cancellationToken) {
    if (job.Id.empty()) throw ArgumentException("A job needs an id.", "job");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    EnsureLoaded();
    std::vector<BackgroundJob> jobs = m_jobs;
    // An existing job is replaced in its place, so saving progress does not change the order; only
    // an unknown id is appended.
    const auto found = std::find_if(jobs.begin(), jobs.end(), [&](const BackgroundJob& j) { return j.Id == job.Id; });
    if (found != jobs.end()) {
        *found = std::move(job);
    } else {
        jobs.push_back(std::move(job));
    }
    Persist(jobs);
    m_jobs = std::move(jobs);
    co_return;
}

Task<> JobStore::RemoveJobAsync(std::string jobId, CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    EnsureLoaded();
    std::vector<BackgroundJob> jobs = m_jobs;
    const auto removed = std::erase_if(jobs, [&](const BackgroundJob& j) { return j.Id == jobId; });
    // An unknown id is not an error and causes no write.
    if (removed == 0) co_return;
    Persist(jobs);
    m_jobs = std::move(jobs);
}

}  // namespace Tavro::Core
