#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/async/Task.h"

namespace Tavro::Core {

// What the title filter of catalogue-only profiles has learnt per title key, as one text per
// title (its meaning belongs to the filter), kept per device. An empty title key is an argument
// error.
class IStreamResolverStore {
public:
    virtual ~IStreamResolverStore() = default;

    // A map holding exactly those of the keys that have a learnt value.
    virtual Task<std::map<std::string, std::string>> GetTitleValuesAsync(std::vector<std::string> titleKeys,
                                                                         CancellationToken cancellationToken = {}) = 0;
    // Stores or replaces the title's value.
    virtual Task<> SaveTitleValueAsync(std::string titleKey, std::string value,
                                       CancellationToken cancellationToken = {}) = 0;
    // Forgets everything learnt.
    virtual Task<> ResetAsync(CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core
