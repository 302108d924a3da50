#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The viewer's preferred language for stream searches (a language code or name, e.g. "cs"); ""
// when none is chosen. Callers turn it into a filter code with FileNameFacts::NormalizeLanguage.
class PreferredLanguageSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::PreferredLanguageKey;

    explicit PreferredLanguageSetting(std::shared_ptr<IAppSettings> settings);

    // The stored language, or "" (nothing stored, or a text that is not a language).
    Task<std::string> GetAsync(CancellationToken cancellationToken = {}) const;
    // "" clears the choice; a text that is not a language (letters, digits, '-' and '_', at most 35
    // characters, starting with a letter) is an argument error.
    Task<> SetAsync(std::string value, CancellationToken cancellationToken = {}) const;

    static bool IsLanguageText(std::string_view text);

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core
