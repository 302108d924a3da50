#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/jobs/BackgroundJob.h"

namespace Tavro::Core {
class ServiceProvider;
}

namespace Tavro::App {

// What CatalogueGate::LoadTitlesAsync applies when a metadata provider is registered: by default the
// registered Core::StreamResolver's filter; a registered CatalogueTitleFilter replaces it.
struct CatalogueTitleFilter {
    std::function<Core::Task<std::vector<Core::CatalogTitle>>(std::vector<Core::CatalogTitle>, Core::CancellationToken)> Filter;
};

// The current profile's catalogue-only switch (set when the profile has an age limit) and what it
// lets the screens show. Stateless: each call reads the switch afresh. Services come from the
// provider passed in: Core::IProfileContext and Core::IUserPreferences (required), the
// Core::IMetadataProvider (optional, except for the job filter) and Core::StreamResolver (required
// when a metadata provider is registered). Errors of these services reach the caller.
class CatalogueGate {
public:
    using Services = std::shared_ptr<Core::ServiceProvider>;

    // The switch of the current profile.
    static Core::Task<bool> IsSetAsync(Services services, Core::CancellationToken cancellationToken = {});
    // The same, waited for on the calling thread (the main thread may call it): the read runs on the
    // pool, so nothing it awaits needs the blocked thread.
    static bool IsSet(const Services& services);
    // The titles that may be shown: through the title filter when a metadata provider is registered
    // (whatever the switch says), otherwise empty while the switch is on and unchanged when it is off.
    static Core::Task<std::vector<Core::CatalogTitle>> LoadTitlesAsync(Services services,
                                                                       std::vector<Core::CatalogTitle> titles,
                                                                       Core::CancellationToken cancellationToken = {});
    // The jobs the jobs row may show: all of them while the switch is off (an empty list reads no
    // switch); while it is on, in the given order, those whose remembered catalogue title (looked up
    // one after the other) passes LoadTitlesAsync, the title keys compared exactly.
    static Core::Task<std::vector<Core::BackgroundJob>> LoadFilteredTitlesAsync(
        Services services, std::vector<Core::BackgroundJob> jobs, Core::CancellationToken cancellationToken = {});
};

}  // namespace Tavro::App
