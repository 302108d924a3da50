#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/progress/InProgressItems.h"

namespace Tavro::Core {
class ServiceProvider;
}

namespace Tavro::App {

// The titles the viewer started and did not leave for too long (the continue-watching row and
// the home screen's watch-next list), and a prefetch of stream checks for a few of them. Neither
// touches the screen: both move to the pool first, so no await returns to the caller's thread.
// Services are resolved at each call; a missing one gives an empty list or does nothing.
class WatchProgressQueries {
public:
    // Progress older than this does not count as in progress.
    static constexpr std::chrono::hours InProgressAge{24 * 120};
    static constexpr std::int32_t ProgressEntriesRead = 200;
    static constexpr std::size_t MostTitles = 12;
    static constexpr std::int32_t MostSearches = 4;

    // Over MainApplication::Services().
    static Core::Task<std::vector<Core::InProgressItem>> GetInProgressItemsAsync(Core::CancellationToken cancellationToken = {});
    // The newest in-progress entries (at most 12, cut at 120 days) with their titles; an entry
    // whose title is not found is dropped. Any failure of the store or a look-up fails the task.
    static Core::Task<std::vector<Core::InProgressItem>> GetInProgressItemsAsync(std::shared_ptr<Core::ServiceProvider> services,
                                                                                 Core::CancellationToken cancellationToken = {});

    static Core::Task<> PrefetchStreamChecksAsync(std::vector<Core::InProgressItem> items,
                                                  Core::CancellationToken cancellationToken = {});
    // Searches the stream source once for each of the first four titles that have no check yet
    // and records the result count per title. A failure ends the run with a warning line; a
    // cancellation ends the task as cancelled.
    static Core::Task<> PrefetchStreamChecksAsync(std::shared_ptr<Core::ServiceProvider> services,
                                                  std::vector<Core::InProgressItem> items,
                                                  Core::CancellationToken cancellationToken = {});
};

}  // namespace Tavro::App
