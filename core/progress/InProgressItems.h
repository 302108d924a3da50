#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/WatchHistoryEntry.h"

namespace Tavro::Core {

// A progress entry paired with the catalogue title it belongs to.
struct InProgressCandidate {
    WatchHistoryEntry Entry;
    CatalogTitle Title;

    static InProgressCandidate Create(WatchHistoryEntry entry, CatalogTitle title);

    bool operator==(const InProgressCandidate&) const = default;
};

// One card of the continue-watching lists.
struct InProgressItem {
    CatalogTitle Title;
    WatchHistoryEntry Entry;

    // When the title was last watched: the entry's time.
    std::chrono::system_clock::time_point LastActivity() const { return Entry.Time; }
    // The title's backdrop, else its poster, else the entry's artwork.
    std::optional<std::string> ArtworkUri() const;

    bool operator==(const InProgressItem&) const = default;
};

class InProgressItems {
public:
    // The items in display order: newest entry time first, equal times in input order. `now` is
    // not used by this order.
    static std::vector<InProgressItem> Build(const std::vector<InProgressCandidate>& candidates,
                                             std::chrono::system_clock::time_point now);
    static CatalogTitle GetTitle(const InProgressItem& item);
};

}  // namespace Tavro::Core
