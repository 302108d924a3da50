/*
 * Declares a store of one text value for each title key.
 */
#pragma once

#include <map>
#include <mutex>

#include "core/library/IStreamResolverStore.h"

namespace Tavro::Core {

// IStreamResolverStore over a map; thread-safe.
class InMemoryStreamResolverStore : public IStreamResolverStore {
public:
    Task<std::map<std::string, std::string>> GetTitleValuesAsync(std::vector<std::string> titleKeys,
                                                                 CancellationToken cancellationToken = {}) override;
    Task<> SaveTitleValueAsync(std::string titleKey, std::string value, CancellationToken cancellationToken = {}) override;
    Task<> ResetAsync(CancellationToken cancellationToken = {}) override;

private:
    std::mutex m_mutex;
    // One map for the whole store, with no division by source or profile, so a reset clears the
    // values of them all.
    std::map<std::string, std::string> m_values;
};

}  // namespace Tavro::Core
