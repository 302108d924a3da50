#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/catalogue/IStreamItem.h"
#include "core/playback/TrackChoice.h"

namespace Tavro::Core {

// One file the player may go on with, with the name it shows.
struct NextItemCandidate {
    std::shared_ptr<const IStreamItem> Item;
    std::string Name;

    bool operator==(const NextItemCandidate&) const = default;
};

// What the current stream says about the next one to prefer. Sets compare ordinally.
struct NextItemCriteria {
    std::optional<TrackChoice> AudioChoice;           // the source's remembered audio choice
    std::optional<std::set<std::string>> Tags;        // release tags to prefer (StreamNames::Tag)
    std::string BaseName;                             // StreamNames::BaseName of the current stream
    std::optional<std::set<std::string>> RecentKeys;  // recently played streams (keys or recent-stream keys)

    bool operator==(const NextItemCriteria&) const = default;
};

class NextItemSelector {
public:
    // All candidates in order of preference (stable): recently played ones after all others; before
    // that, first those of the same base name, then those whose tag is in Tags, then those whose
    // language (FileNameFacts::LanguageOf) is the audio choice's.
    static std::vector<NextItemCandidate> Rank(const std::vector<NextItemCandidate>& candidates,
                                               const NextItemCriteria& criteria);
};

}  // namespace Tavro::Core
