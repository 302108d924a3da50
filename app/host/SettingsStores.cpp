/*
 * Two settings stores over preference files, one encrypted and one plain, that share the same
 * small helpers for reading and writing. A call for one key checks its cancellation token, then
 * the key, then touches the file, and hands back a task that is already finished. These methods
 * are not coroutines, so a cancelled token, an empty key or a failed write throws from the call
 * itself and not from the returned task. Both constructors refuse a null file, which is why later
 * calls dereference m_preferences without a test.
 */
#include "app/host/SettingsStores.h"

#include "app/host/HostNames.h"
#include "core/Errors.h"
#include "core/library/StorageError.h"
#include "platform/app/Context.h"
#include "platform/content/EncryptedSharedPreferences.h"
#include "platform/content/SharedPreferences.h"

namespace Tavro::App {

namespace {

void RequireKey(const std::string& key) {
    if (key.empty()) throw Core::ArgumentNullException("key");
}

// An operation asked for with a cancelled token does nothing.
void ThrowIfCanceled(const Core::CancellationToken& token) {
    if (token.IsCancellationRequested()) throw Core::OperationCanceledException();
}

std::optional<std::string> Read(const Platform::SharedPreferences& preferences, const std::string& key) {
    RequireKey(key);
    // A missing value yields nullopt, so a caller can tell a key that was never set from one that
    // holds an empty text.
    return preferences.GetString(key, std::nullopt);
}

// One editor, committed whole; the store's failure kind when the file could not be written.
void Change(Platform::SharedPreferences& preferences, const std::string& key, std::optional<std::string> value,
            const char* what) {
    RequireKey(key);
    auto editor = preferences.Edit();
    if (value) {
        editor.PutString(key, std::move(value));
    } else {
        editor.Remove(key);
    }
    bool committed = false;
    try {
        // Put and remove only gather in the editor; the file changes at this commit. A commit can
        // fail in two ways, by an exception or by returning false, and both end as a StorageError
        // that starts with the caller's text.
        committed = editor.Commit();
    } catch (const std::exception& error) {
        throw Core::StorageError(std::string(what) + ": " + error.what());
    }
    if (!committed) throw Core::StorageError(std::string(what) + ": the file could not be written");
}

}  // namespace

EncryptedPreferenceStore::EncryptedPreferenceStore(const Platform::Context& context) {
    // The key builder and the encrypted file take a changeable context, while this constructor
    // receives a const one.
    auto& mutableContext = const_cast<Platform::Context&>(context);
    const auto masterKey =
        Platform::MasterKey::Builder(mutableContext).SetKeyScheme(Platform::MasterKey::KeyScheme::Aes256Gcm).Build();
    m_preferences = Platform::EncryptedSharedPreferences::Create(
        mutableContext, HostNames::EncryptedPreferencesFile, masterKey,
        Platform::EncryptedSharedPreferences::PrefKeyEncryptionScheme::Aes256Siv,
        Platform::EncryptedSharedPreferences::PrefValueEncryptionScheme::Aes256Gcm);
    if (!m_preferences) throw Core::InvalidOperationException("The encrypted settings could not be opened.");
}

Core::Task<std::optional<std::string>> EncryptedPreferenceStore::GetValueAsync(std::string key,
                                                                               Core::CancellationToken token) {
    // Comes before the key check, so a cancelled call with an empty key ends as
    // OperationCanceledException.
    ThrowIfCanceled(token);
    return Core::Task<>::FromResult(Read(*m_preferences, key));
}

Core::Task<> EncryptedPreferenceStore::SetValueAsync(std::string key, std::string value, Core::CancellationToken token) {
    ThrowIfCanceled(token);
    Change(*m_preferences, key, std::move(value), "The encrypted setting could not be stored");
    return Core::Task<>::CompletedTask();
}

Core::Task<> EncryptedPreferenceStore::RemoveValueAsync(std::string key, Core::CancellationToken token) {
    ThrowIfCanceled(token);
    Change(*m_preferences, key, std::nullopt, "The encrypted setting could not be removed");
    return Core::Task<>::CompletedTask();
}

PreferenceStore::PreferenceStore(const Platform::Context& context)
    : m_preferences(context.GetSharedPreferences(HostNames::PlainPreferencesFile, Platform::Context::ModePrivate)) {
    if (!m_preferences) throw Core::InvalidOperationException("The preference file could not be opened.");
}

Core::Task<std::optional<std::string>> PreferenceStore::GetValueAsync(std::string key, Core::CancellationToken token) {
    ThrowIfCanceled(token);
    return Core::Task<>::FromResult(Read(*m_preferences, key));
}

Core::Task<> PreferenceStore::SetValueAsync(std::string key, std::string value, Core::CancellationToken token) {
    ThrowIfCanceled(token);
    Change(*m_preferences, key, std::move(value), "The setting could not be stored");
    return Core::Task<>::CompletedTask();
}

Core::Task<> PreferenceStore::RemoveValueAsync(std::string key, Core::CancellationToken token) {
    ThrowIfCanceled(token);
    Change(*m_preferences, key, std::nullopt, "The setting could not be removed");
    return Core::Task<>::CompletedTask();
}

Core::Task<std::map<std::string, std::string>> PreferenceStore::GetAllAsync(Core::CancellationToken token) {
    ThrowIfCanceled(token);
    std::map<std::string, std::string> entries;
    for (const auto& [key, value] : m_preferences->GetAll()) {
        // A preference file can hold other types than text; those entries are left out and not
        // converted, so a stored boolean does not appear here as a word.
        if (const auto* text = std::get_if<std::string>(&value)) entries.emplace(key, *text);
    }
    return Core::Task<>::FromResult(std::move(entries));
}

}  // namespace Tavro::App
