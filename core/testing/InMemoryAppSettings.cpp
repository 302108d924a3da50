#include "core/testing/InMemoryAppSettings.h"

#include "core/library/StoreArguments.h"

namespace Tavro::Core {

Task<std::optional<std::string>> InMemoryAppSettings::GetAsync(std::string key, CancellationToken cancellationToken) {
    StoreArguments::RequireText(key, "key");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end()) co_return std::nullopt;
    co_return found->second;
}

Task<> InMemoryAppSettings::SetAsync(std::string key, std::optional<std::string> value, CancellationToken cancellationToken) {
    StoreArguments::RequireText(key, "key");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    if (value) {
        m_values[key] = std::move(*value);
    } else {
        m_values.erase(key);
    }
    co_return;
}

std::map<std::string, std::string> InMemoryAppSettings::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_values;
}

}  // namespace Tavro::Core
