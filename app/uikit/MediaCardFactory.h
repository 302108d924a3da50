#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/search/CardMarks.h"

namespace Tavro::App {

// The card marks of one row, fetched in one batch: the title search log (Core::ITitleSearchLog of
// MainApplication::Services(), optional) is asked once for all keys of the row, "now" is read once
// from the process clock, and the lookup then computes each card's mark with Core::CardMarks::Evaluate
// (a key without an entry is evaluated as none) without waiting. A lookup reads only what it holds
// and may be called from any thread. Without a search log, or without keys, every mark is 0 and the
// log is not asked. Failures of the log end the task.
class MediaCardFactory {
public:
    using TitleBadgeLookup = std::function<Core::CardMark(const Core::CatalogTitle&)>;
    using KeyBadgeLookup = std::function<Core::CardMark(const std::string&)>;

    // Marks by catalogue title (its id is the key); the keys go to the log in list order,
    // duplicates included. A title without an id has mark 0.
    static Core::Task<TitleBadgeLookup> CreateTitleBadgeLookupAsync(const std::vector<Core::CatalogTitle>& titles,
                                                                     Core::CancellationToken cancellationToken = {});
    // Marks by key; empty keys are skipped and each key is sent once (the first occurrence keeps
    // its place). An empty key has mark 0.
    static Core::Task<KeyBadgeLookup> CreateKeyBadgeLookupAsync(const std::vector<std::string>& keys,
                                                                 Core::CancellationToken cancellationToken = {});
};

}  // namespace Tavro::App
