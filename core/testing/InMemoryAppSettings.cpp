/*
 * Keeps settings in a map and lets a test make calls fail or hold writes back. A write passes the
 * argument, token and failure checks, then waits if writes are held, and only then changes the map
 * and the write count.
 */
#include "core/testing/InMemoryAppSettings.h"

#include "core/library/StorageError.h"
#include "core/library/StoreArguments.h"

namespace Tavro::Core {

void InMemoryAppSettings::FailWith(std::optional<std::string> message) {
    std::lock_guard lock(m_mutex);
    m_failure = std::move(message);
}

void InMemoryAppSettings::HoldWrites() {
    std::lock_guard lock(m_mutex);
    // A second call keeps the existing source, because replacing it would strand writes already
    // waiting on it.
    if (!m_hold) m_hold.emplace();
}

void InMemoryAppSettings::ReleaseWrites() {
    std::optional<TaskCompletionSource<>> hold;
    {
        std::lock_guard lock(m_mutex);
        // Taken out under the lock but completed after it, since a write resumed inline needs the
        // same mutex.
        hold.swap(m_hold);
    }
    if (hold) hold->TrySetResult();
}

Task<std::optional<std::string>> InMemoryAppSettings::GetAsync(std::string key, CancellationToken cancellationToken) {
    StoreArguments::RequireText(key, "key");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    if (m_failure) throw StorageError(*m_failure);
    const auto found = m_values.find(key);
    if (found == m_values.end()) co_return std::nullopt;
    co_return found->second;
}

Task<> InMemoryAppSettings::SetAsync(std::string key, std::optional<std::string> value, CancellationToken cancellationToken) {
    StoreArguments::RequireText(key, "key");
    cancellationToken.ThrowIfCancellationRequested();
    std::optional<Task<>> held;
    {
        std::lock_guard lock(m_mutex);
        if (m_failure) throw StorageError(*m_failure);
        if (m_hold) held = m_hold->GetTask();
    }
    // Awaited with the mutex free. The token and the failure are not looked at again after the
    // wait.
    if (held) co_await *held;
    std::lock_guard lock(m_mutex);
    if (value) {
        m_values[key] = std::move(*value);
    } else {
        m_values.erase(key);
    }
    // Removals count too, even for a key that was not stored.
    ++m_storedWrites;
}

std::size_t InMemoryAppSettings::StoredWrites() const {
    std::lock_guard lock(m_mutex);
    return m_storedWrites;
}

std::map<std::string, std::string> InMemoryAppSettings::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_values;
}

}  // namespace Tavro::Core
