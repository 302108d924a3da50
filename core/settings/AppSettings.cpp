/*
 * Puts the key-based settings on top of a plain text store. Each access first checks the key, then
 * lets StoreKeyAsync work out the name it is stored under, and only then touches the store.
 * Resolving the name stays outside the try blocks, so that only failures of the store itself are
 * turned into StorageError.
 */
#include "core/settings/AppSettings.h"

#include <exception>

#include "core/Errors.h"
#include "core/library/StorageError.h"
#include "core/settingobjects/SettingText.h"
#include "core/settings/UserProfile.h"

namespace Tavro::Core {

namespace {

// Call inside a catch block: storage failures of any other kind become StorageError with the
// original failure nested in it.
[[noreturn]] void RethrowAsStorageError(const char* action) {
    // The bare throw raises the exception being handled again so that it can be sorted by type;
    // with none being handled it would end the program. The three handlers that pass errors on
    // must stay ahead of the std::exception one, since the first match wins.
    try {
        throw;
    } catch (const StorageError&) {
        throw;
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const ArgumentException&) {
        throw;
    } catch (const std::exception& error) {
        // Gives, for example, "The setting cannot be read: disk full", with the first error
        // nested.
        std::throw_with_nested(StorageError(std::string(action) + ": " + error.what()));
    } catch (...) {
        std::throw_with_nested(StorageError(std::string(action) + "."));
    }
}

void RequireKey(const std::string& key) {
    if (key.empty()) throw ArgumentNullException("key");
}

}  // namespace

AppSettings::AppSettings(std::shared_ptr<ISettingsStore> store, CurrentProfileCallback currentProfile,
                         PreferenceKeys keys)
    : m_store(std::move(store)), m_currentProfile(std::move(currentProfile)), m_keys(keys) {
    // Tests the members, since the parameters have been moved from by now.
    if (!m_store) throw ArgumentNullException("store");
    if (!m_currentProfile) throw ArgumentNullException("currentProfile");
}

// Profile "p2" and key "k" give "profile/p2/k". The table's keys contain no '/', so none of them
// can equal such a name.
std::string AppSettings::ProfileStoreKey(std::string_view profileId, std::string_view key) {
    std::string stored = "profile/";
    stored.append(profileId);
    stored.push_back('/');
    stored.append(key);
    return stored;
}

Task<std::string> AppSettings::StoreKeyAsync(std::string key, CancellationToken cancellationToken) {
    // Returning before the callback is what lets the callback read device-wide keys through this
    // same object without calling itself endlessly.
    if (!m_keys.IsPerProfile(key)) co_return key;
    auto current = m_currentProfile(cancellationToken);
    std::string profileId = co_await SettingText::OnAnyThread(current);
    // Without this an empty id would give a name of its own, "profile//" and the key, apart from
    // the default profile's values.
    if (profileId.empty()) profileId = std::string(DefaultProfileId);
    co_return ProfileStoreKey(profileId, key);
}

// The coroutine uses members after its awaits, so this object must outlive the returned task.
Task<std::optional<std::string>> AppSettings::GetAsync(std::string key, CancellationToken cancellationToken) {
    RequireKey(key);
    cancellationToken.ThrowIfCancellationRequested();
    auto resolve = StoreKeyAsync(std::move(key), cancellationToken);
    std::string stored = co_await SettingText::OnAnyThread(resolve);
    cancellationToken.ThrowIfCancellationRequested();
    std::optional<std::string> value;
    try {
        auto read = m_store->GetValueAsync(std::move(stored), cancellationToken);
        value = co_await SettingText::OnAnyThread(read);
    } catch (...) {
        RethrowAsStorageError("The setting cannot be read");
    }
    co_return value;
}

Task<> AppSettings::SetAsync(std::string key, std::optional<std::string> value, CancellationToken cancellationToken) {
    RequireKey(key);
    cancellationToken.ThrowIfCancellationRequested();
    auto resolve = StoreKeyAsync(std::move(key), cancellationToken);
    std::string stored = co_await SettingText::OnAnyThread(resolve);
    // Finding the profile may take time, so cancellation is looked at once more; up to here the
    // stored value is untouched.
    cancellationToken.ThrowIfCancellationRequested();
    try {
        if (value) {
            auto write = m_store->SetValueAsync(std::move(stored), std::move(*value), cancellationToken);
            co_await SettingText::OnAnyThread(write);
        } else {
            // None deletes the entry, so a later GetAsync yields none, whereas "" is stored as a
            // real value.
            auto remove = m_store->RemoveValueAsync(std::move(stored), cancellationToken);
            co_await SettingText::OnAnyThread(remove);
        }
    } catch (...) {
        RethrowAsStorageError("The setting cannot be stored");
    }
}

}  // namespace Tavro::Core
