#pragma once

#include <vector>

#include "core/catalogue/WatchHistoryEntry.h"

namespace Tavro::Core {

class HistoryFilter {
public:
    // The entries of the first list that are not in the second, in their order; entries are the
    // same when their (SourceId, FileKey) are equal (ordinal).
    static std::vector<WatchHistoryEntry> Except(const std::vector<WatchHistoryEntry>& entries,
                                                 const std::vector<WatchHistoryEntry>& leaveOut);
};

// The entries that count as in progress for the continue-watching rows.
class ProgressEntries {
public:
    // Entries with a title, saved at or after the cut-off, with a position above zero and not
    // finished; only the first (newest) entry of each title, in input order. Never none.
    static std::vector<WatchHistoryEntry> SelectRecent(const std::vector<WatchHistoryEntry>& entries,
                                                       std::chrono::system_clock::time_point cutOff);
};

}  // namespace Tavro::Core
