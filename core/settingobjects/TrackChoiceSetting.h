#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/async/Task.h"
#include "core/playback/TrackChoice.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The language the player prefers when a stream has no remembered track choice (a language code
// or name, "" for none).
class TrackChoiceSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::TrackChoiceKey;

    explicit TrackChoiceSetting(std::shared_ptr<IAppSettings> settings);

    // The stored language, or "" (nothing stored, or a text that is not a language).
    Task<std::string> GetAsync(CancellationToken cancellationToken = {}) const;
    // "" clears it; a text that is not a language is an argument error.
    Task<> SetAsync(std::string value, CancellationToken cancellationToken = {}) const;
    // The default track choice: the normalised language as key (none when no language is set, so
    // the choice is not usable) and the stored text as label.
    Task<TrackChoice> LoadDefaultChoiceAsync(CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core
