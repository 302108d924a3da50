#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "platform/app/ActivityLifecycleCallbacks.h"

namespace Tavro::Core {
class IStreamItem;
class IStreamSource;
}  // namespace Tavro::Core
namespace Tavro::Platform {
class Activity;
class Context;
}  // namespace Tavro::Platform

namespace Tavro::App {

// Cancels its source when its activity is destroyed; the other life-cycle steps do nothing. A job
// start registers one on the application for as long as it asks the viewer anything.
class JobStartCancellation : public Platform::IActivityLifecycleCallbacks {
public:
    JobStartCancellation(const Platform::Activity& activity, Core::CancellationTokenSource source)
        : m_activity(&activity), m_source(std::move(source)) {}
    void OnActivityDestroyed(Platform::Activity& activity) override;

private:
    const Platform::Activity* m_activity;
    Core::CancellationTokenSource m_source;
};

// The screens' operations on the background jobs (the registered IJobService and IJobStore): the
// job row's tidy list, the free-space question, the password of a protected file and the start of
// one or several jobs. Main thread; each awaited step continues there. Services come from
// MainApplication::Services() when an operation runs. A missing activity (or item) is an
// ArgumentNullException naming it.
class LibraryTasks {
public:
    struct PasswordAnswer {
        bool GoOn = false;
        // The password that opened the file (kept in memory only), none for a file without one.
        std::optional<std::string> Password;
        bool operator==(const PasswordAnswer&) const = default;
    };

    // Removes the finished jobs the job list no longer keeps and yields the ids of the jobs the job
    // row marks (ordinal). Failures reach the caller.
    static Core::Task<std::set<std::string>> GetJobListAsync(Core::CancellationToken cancellationToken = {});
    // True when the file fits next to the unfinished jobs and the storage reserve, or the viewer
    // chose to go on anyway; false when the viewer declined, closed the dialog or the token fired.
    static Core::Task<bool> ConfirmSpaceAsync(Platform::Activity* activity, std::int64_t sizeBytes,
                                              Core::CancellationToken cancellationToken = {});
    // Free bytes on the storage of the application's data folder.
    static std::int64_t GetFreeBytes(const Platform::Context* context);
    // The system's file-size text (negative counts as 0), else the count as a whole number.
    static std::string FormatBytes(const Platform::Context* context, std::int64_t count);
    // For a protected file: asks for its password until the source accepts one (a refused password
    // asks again in the prompt's repeat form) or the viewer cancels (GoOn false). A failure of the
    // check other than a refused password (the source unreachable) propagates.
    static Core::Task<PasswordAnswer> AskPasswordIfProtectedAsync(Platform::Activity* activity,
                                                                  std::shared_ptr<Core::IStreamSource> source,
                                                                  std::shared_ptr<const Core::IStreamItem> item,
                                                                  Core::CancellationToken cancellationToken = {});
    // The space question, the password, the job itself, its notification and a long toast. False
    // without a message when the viewer stops it or the screen goes away; false with the
    // job-start-failed toast for any failure.
    static Core::Task<bool> StartJobAsync(Platform::Activity* activity, std::shared_ptr<const Core::IStreamItem> item);
    // Starts a job for each item in order (no questions asked); a failing item is logged and
    // skipped; a long toast tells the count, which is returned.
    static Core::Task<std::int32_t> StartJobsAsync(Platform::Activity* activity,
                                                   std::vector<std::shared_ptr<const Core::IStreamItem>> items);
};

}  // namespace Tavro::App
