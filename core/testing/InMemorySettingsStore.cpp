/*
 * Keeps settings in a map and lets a test script failures and slow writes. Writes check for a set
 * failure, wait on the gate that HoldWrites created, and change the map after ReleaseWrites
 * completes it. Reads check for the failure but do not wait.
 */
#include "core/testing/InMemorySettingsStore.h"

#include "core/library/StorageError.h"
#include "core/library/StoreArguments.h"

namespace Tavro::Core {

void InMemorySettingsStore::FailWith(std::optional<std::string> message) {
    std::lock_guard lock(m_mutex);
    m_failure = std::move(message);
}

void InMemorySettingsStore::HoldWrites() {
    std::lock_guard lock(m_mutex);
    // A second call keeps the gate, since writes may already be waiting on its task.
    if (!m_hold) m_hold.emplace();
}

void InMemorySettingsStore::ReleaseWrites() {
    std::optional<TaskCompletionSource<>> hold;
    {
        std::lock_guard lock(m_mutex);
        hold.swap(m_hold);
    }
    // Completed outside the lock, so that a write resumed within this call can lock m_mutex.
    if (hold) hold->TrySetResult();
}

Task<std::optional<std::string>> InMemorySettingsStore::GetValueAsync(std::string key, CancellationToken cancellationToken) {
    StoreArguments::RequireText(key, "key");
    cancellationToken.ThrowIfCancellationRequested();
    std::lock_guard lock(m_mutex);
    if (m_failure) throw StorageError(*m_failure);
    const auto found = m_values.find(key);
    if (found == m_values.end()) co_return std::nullopt;
    co_return found->second;
}

Task<> InMemorySettingsStore::SetValueAsync(std::string key, std::string value, CancellationToken cancellationToken) {
    StoreArguments::RequireText(key, "key");
    cancellationToken.ThrowIfCancellationRequested();
    std::optional<Task<>> held;
    {
        std::lock_guard lock(m_mutex);
        if (m_failure) throw StorageError(*m_failure);
        // Takes the task under the lock and awaits it below without the lock; holding it would
        // block ReleaseWrites, and the write would wait for ever.
        if (m_hold) held = m_hold->GetTask();
    }
    if (held) co_await *held;
    std::lock_guard lock(m_mutex);
    m_values[key] = std::move(value);
}

Task<> InMemorySettingsStore::RemoveValueAsync(std::string key, CancellationToken cancellationToken) {
    StoreArguments::RequireText(key, "key");
    cancellationToken.ThrowIfCancellationRequested();
    std::optional<Task<>> held;
    {
        std::lock_guard lock(m_mutex);
        if (m_failure) throw StorageError(*m_failure);
        if (m_hold) held = m_hold->GetTask();
    }
    if (held) co_await *held;
    std::lock_guard lock(m_mutex);
    // Removing an unknown key does nothing.
    m_values.erase(key);
}

std::map<std::string, std::string> InMemorySettingsStore::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_values;
}

}  // namespace Tavro::Core
