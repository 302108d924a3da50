#pragma once

#include <optional>
#include <string>

#include "core/async/Task.h"

namespace Tavro::Core {

// Every ordinary setting, read and written as text by key; the setting objects work through it.
// Failures raise StorageError; an empty key is an argument error.
class IAppSettings {
public:
    virtual ~IAppSettings() = default;

    // The stored text, or none when the key holds nothing.
    virtual Task<std::optional<std::string>> GetAsync(std::string key, CancellationToken cancellationToken = {}) = 0;
    // Stores the text under the key; none removes the key.
    virtual Task<> SetAsync(std::string key, std::optional<std::string> value, CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core
