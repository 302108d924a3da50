#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/catalogue/IStreamSource.h"
#include "core/search/StreamSearchRequest.h"

namespace Tavro::App {

// The stream search with the viewer's settings, for the screens that search without showing the
// stream search screen (play launcher, details, the player's next item).
class SettingsSnapshot {
public:
    // The first-page request of a search (Offset, KnownTotal and KnownCount 0). The stream search
    // screen builds its first page with it too, so both ask the same.
    static Core::StreamSearchRequest FirstPageRequest(std::optional<std::string> text, std::int32_t pageSize,
                                                      std::int32_t pageLimit, std::optional<std::string> language,
                                                      bool searchSwitch, std::int32_t kind);

    // Reads the remembered audio language of the source, the search switch and the search kind
    // one after the other, then runs the core stream search. Nothing is caught; a missing source
    // is an ArgumentNullException.
    static Core::Task<Core::SearchPage> LoadAsync(std::shared_ptr<Core::IStreamSource> source,
                                                  std::optional<std::string> text, std::int32_t pageSize,
                                                  std::int32_t pageLimit, Core::CancellationToken cancellationToken = {});
};

}  // namespace Tavro::App
