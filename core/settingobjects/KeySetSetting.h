#pragma once

#include <memory>
#include <set>
#include <string>

#include "core/async/Task.h"
#include "core/settings/IAppSettings.h"

namespace Tavro::Core::SettingText {

// A set of key texts stored as a JSON array; unset or unreadable text reads as the empty set.
Task<std::set<std::string>> ReadKeySetAsync(std::shared_ptr<IAppSettings> settings, std::string key,
                                            CancellationToken cancellationToken);
// Stores the set (empty keys are dropped); an empty set removes the stored text.
Task<> WriteKeySetAsync(std::shared_ptr<IAppSettings> settings, std::string key, std::set<std::string> values,
                        CancellationToken cancellationToken);
// Adds (include) or removes one key atomically; an empty key is an argument error.
Task<> ChangeKeySetAsync(std::shared_ptr<IAppSettings> settings, std::string key, std::string member, bool include,
                         CancellationToken cancellationToken);

}  // namespace Tavro::Core::SettingText
