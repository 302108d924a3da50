#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The application's language as a culture name ("cs", "en-US"); none means the device language.
// Read at start-up by blocking the main thread, so the read never needs the caller's thread.
class UiLanguageSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::UiLanguageKey;

    explicit UiLanguageSetting(std::shared_ptr<IAppSettings> settings);

    // The stored culture name, or none (nothing stored, empty or not a culture name).
    Task<std::optional<std::string>> GetAsync(CancellationToken cancellationToken = {}) const;
    // Stores the culture name; none or "" goes back to the device language. A text that is not a
    // culture name is an argument error.
    Task<> SetAsync(std::optional<std::string> value, CancellationToken cancellationToken = {}) const;

    // A culture name: a 2-3 letter language, then optional '-' or '_' parts of 1-8 letters or digits.
    static bool IsCultureName(std::string_view text);

private:
    std::shared_ptr<IAppSettings> m_settings;
};

// The language text passed to every metadata request: the application's language (no key of its
// own), or none for the provider's default.
class MetadataLanguage {
public:
    static Task<std::optional<std::string>> GetAsync(std::shared_ptr<IAppSettings> settings,
                                                     CancellationToken cancellationToken = {});
};

}  // namespace Tavro::Core
