/*
 * Maps title keys to text values: single values are saved, several are read in one call, and a
 * reset empties the map.
 */
#include "core/testing/InMemoryStreamResolverStore.h"

#include "core/library/StoreArguments.h"

namespace Tavro::Core {

Task<std::map<std::string, std::string>> InMemoryStreamResolverStore::GetTitleValuesAsync(std::vector<std::string> titleKeys,
                                                                                         CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    std::map<std::string, std::string> result;
    for (const auto& key : titleKeys) {
        const auto found = m_values.find(key);
        // Unknown keys are left out, so the result can be smaller than the request: asking for a
        // and b when just a is stored gives one pair. A key asked for twice appears once.
        if (found != m_values.end()) result.emplace(key, found->second);
    }
    co_return result;
}

Task<> InMemoryStreamResolverStore::SaveTitleValueAsync(std::string titleKey, std::string value,
                                                        CancellationToken cancellationToken) {
    StoreArguments::RequireText(titleKey, "titleKey");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    m_values[titleKey] = std::move(value);
    co_return;
}

Task<> InMemoryStreamResolverStore::ResetAsync(CancellationToken cancellationToken) {
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    m_values.clear();
    // With no co_await in the body, this co_return is what makes the method a coroutine.
    co_return;
}

}  // namespace Tavro::Core
