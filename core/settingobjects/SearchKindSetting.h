#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The kind of file that the stream search moves behind the others (and cards mark): 0 none, or
// one of the kinds of FileNameFacts::MatchesKind (1 camera recordings, 2 3-D releases, 3 samples
// and extras).
class SearchKindSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::SearchKindKey;
    static constexpr std::int32_t Default = 0;
    static constexpr std::int32_t MaxKind = 3;

    explicit SearchKindSetting(std::shared_ptr<IAppSettings> settings);

    // The stored kind; a value outside 0-3 reads as 0.
    Task<std::int32_t> GetAsync(CancellationToken cancellationToken = {}) const;
    // A kind outside 0-3 is an argument error.
    Task<> SetAsync(std::int32_t value, CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core
