#pragma once

#include <optional>
#include <string>

#include "core/async/Task.h"

namespace Tavro::Core {

// The store of secrets (session token, metadata access key, subtitle account, pairing values), as
// texts by key. A write completes once the value is stored; failures raise StorageError. Values are
// never logged. An empty key is an argument error.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;

    // The stored text, or none when nothing is stored under the key.
    virtual Task<std::optional<std::string>> GetValueAsync(std::string key, CancellationToken cancellationToken = {}) = 0;
    // Stores the text, replacing an earlier one.
    virtual Task<> SetValueAsync(std::string key, std::string value, CancellationToken cancellationToken = {}) = 0;
    // Deletes the key; deleting an absent key is no error.
    virtual Task<> RemoveValueAsync(std::string key, CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core
