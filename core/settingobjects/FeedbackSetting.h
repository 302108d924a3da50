#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/PreferenceKeys.h"

namespace Tavro::Core {

// The contact address the viewer gave with the last successful problem report, or none.
class FeedbackSetting {
public:
    static constexpr std::string_view Key = PreferenceKeys::FeedbackKey;

    explicit FeedbackSetting(std::shared_ptr<IAppSettings> settings);

    Task<std::optional<std::string>> GetAsync(CancellationToken cancellationToken = {}) const;
    // none or a blank text forgets the address; the text is stored trimmed.
    Task<> SetAsync(std::optional<std::string> value, CancellationToken cancellationToken = {}) const;

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core
