#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/catalogue/WatchHistoryEntry.h"

namespace Tavro::Core {

class ProgressLabels {
public:
    // The label of a continue-watching card: with a known duration (above zero) the whole
    // percentage watched ("42 %", rounded down, at most 100); otherwise the position as
    // PlaybackTime::Format writes it.
    static std::string Format(std::chrono::milliseconds position, std::chrono::milliseconds duration);
};

// A title to base a related-titles row on.
struct RelatedSeed {
    std::string TitleId;
    std::string Name;

    bool operator==(const RelatedSeed&) const = default;
};

class RelatedSeeds {
public:
    // At most `count` seeds: the distinct non-empty title ids of the entries, in entry order, each
    // named by the title parsed from its entry's file name (the file name when none parses).
    static std::vector<RelatedSeed> Pick(const std::vector<WatchHistoryEntry>& entries, std::int32_t count);
};

}  // namespace Tavro::Core
