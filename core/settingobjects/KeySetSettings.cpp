/*
 * Keeps sets of switched-off keys as stored text and serves both the home-screen options and the
 * browse rows from the same three coroutines. The stored set names what is off, so the two setting
 * classes turn "enabled" or "visible" round before they change it. Whole sets are read and written
 * directly, while a change of one key is a read, an edit and a write under the update lock. Key
 * checks run in the plain member functions, so an empty key throws at the call and not from the
 * task.
 */
#include "core/Errors.h"
#include "core/settingobjects/BrowseRowsSetting.h"
#include "core/settingobjects/HomeScreenSetting.h"
#include "core/settingobjects/KeySetSetting.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::Core {

namespace SettingText {

Task<std::set<std::string>> ReadKeySetAsync(std::shared_ptr<IAppSettings> settings, std::string key,
                                            CancellationToken cancellationToken) {
    auto read = ReadAsync(std::move(settings), std::move(key), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read);
    std::set<std::string> values;
    if (!text) co_return values;
    // Text that does not parse as a list counts as no choice made, so damaged text shows
    // everything again and raises no error.
    const auto list = ParseTextList(*text);
    if (!list) co_return values;
    for (const auto& value : *list) {
        if (!value.empty()) values.insert(value);
    }
    co_return values;
}

Task<> WriteKeySetAsync(std::shared_ptr<IAppSettings> settings, std::string key, std::set<std::string> values,
                        CancellationToken cancellationToken) {
    // An empty key is dropped before the emptiness test below, so a set that holds just "" removes
    // the stored text as an empty set does.
    values.erase(std::string());
    std::optional<std::string> text;
    // The text stays unset for an empty set, which tells WriteAsync to remove the entry. The
    // std::set hands over its keys sorted, so equal sets give the same list order.
    if (!values.empty()) text = FormatTextList(std::vector<std::string>(values.begin(), values.end()));
    auto write = WriteAsync(std::move(settings), std::move(key), std::move(text), cancellationToken);
    co_await SettingText::OnAnyThread(write);
}

Task<> ChangeKeySetAsync(std::shared_ptr<IAppSettings> settings, std::string key, std::string member, bool include,
                         CancellationToken cancellationToken) {
    auto lock = AcquireUpdateLockAsync(cancellationToken);
    // The lock must be held before the read. Otherwise two changes could both start from the same
    // old set, and the later write would undo the earlier one.
    co_await SettingText::OnAnyThread(lock);
    // Created once the lock has been obtained and kept to the end of the body, so the early return
    // and an exception also pass through its destructor.
    const UpdateLockHold hold;
    auto read2 = ReadKeySetAsync(settings, key, cancellationToken);
    auto values = co_await SettingText::OnAnyThread(read2);
    // True just when the set really changed: adding "history" to a set that has it, or removing it
    // from one that lacks it, gives false and skips the write.
    const bool changed = include ? values.insert(member).second : values.erase(member) > 0;
    if (!changed) co_return;
    auto write2 = WriteKeySetAsync(settings, key, std::move(values), cancellationToken);
    co_await SettingText::OnAnyThread(write2);
}

}  // namespace SettingText

namespace {

void RequireKey(const std::string& key) {
    if (key.empty()) throw ArgumentNullException("key");
}

// Takes the key by value because the coroutine uses it after the await, when the caller's string
// may be gone.
Task<bool> IsOptionEnabledAsync(std::shared_ptr<IAppSettings> settings, std::string key,
                                CancellationToken cancellationToken) {
    auto read =
        SettingText::ReadKeySetAsync(std::move(settings), std::string(HomeScreenSetting::Key), cancellationToken);
    const auto disabled = co_await SettingText::OnAnyThread(read);
    // A key that was never stored, even an unknown one, counts as enabled.
    co_return !disabled.contains(key);
}

}  // namespace

// ---- HomeScreenSetting ----

HomeScreenSetting::HomeScreenSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

Task<std::set<std::string>> HomeScreenSetting::GetAsync(CancellationToken cancellationToken) const {
    return SettingText::ReadKeySetAsync(m_settings, std::string(Key), cancellationToken);
}

Task<> HomeScreenSetting::SetAsync(std::set<std::string> disabledKeys, CancellationToken cancellationToken) const {
    return SettingText::WriteKeySetAsync(m_settings, std::string(Key), std::move(disabledKeys), cancellationToken);
}

Task<bool> HomeScreenSetting::IsEnabledAsync(std::string key, CancellationToken cancellationToken) const {
    RequireKey(key);
    return IsOptionEnabledAsync(m_settings, std::move(key), cancellationToken);
}

Task<> HomeScreenSetting::SetEnabledAsync(std::string key, bool enabled, CancellationToken cancellationToken) const {
    RequireKey(key);
    // The flag is inverted because the set holds the disabled keys: enabled = true removes the
    // key, enabled = false adds it.
    return SettingText::ChangeKeySetAsync(m_settings, std::string(Key), std::move(key), !enabled, cancellationToken);
}

// ---- BrowseRowsSetting ----

BrowseRowsSetting::BrowseRowsSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

Task<std::set<std::string>> BrowseRowsSetting::GetAsync(CancellationToken cancellationToken) const {
    return SettingText::ReadKeySetAsync(m_settings, std::string(Key), cancellationToken);
}

Task<> BrowseRowsSetting::SetAsync(std::set<std::string> hiddenKeys, CancellationToken cancellationToken) const {
    return SettingText::WriteKeySetAsync(m_settings, std::string(Key), std::move(hiddenKeys), cancellationToken);
}

Task<> BrowseRowsSetting::SetVisibleAsync(std::string key, bool visible, CancellationToken cancellationToken) const {
    RequireKey(key);
    // Inverted as for the home-screen options: visible = false adds the key to the hidden set.
    return SettingText::ChangeKeySetAsync(m_settings, std::string(Key), std::move(key), !visible, cancellationToken);
}

}  // namespace Tavro::Core
