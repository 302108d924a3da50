#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/WatchHistoryEntry.h"
#include "core/search/TitleReference.h"

namespace Tavro::Core {

class ResumeSelection {
public:
    // The entry to offer for resuming the stream. A candidate is not finished and has a position of
    // at least `minimum`. The stream's own saved entry is preferred; otherwise the newest of the
    // title's entries of other streams (other keys), limited to those of the reference's season and
    // episode when the reference has both. None when there is no candidate.
    static std::optional<WatchHistoryEntry> Select(const std::vector<WatchHistoryEntry>& titleEntries,
                                                   const TitleReference& reference, const std::string& streamKey,
                                                   const std::optional<WatchHistoryEntry>& savedEntry,
                                                   std::chrono::milliseconds minimum);
};

}  // namespace Tavro::Core
