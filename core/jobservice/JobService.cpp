/*
 * Runs the background downloads, with one worker coroutine per job and a store record that follows
 * its state. A public operation waits for the start-up check, takes the Control semaphore and then
 * works through the matching core function; starting and resuming end in Launch. The worker waits
 * for a transfer slot, moves the bytes into the partial file, renames it and stores the final
 * state. Stopping means setting a reason, cancelling the token and waiting for the worker to end.
 * All of this works on the Shared object, which coroutines hold by shared pointer.
 */
#include "core/jobservice/JobService.h"

#include <charconv>
#include <fstream>
#include <map>
#include <mutex>

#include "core/Errors.h"
#include "core/async/AsyncSemaphore.h"
#include "core/catalogue/IStreamThumbnailProvider.h"
#include "core/jobservice/JobFileNames.h"
#include "core/player/ThumbnailSheet.h"

namespace Tavro::Core {

namespace {

using std::chrono::milliseconds;

// Why a worker was cancelled. None while a worker is failing means that the transfer broke by
// itself; only that case is logged as a warning.
enum class StopReason { None, Pause, Remove, Dispose };

// Handle to a running worker. The Active map and the worker both hold it by shared pointer, so a
// caller that fetched it can still wait on it after the worker has erased its entry.
struct ActiveJob {
    CancellationTokenSource Cancel;
    Task<> Worker;
    StopReason Reason = StopReason::None;  // guarded by JobService::Shared::Mutex
};

// The item of a job continued after a restart: the source resolves it by its key.
class StoredJobItem : public IStreamItem {
public:
    explicit StoredJobItem(const BackgroundJob& job) : m_key(job.ItemKey), m_name(job.Name), m_size(job.TotalBytes) {}
    std::string Key() const override { return m_key; }
    std::string Name() const override { return m_name; }
    std::int64_t SizeBytes() const override { return m_size; }
    std::optional<std::string> Link() const override { return std::nullopt; }

private:
    std::string m_key;
    std::string m_name;
    std::int64_t m_size;
};

// Larger preview sheets are dropped whole, not truncated.
constexpr std::int64_t MaxSheetBytes = 16 * 1024 * 1024;

bool IsHttpAddress(const std::string& address) {
    auto startsWith = [&](std::string_view prefix) {
        if (address.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = address[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// The text must be a whole number once outer spaces are gone. Empty text, "12x", "-1" and a number
// too large for 64 bits all give none.
std::optional<std::int64_t> ParseInt64(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// "bytes <first>-<last>/<total>" -> (first, total or none).
std::optional<std::pair<std::int64_t, std::optional<std::int64_t>>> ParseContentRange(std::string_view value) {
    if (value.rfind("bytes ", 0) != 0) return std::nullopt;
    value.remove_prefix(6);
    const auto dash = value.find('-');
    const auto slash = value.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
    const auto first = ParseInt64(value.substr(0, dash));
    if (!first) return std::nullopt;
    return std::make_pair(*first, ParseInt64(value.substr(slash + 1)));
}

// Why a transfer failed, without anything of the request (links may carry tokens).
std::string DescribeFailure(const std::exception_ptr& failure) {
    // A stored exception can only be examined by throwing it again. The HTTP case comes first so
    // that its status is reported in place of the exception's own text.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpRequestException& error) {
        return error.StatusCode() ? "HTTP status " + std::to_string(*error.StatusCode()) : "HTTP transport failure";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace

// State that the service and its workers share; a worker's shared pointer keeps it in existence
// while the worker runs. Mutex guards Owner, Disposing, Init, Active, Passwords and each
// ActiveJob's Reason. It is held for short sections and never across a co_await, whereas Control
// is the lock that operations keep while they await.
struct JobService::Shared {
    Shared(std::shared_ptr<IJobStore> store, JobServiceOptions options, std::filesystem::path folder,
           std::shared_ptr<IHttpClient> http, Logger logger, std::shared_ptr<IClock> clock)
        : Store(std::move(store)),
          Options(options),
          Folder(std::move(folder)),
          Http(std::move(http)),
          Log(std::move(logger)),
          Clock(std::move(clock)),
          Slots(options.MaxParallelJobs) {}

    std::shared_ptr<IJobStore> Store;
    JobServiceOptions Options;
    std::filesystem::path Folder;
    std::shared_ptr<IHttpClient> Http;
    Logger Log;
    std::shared_ptr<IClock> Clock;
    // Limits parallel transfers: a worker holds one slot from just before it turns Running until
    // its transfer has ended.
    AsyncSemaphore Slots;
    // A single permit, so that start, pause, resume and remove run one at a time. The core
    // functions for pause, resume and remove expect their caller to hold it.
    AsyncSemaphore Control{1};
    JobProgressChangedEvent Progress;

    std::mutex Mutex;
    // Null once destruction has begun, which makes Raise do nothing.
    IJobService* Owner = nullptr;
    bool Disposing = false;
    Task<> Init;
    // Workers by job id. Launch adds an entry and the worker erases it as its last act.
    std::map<std::string, std::shared_ptr<ActiveJob>> Active;
    // Passwords by job id, kept so that a paused job can be resumed without asking again. They are
    // not written to the store, so a job resumed after a restart has none.
    std::map<std::string, std::string> Passwords;

    // The owner is read under Mutex but the handlers run outside it, so a handler may call an
    // operation that takes Mutex. Whatever a handler throws is logged and swallowed; otherwise a
    // faulty display would end the transfer that reported to it.
    void Raise(const BackgroundJob& job) {
        IJobService* owner = nullptr;
        {
            std::lock_guard lock(Mutex);
            owner = Owner;
        }
        if (owner == nullptr) return;
        try {
            Progress.Raise(*owner, JobProgressEventArgs{job});
        } catch (const std::exception& error) {
            Log.Warning(error, "A progress handler of job {JobId} failed", job.Id);
        } catch (...) {
            Log.Warning("A progress handler of job {JobId} failed", job.Id);
        }
    }
};

namespace {

using SharedPtr = std::shared_ptr<JobService::Shared>;

// A failed save throws before Raise, so no event announces a state that the store does not have.
Task<> SaveAndRaiseAsync(SharedPtr shared, BackgroundJob job) {
    co_await shared->Store->SaveJobAsync(job);
    shared->Raise(job);
}

// Writes the preview pictures beside the finished file; failures only cost the pictures.
Task<> WriteSheetAsync(SharedPtr shared, BackgroundJob job, std::shared_ptr<IStreamSource> source,
                       std::shared_ptr<const IStreamItem> item, CancellationToken token) {
    // Previews are optional: a source that does not implement the provider interface simply yields
    // none.
    auto provider = std::dynamic_pointer_cast<IStreamThumbnailProvider>(source);
    if (!provider || !job.FilePath) co_return;
    std::optional<ThumbnailSheet> sheet;
    std::exception_ptr failure;
    try {
        sheet = co_await provider->GetThumbnailAsync(item, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        shared->Log.Information("No preview pictures for job {JobId}: {Reason}", job.Id, DescribeFailure(failure));
        co_return;
    }
    if (!sheet || sheet->Count < 1 || sheet->Image.empty() ||
        static_cast<std::int64_t>(sheet->Image.size()) > MaxSheetBytes) {
        co_return;
    }
    const auto path = JobFileNames::SheetPathOf(*job.FilePath);
    if (!JobFileNames::IsSafeJobPath(shared->Folder, path)) co_return;
    // The sheet is written under a temporary name in the same folder and then renamed, so the
    // final name never shows a half-written sheet.
    const auto temporary = shared->Folder / (job.Id + ".sheet.tmp");
    std::error_code error;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const auto count = static_cast<std::uint32_t>(sheet->Count);
        // The picture count comes before the image as four bytes, lowest first: 300 is written as
        // 2C 01 00 00. A reader must use the same order.
        const unsigned char header[4] = {static_cast<unsigned char>(count & 0xFF),
                                         static_cast<unsigned char>((count >> 8) & 0xFF),
                                         static_cast<unsigned char>((count >> 16) & 0xFF),
                                         static_cast<unsigned char>((count >> 24) & 0xFF)};
        out.write(reinterpret_cast<const char*>(header), 4);
        out.write(reinterpret_cast<const char*>(sheet->Image.data()), static_cast<std::streamsize>(sheet->Image.size()));
        // Flushing first brings out errors of buffered writes, which the test below would
        // otherwise miss.
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, error);
            shared->Log.Warning("The preview pictures of job {JobId} could not be written", job.Id);
            co_return;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
}

// Moves the bytes of one job into its ".part" file and renames it when complete. `current` is
// the worker's copy of the job; its byte counts follow the transfer.
Task<> TransferAsync(SharedPtr shared, std::shared_ptr<BackgroundJob> current, std::shared_ptr<IStreamSource> source,
                     std::shared_ptr<const IStreamItem> item, std::optional<std::string> password,
                     CancellationToken token) {
    // The link is requested on each run and not kept in the job, so a resumed transfer does not
    // depend on an earlier link.
    const ResolvedLink link = co_await source->ResolveProtectedLinkAsync(item, password, token);
    if (!IsHttpAddress(link.Address)) throw InvalidOperationException("The file's link is not an http(s) address.");
    if (!current->FilePath) throw IOException("The job has no file path.");
    const std::filesystem::path target = *current->FilePath;
    const std::filesystem::path part = JobFileNames::PartPathOf(target);
    // The path comes from the job record, so both names are checked before anything is created or
    // opened.
    if (!JobFileNames::IsSafeJobPath(shared->Folder, target) || !JobFileNames::IsSafeJobPath(shared->Folder, part)) {
        throw IOException("The job's file would lie outside the data folder.");
    }
    std::error_code error;
    // An error is not handled here; if the folder is unusable, opening the partial file below
    // fails and ends the transfer.
    std::filesystem::create_directories(shared->Folder, error);

    // The partial file's real size decides where to continue, not the stored DoneBytes, which is
    // saved only once per progress interval and may lag behind. A link or a folder under that name
    // is not a regular file and counts as 0 bytes.
    std::int64_t done = 0;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(part, error))) {
        const auto size = std::filesystem::file_size(part, error);
        if (!error) done = static_cast<std::int64_t>(size);
    }

    HttpRequest request = HttpRequest::Get(link.Address);
    // Offsets start at 0, so with 500 bytes on disk "bytes=500-" asks for the first missing byte
    // and all after it.
    if (done > 0) request.Headers.Set("Range", "bytes=" + std::to_string(done) + "-");
    HttpStreamingResponse response = co_await shared->Http->SendStreamingAsync(request, token);

    bool append = false;
    if (response.StatusCode == 206 && done > 0) {
        const auto range = ParseContentRange(response.Headers.Get("Content-Range").value_or(""));
        // The answer must begin exactly at the end of the partial file; appending any other range
        // would leave a gap or repeat bytes.
        if (!range || range->first != done) throw IOException("The server answered with another part of the file.");
        // The whole size is taken from Content-Range, because the Content-Length of a 206 answer
        // covers only the part being sent.
        if (range->second && *range->second > 0) current->TotalBytes = *range->second;
        // With all 1000 of 1000 bytes on disk, the request starts at offset 1000, past the last
        // byte 999, and a server may answer 416. This counts as complete only when the known size
        // confirms it; otherwise the branch below treats it as an ordinary status.
        append = true;
    } else if (response.StatusCode == 416 && done > 0 && current->TotalBytes > 0 && done >= current->TotalBytes) {
        // Everything had arrived before the stop.
        if (response.Body) response.Body->Abort();
    } else {
        response.EnsureSuccessStatusCode();
        // The server ignored the range (or none was asked): the file starts again.
        done = 0;
        // Here the body is the whole file, so its length is the file's size. A missing or zero
        // length leaves the size the job already had.
        if (const auto length = ParseInt64(response.Headers.Get("Content-Length").value_or("")); length && *length > 0) {
            current->TotalBytes = *length;
        }
    }

    // Skipped when the partial file is already complete, since opening it with trunc would empty
    // it.
    if (response.StatusCode != 416) {
        std::ofstream out(part, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
        if (!out) throw IOException("The job's file cannot be written.");
        current->DoneBytes = done;
        // The steady clock keeps the interval right when the system time is changed. Starting from
        // now means that the first report comes one interval into the transfer.
        auto lastReport = shared->Clock->SteadyNow();
        while (true) {
            // None marks the end of the body. The token is passed to each read, which is how a
            // stop reaches a running transfer.
            auto piece = co_await response.Body->ReadAsync(token);
            if (!piece) break;
            out.write(piece->data(), static_cast<std::streamsize>(piece->size()));
            if (!out) throw IOException("The job's file cannot be written.");
            done += static_cast<std::int64_t>(piece->size());
            current->DoneBytes = done;
            const auto now = shared->Clock->SteadyNow();
            // An interval of 0 reports after each piece.
            if (now - lastReport >= shared->Options.ProgressInterval) {
                lastReport = now;
                // Flushed before the count is stored, so that the record does not run ahead of the
                // file.
                out.flush();
                co_await SaveAndRaiseAsync(shared, *current);
            }
        }
        out.flush();
        if (!out) throw IOException("The job's file cannot be written.");
    }
    // A connection can close early without an error. With 700 of 1000 bytes the job ends as
    // Stopped, keeps its partial file, and the next run continues at 700.
    if (current->TotalBytes > 0 && done < current->TotalBytes) {
        throw IOException("The transfer ended before the whole file arrived.");
    }
    // If the server never gave a size, the number of bytes received becomes the size.
    if (current->TotalBytes <= 0) current->TotalBytes = done;
    // Also brings the count up to date after a 416, where the loop that maintains it was skipped.
    current->DoneBytes = current->TotalBytes;
    // Comes last, with the stream closed and the length checked, so a file under the final name is
    // a complete one.
    std::filesystem::rename(part, target, error);
    if (error) throw IOException("The finished file cannot be put in place.");
}

// The whole life of one worker: wait for a slot, transfer, store the outcome, leave the Active
// map. Errors from the transfer and from storing the outcome are caught and logged or turned into
// a state, so they do not escape to whoever waits on Worker.
Task<> RunJobAsync(SharedPtr shared, std::shared_ptr<ActiveJob> active, BackgroundJob job,
                   std::shared_ptr<IStreamSource> source, std::shared_ptr<const IStreamItem> item,
                   std::optional<std::string> password) {
    co_await ResumeBackground();
    const CancellationToken token = active->Cancel.Token();
    auto current = std::make_shared<BackgroundJob>(std::move(job));
    // A cancel during the wait for a slot throws before one is taken; releasing anyway would add a
    // slot and exceed MaxParallelJobs.
    bool holdsSlot = false;
    std::exception_ptr failure;
    try {
        co_await shared->Slots.WaitAsync(token);
        holdsSlot = true;
        // Catches a cancel that arrived together with the slot, before the job is announced as
        // Running.
        token.ThrowIfCancellationRequested();
        current->State = BackgroundJobState::Running;
        co_await SaveAndRaiseAsync(shared, *current);
        co_await TransferAsync(shared, current, source, item, password, token);
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is carried out and
        // dealt with below, where the state can be saved.
        failure = std::current_exception();
    }
    // Given back before the outcome is stored and the pictures are fetched, so the next queued job
    // can start meanwhile.
    if (holdsSlot) shared->Slots.Release();

    StopReason reason = StopReason::None;
    {
        std::lock_guard lock(shared->Mutex);
        reason = active->Reason;
    }
    std::exception_ptr endFailure;
    try {
        // The failure decides, not the reason: if a pause arrives after the last byte is in place,
        // the job still ends as Finished.
        if (!failure) {
            current->State = BackgroundJobState::Finished;
            co_await SaveAndRaiseAsync(shared, *current);
            shared->Log.Information("Job {JobId} finished ({Bytes} bytes)", current->Id, current->TotalBytes);
            // Runs after Finished has been stored, so slow or failing previews cannot hold back
            // the result.
            co_await WriteSheetAsync(shared, *current, source, item, token);
        } else if (reason == StopReason::Remove) {
            // The remover deletes the files and the record.
        } else {
            // Pause and Dispose are requested stops and need no warning; they too end as Stopped
            // and can be resumed later.
            if (reason == StopReason::None) {
                shared->Log.Warning("Job {JobId} stopped: {Reason}", current->Id, DescribeFailure(failure));
            }
            current->State = BackgroundJobState::Stopped;
            co_await SaveAndRaiseAsync(shared, *current);
        }
    } catch (...) {
        endFailure = std::current_exception();
    }
    if (endFailure) shared->Log.Warning("Job {JobId} could not store its state: {Reason}", current->Id,
                                        DescribeFailure(endFailure));
    std::lock_guard lock(shared->Mutex);
    // Once Stopped is stored, a resume may already have registered a new worker under the same id.
    // Comparing the pointers keeps this worker from erasing its successor's entry.
    const auto found = shared->Active.find(current->Id);
    if (found != shared->Active.end() && found->second == active) shared->Active.erase(found);
}

// Registers the worker before starting it. In the other order, a worker that ended quickly could
// look for its entry before it was there, and the entry would then stay for good.
void Launch(const SharedPtr& shared, const BackgroundJob& job, std::shared_ptr<IStreamSource> source,
            std::shared_ptr<const IStreamItem> item, std::optional<std::string> password) {
    auto active = std::make_shared<ActiveJob>();
    {
        std::lock_guard lock(shared->Mutex);
        shared->Active[job.Id] = active;
    }
    active->Worker = RunJobAsync(shared, active, job, std::move(source), std::move(item), std::move(password));
}

// Returns a shared copy, or null when no worker is registered for the id. The copy remains valid
// after the lock is released, even if the worker ends at once.
std::shared_ptr<ActiveJob> FindActive(const SharedPtr& shared, const std::string& jobId) {
    std::lock_guard lock(shared->Mutex);
    const auto found = shared->Active.find(jobId);
    return found == shared->Active.end() ? nullptr : found->second;
}

// Stops the job's worker for the reason and waits until it has ended.
Task<> StopWorkerAsync(SharedPtr shared, std::shared_ptr<ActiveJob> active, StopReason reason) {
    {
        // The reason is set before the cancel, so the worker finds it when the cancellation ends
        // its transfer. With the order reversed it could take a pause for a failure, or save a
        // record that is about to be removed.
        std::lock_guard lock(shared->Mutex);
        active->Reason = reason;
    }
    active->Cancel.Cancel();
    // Awaited without Mutex, which the worker itself takes before it can end. Afterwards the
    // worker no longer writes to the job's files or record.
    co_await active->Worker.WhenCompleted();
}

// Brings the stored states in line with a fresh start. No worker exists yet, so a job stored as
// Queued or Running was cut off and becomes Stopped, ready to be resumed; a Finished job whose
// file is gone becomes FileMissing. Operations await this pass before acting, otherwise it could
// mark a job they had just started as Stopped. The corrections are saved without raising events.
Task<> InitializeCoreAsync(SharedPtr shared) {
    co_await ResumeBackground();
    std::exception_ptr failure;
    try {
        std::error_code error;
        std::filesystem::create_directories(shared->Folder, error);
        const auto jobs = co_await shared->Store->GetJobsAsync();
        for (auto job : jobs) {
            if (BackgroundJobStates::IsTransferring(job.State)) {
                job.State = BackgroundJobState::Stopped;
                co_await shared->Store->SaveJobAsync(job);
            } else if (job.State == BackgroundJobState::Finished) {
                const bool present = job.FilePath && JobFileNames::IsSafeJobPath(shared->Folder, *job.FilePath) &&
                                     std::filesystem::is_regular_file(*job.FilePath, error);
                if (!present) {
                    job.State = BackgroundJobState::FileMissing;
                    co_await shared->Store->SaveJobAsync(job);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure is only logged, so an unreadable list does not block later operations; corrections
    // already saved remain.
    if (failure) shared->Log.Warning("The job list could not be checked at start: {Reason}", DescribeFailure(failure));
}

Task<> PauseCoreAsync(SharedPtr shared, std::string jobId, CancellationToken cancellationToken) {
    // The worker stores the Stopped state itself. If it finished before the cancel took effect,
    // the job stays Finished.
    if (auto active = FindActive(shared, jobId)) {
        co_await StopWorkerAsync(shared, active, StopReason::Pause);
        co_return;
    }
    auto job = co_await shared->Store->GetJobAsync(jobId, cancellationToken);
    // Reached without a worker: a record that still says Queued or Running is corrected here, and
    // any other state is left alone.
    if (job && BackgroundJobStates::IsTransferring(job->State)) {
        job->State = BackgroundJobState::Stopped;
        co_await SaveAndRaiseAsync(shared, *job);
    }
}

// Checks the state before the source, so a job already under way is returned even when source is
// null. Only a Stopped job goes on to the source and path checks.
Task<std::optional<BackgroundJob>> ResumeCoreAsync(SharedPtr shared, std::shared_ptr<IStreamSource> source,
                                                   std::string jobId, CancellationToken cancellationToken) {
    auto job = co_await shared->Store->GetJobAsync(jobId, cancellationToken);
    if (!job) co_return std::nullopt;
    if (BackgroundJobStates::IsTransferring(job->State)) co_return job;
    if (job->State != BackgroundJobState::Stopped) co_return std::nullopt;
    if (!source) throw ArgumentNullException("source");
    // An item key means something only to the source that issued it, and the new worker resolves
    // the item by that key alone.
    if (source->Id() != job->SourceId) throw InvalidOperationException("The job belongs to another stream source.");
    // A missing or unacceptable path is replaced by one built from the job's id. FileNameFor
    // throws on a malformed id, so in that case a new id names the file while the job keeps its
    // own.
    if (!job->FilePath || !JobFileNames::IsSafeJobPath(shared->Folder, *job->FilePath)) {
        const std::string id = JobFileNames::IsJobId(job->Id) ? job->Id : JobFileNames::NewJobId();
        job->FilePath = (shared->Folder / JobFileNames::FileNameFor(id, job->Name)).string();
    }
    std::optional<std::string> password;
    {
        std::lock_guard lock(shared->Mutex);
        if (const auto found = shared->Passwords.find(job->Id); found != shared->Passwords.end()) password = found->second;
    }
    // Queued is stored before the worker starts; saved afterwards, it could overwrite the worker's
    // Running.
    job->State = BackgroundJobState::Queued;
    co_await SaveAndRaiseAsync(shared, *job);
    Launch(shared, *job, std::move(source), std::make_shared<StoredJobItem>(*job), std::move(password));
    co_return job;
}

// Checks each path separately, because the partial file and the sheet may be links even if the
// main file is not. A file that does not exist is no error.
void DeleteIfSafe(const SharedPtr& shared, const std::filesystem::path& path) {
    if (!JobFileNames::IsSafeJobPath(shared->Folder, path)) return;
    std::error_code error;
    std::filesystem::remove(path, error);
}

Task<> RemoveCoreAsync(SharedPtr shared, std::string jobId, CancellationToken cancellationToken) {
    // The worker has to end first, or it could write the file or save the record again after both
    // were deleted.
    if (auto active = FindActive(shared, jobId)) co_await StopWorkerAsync(shared, active, StopReason::Remove);
    const auto job = co_await shared->Store->GetJobAsync(jobId, cancellationToken);
    if (!job) co_return;
    if (job->FilePath) {
        const std::filesystem::path file = *job->FilePath;
        if (JobFileNames::IsSafeJobPath(shared->Folder, file)) {
            DeleteIfSafe(shared, file);
            DeleteIfSafe(shared, JobFileNames::PartPathOf(file));
            DeleteIfSafe(shared, JobFileNames::SheetPathOf(file));
        } else {
            shared->Log.Warning("Job {JobId} names a file outside the data folder; the file is left alone", jobId);
        }
    }
    // The record goes last, so a removal interrupted earlier can be repeated with its paths still
    // known. No token is passed: once the files are deleted, the record should not survive a
    // cancel.
    co_await shared->Store->RemoveJobAsync(jobId);
    std::lock_guard lock(shared->Mutex);
    shared->Passwords.erase(jobId);
}

}  // namespace

// Fills in the defaults when there are no overrides. An interval of 0 is allowed; a parallel count
// below 1 is refused because no job could ever get a slot.
JobServiceOptions JobService::CreateOptions(std::optional<JobServiceOptions> overrides) {
    JobServiceOptions options = overrides.value_or(JobServiceOptions{});
    if (options.MaxParallelJobs < 1) {
        throw ArgumentOutOfRangeException("overrides", "At least one transfer must be allowed at a time.");
    }
    if (options.ProgressInterval.count() < 0) {
        throw ArgumentOutOfRangeException("overrides", "The progress interval must not be negative.");
    }
    return options;
}

JobService::JobService(std::shared_ptr<IJobStore> store, JobServiceOptions options, std::string dataFolder,
                       std::shared_ptr<IHttpClient> httpClient, std::shared_ptr<LoggerFactory> loggerFactory,
                       std::shared_ptr<IClock> clock) {
    if (!store) throw ArgumentNullException("store");
    if (dataFolder.empty()) throw ArgumentNullException("dataFolder");
    if (!httpClient) throw ArgumentNullException("httpClient");
    if (options.MaxParallelJobs < 1) throw ArgumentOutOfRangeException("options", "At least one transfer at a time.");
    if (options.ProgressInterval.count() < 0) throw ArgumentOutOfRangeException("options", "Negative interval.");
    auto logger = (loggerFactory ? loggerFactory : LoggerFactory::Default())->CreateLogger("JobService");
    // The folder is made absolute because job paths are built from it and IsSafeJobPath rejects
    // relative ones.
    m_shared = std::make_shared<Shared>(std::move(store), options, std::filesystem::absolute(dataFolder),
                                        std::move(httpClient), std::move(logger),
                                        clock ? std::move(clock) : Clock::Current());
    // Set before the start-up check begins. The constructor does not wait for that check;
    // InitializeAsync hands out its task.
    m_shared->Owner = this;
    m_shared->Init = InitializeCoreAsync(m_shared);
}

// Stops all workers and waits for them, so their jobs are stored as Stopped with partial files
// kept. The handles are copied first and the waiting is done outside Mutex, because each worker
// takes Mutex to erase its own entry and would otherwise block forever.
JobService::~JobService() {
    std::vector<std::shared_ptr<ActiveJob>> actives;
    Task<> init;
    {
        std::lock_guard lock(m_shared->Mutex);
        m_shared->Disposing = true;
        m_shared->Owner = nullptr;
        for (auto& [id, active] : m_shared->Active) {
            active->Reason = StopReason::Dispose;
            actives.push_back(active);
        }
        init = m_shared->Init;
    }
    // All are cancelled before the first wait, so they wind down side by side and not one after
    // another.
    for (auto& active : actives) active->Cancel.Cancel();
    for (auto& active : actives) {
        if (!active->Worker.IsValid()) continue;
        try {
            active->Worker.Wait();
        } catch (...) {
        }
    }
    if (init.IsValid()) {
        try {
            init.Wait();
        } catch (...) {
        }
    }
    m_shared->Progress.Clear();
}

// Returns the one task started by the constructor, so repeated calls do not repeat the check.
Task<> JobService::InitializeAsync() {
    std::lock_guard lock(m_shared->Mutex);
    return m_shared->Init;
}

JobProgressChangedEvent& JobService::ProgressChanged() { return m_shared->Progress; }

Task<BackgroundJob> JobService::StartJobAsync(std::shared_ptr<IStreamSource> source,
                                              std::shared_ptr<const IStreamItem> item,
                                              std::optional<std::string> password,
                                              CancellationToken cancellationToken) {
    if (!source) throw ArgumentNullException("source");
    if (!item) throw ArgumentNullException("item");
    if (item->Key().empty()) throw ArgumentException("The item has no key.", "item");
    // The coroutine's own reference to the shared state, used from here on.
    auto shared = m_shared;
    co_await ResumeBackground();
    co_await InitializeAsync();
    // Held until the job is launched, so two starts for the same file cannot both find no existing
    // job. The lease gives the permit back on every way out, exceptions included.
    co_await shared->Control.WaitAsync(cancellationToken);
    AsyncSemaphoreLease hold(shared->Control);

    const auto existing = co_await shared->Store->FindJobAsync(source->Id(), item->Key(), cancellationToken);
    if (existing) {
        // Stopped does not count as active, so starting again discards a stopped job with its
        // partial file, and the new job begins at byte 0 under a new id. Continuing it instead is
        // the task of ResumeJobAsync.
        if (BackgroundJobStates::IsActive(existing->State)) {
            throw InvalidOperationException("A job for this file exists already.");
        }
        co_await RemoveCoreAsync(shared, existing->Id, cancellationToken);
    }
    BackgroundJob job;
    job.Id = JobFileNames::NewJobId();
    job.SourceId = source->Id();
    job.ItemKey = item->Key();
    job.Name = item->Name();
    // A negative size becomes 0, which stands for unknown; the transfer fills in the size later.
    job.TotalBytes = std::max<std::int64_t>(item->SizeBytes(), 0);
    job.State = BackgroundJobState::Queued;
    job.FilePath = (shared->Folder / JobFileNames::FileNameFor(job.Id, job.Name)).string();
    // Saved before the password is kept, the event raised or the worker launched, so a failed save
    // leaves nothing behind.
    co_await shared->Store->SaveJobAsync(job, cancellationToken);
    if (password) {
        std::lock_guard lock(shared->Mutex);
        shared->Passwords[job.Id] = *password;
    }
    shared->Raise(job);
    shared->Log.Information("Job {JobId} started for an item of {SourceId}", job.Id, job.SourceId);
    Launch(shared, job, std::move(source), std::move(item), std::move(password));
    // The returned copy still says Queued, although the worker may already have moved on.
    co_return job;
}

Task<> JobService::PauseJobAsync(std::string jobId, CancellationToken cancellationToken) {
    auto shared = m_shared;
    co_await ResumeBackground();
    co_await InitializeAsync();
    co_await shared->Control.WaitAsync(cancellationToken);
    AsyncSemaphoreLease hold(shared->Control);
    co_await PauseCoreAsync(shared, jobId, cancellationToken);
}

Task<std::optional<BackgroundJob>> JobService::ResumeJobAsync(std::shared_ptr<IStreamSource> source, std::string jobId,
                                                              CancellationToken cancellationToken) {
    auto shared = m_shared;
    co_await ResumeBackground();
    co_await InitializeAsync();
    co_await shared->Control.WaitAsync(cancellationToken);
    AsyncSemaphoreLease hold(shared->Control);
    co_return co_await ResumeCoreAsync(shared, std::move(source), jobId, cancellationToken);
}

Task<std::int32_t> JobService::PauseAllJobsAsync(CancellationToken cancellationToken) {
    auto shared = m_shared;
    co_await ResumeBackground();
    co_await InitializeAsync();
    co_await shared->Control.WaitAsync(cancellationToken);
    AsyncSemaphoreLease hold(shared->Control);
    const auto jobs = co_await shared->Store->GetJobsAsync(cancellationToken);
    std::int32_t count = 0;
    // The caller's token applies until the list has been read. The stops use an empty token, so a
    // cancel does not leave the batch half done.
    const CancellationToken none;
    for (const auto& job : jobs) {
        if (!BackgroundJobStates::IsTransferring(job.State)) continue;
        co_await PauseCoreAsync(shared, job.Id, none);
        ++count;
    }
    co_return count;
}

Task<std::vector<BackgroundJob>> JobService::ResumeAllJobsAsync(std::shared_ptr<IStreamSource> source,
                                                                CancellationToken cancellationToken) {
    if (!source) throw ArgumentNullException("source");
    auto shared = m_shared;
    co_await ResumeBackground();
    co_await InitializeAsync();
    co_await shared->Control.WaitAsync(cancellationToken);
    AsyncSemaphoreLease hold(shared->Control);
    const auto jobs = co_await shared->Store->GetJobsAsync(cancellationToken);
    std::vector<BackgroundJob> resumed;
    const std::string sourceId = source->Id();
    const CancellationToken none;
    for (const auto& job : jobs) {
        // Jobs of other sources are skipped because ResumeCoreAsync would throw for them and end
        // the batch early.
        if (job.State != BackgroundJobState::Stopped || job.SourceId != sourceId) continue;
        // Looks the job up again by id, so the decision rests on the current record and not on the
        // list read above.
        auto continued = co_await ResumeCoreAsync(shared, source, job.Id, none);
        if (continued) resumed.push_back(std::move(*continued));
    }
    co_return resumed;
}

Task<> JobService::RemoveJobAsync(std::string jobId, CancellationToken cancellationToken) {
    auto shared = m_shared;
    co_await ResumeBackground();
    co_await InitializeAsync();
    co_await shared->Control.WaitAsync(cancellationToken);
    AsyncSemaphoreLease hold(shared->Control);
    co_await RemoveCoreAsync(shared, jobId, cancellationToken);
    shared->Log.Information("Job {JobId} removed", jobId);
}

}  // namespace Tavro::Core
