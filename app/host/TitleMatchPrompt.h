#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/search/ParsedTitle.h"

namespace Tavro::Platform {
class AlertDialog;
class Context;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The viewer's own choice of a file's catalogue title: searches the metadata lookup for titles
// that fit the file name (series for a name with season and episode, films otherwise; the first
// search with the name's year), offers at most MaxCandidates of them below an entry that asks for
// another search text, and stores the chosen title with the metadata provider and in the library.
// The callback gets the stored title record once everything is stored; when nothing is stored
// (the viewer cancels, or storing fails, which is logged and told in a short toast) it is not
// called. Main thread; the services come from MainApplication::Services() when a step runs.
class TitleMatchPrompt {
public:
    using MatchedCallback = std::function<void(std::optional<Core::CatalogTitle> title)>;
    static constexpr std::size_t MaxCandidates = 8;

    // A missing context or callback is an ArgumentNullException, an empty source id or item key an
    // ArgumentException (each naming its parameter). Completes when the list or a message is shown.
    static Core::Task<> RunAsync(Platform::Context* context, std::string sourceId, std::string itemKey,
                                 std::string fileName, MatchedCallback onMatched);
    // One search and its list (or, with no titles, the search-text dialog).
    static Core::Task<> SearchAndChooseAsync(Platform::Context* context, std::string sourceId, std::string itemKey,
                                             Core::ParsedTitle parsed, bool isSeries, std::string searchText,
                                             bool useYear, MatchedCallback onMatched);
    // The dialog for another search text, pre-filled with the current one; its search runs without
    // the year; a blank text searches nothing.
    static std::shared_ptr<Platform::AlertDialog> ShowQueryDialog(Platform::Context* context, std::string sourceId,
                                                                  std::string itemKey, Core::ParsedTitle parsed,
                                                                  bool isSeries, std::string currentText,
                                                                  MatchedCallback onMatched);
    // Stores the choice (a series title becomes the file's episode when the lookup knows it). The
    // previously remembered title is read first and put back when a step after forgetting it fails.
    static Core::Task<> ApplyChoiceAsync(Platform::Context* context, std::string sourceId, std::string itemKey,
                                         Core::ParsedTitle parsed, Core::CatalogTitle chosen, MatchedCallback onMatched);
};

}  // namespace Tavro::App
