#include "core/testing/InMemorySettingsStore.h"

#include "core/library/StoreArguments.h"

namespace Tavro::Core {

Task<std::optional<std::string>> InMemorySettingsStore::GetValueAsync(std::string key, CancellationToken cancellationToken) {
    StoreArguments::RequireText(key, "key");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end()) co_return std::nullopt;
    co_return found->second;
}

Task<> InMemorySettingsStore::SetValueAsync(std::string key, std::string value, CancellationToken cancellationToken) {
    StoreArguments::RequireText(key, "key");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    m_values[key] = std::move(value);
    co_return;
}

Task<> InMemorySettingsStore::RemoveValueAsync(std::string key, CancellationToken cancellationToken) {
    StoreArguments::RequireText(key, "key");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    m_values.erase(key);
    co_return;
}

std::map<std::string, std::string> InMemorySettingsStore::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_values;
}

}  // namespace Tavro::Core
