/*
 * Reads and writes three text settings: a preferred language, a two-letter content code and a free
 * feedback text. Values are trimmed in both directions, and an empty one is handed on for writing
 * as none. The language and the code are checked both ways: an unfit text throws on writing, but
 * on reading it merely counts as not set. The feedback text has no format check. The objects hold
 * nothing but the settings pointer, so each read asks the settings anew.
 */
#include "core/Errors.h"
#include "core/settingobjects/BrowseContentSetting.h"
#include "core/settingobjects/FeedbackSetting.h"
#include "core/settingobjects/PreferredLanguageSetting.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::Core {

namespace {

// Plain range comparisons keep the result independent of the locale and turn down the bytes of
// non-ASCII characters.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool IsContentCode(std::string_view text) {
    return text.size() == 2 && IsAsciiLetter(text[0]) && IsAsciiLetter(text[1]);
}

// Shared by the language and content code settings, which differ only in key and check. The
// parameters are taken by value because the coroutine outlives the call: its frame then owns the
// pointer and the key, and the setting object may go away during the read.
Task<std::string> ReadCheckedTextAsync(std::shared_ptr<IAppSettings> settings, std::string key,
                                       bool (*isValid)(std::string_view), CancellationToken cancellationToken) {
    // A named local keeps the read task alive in the frame across the await.
    auto read = SettingText::ReadAsync(std::move(settings), std::move(key), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read);
    if (!text) co_return std::string();
    std::string value = SettingText::Trim(*text);
    // The check runs on the trimmed text, so blanks around a good value do no harm.
    if (!isValid(value)) co_return std::string();
    co_return value;
}

// Differs from ReadCheckedTextAsync in reporting absence as none instead of "", and in accepting
// whatever text is left after trimming.
Task<std::optional<std::string>> ReadFeedbackAsync(std::shared_ptr<IAppSettings> settings,
                                                   CancellationToken cancellationToken) {
    auto read2 = SettingText::ReadAsync(std::move(settings), std::string(FeedbackSetting::Key), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read2);
    if (!text) co_return std::nullopt;
    std::string value = SettingText::Trim(*text);
    if (value.empty()) co_return std::nullopt;
    co_return value;
}

}  // namespace

// ---- PreferredLanguageSetting ----

PreferredLanguageSetting::PreferredLanguageSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

bool PreferredLanguageSetting::IsLanguageText(std::string_view text) {
    // Testing the first character apart bars a leading digit or separator: "en-US" and "Czech"
    // pass, "-en" and "1en" do not. Spaces fail in the loop below, so a name of two words is
    // turned down.
    if (text.empty() || text.size() > 35 || !IsAsciiLetter(text[0])) return false;
    for (const char c : text) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '-' && c != '_') return false;
    }
    return true;
}

Task<std::string> PreferredLanguageSetting::GetAsync(CancellationToken cancellationToken) const {
    return ReadCheckedTextAsync(m_settings, std::string(Key), &IsLanguageText, cancellationToken);
}

Task<> PreferredLanguageSetting::SetAsync(std::string value, CancellationToken cancellationToken) const {
    std::string trimmed = SettingText::Trim(value);
    // The empty text is let past the check because it is the way to clear the setting. This is no
    // coroutine, so the exception leaves the call itself and no task is returned.
    if (!trimmed.empty() && !IsLanguageText(trimmed)) throw ArgumentException("The value is not a language.", "value");
    std::optional<std::string> text;
    if (!trimmed.empty()) text = std::move(trimmed);
    return SettingText::WriteAsync(m_settings, std::string(Key), std::move(text), cancellationToken);
}

// ---- BrowseContentSetting ----

BrowseContentSetting::BrowseContentSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

Task<std::string> BrowseContentSetting::GetAsync(CancellationToken cancellationToken) const {
    return ReadCheckedTextAsync(m_settings, std::string(Key), &IsContentCode, cancellationToken);
}

Task<> BrowseContentSetting::SetAsync(std::string value, CancellationToken cancellationToken) const {
    std::string trimmed = SettingText::Trim(value);
    // Only the form is tested, two ASCII letters in either case; "cz" and "CZ" both pass and are
    // stored as typed.
    if (!trimmed.empty() && !IsContentCode(trimmed)) {
        throw ArgumentException("The value must be a two-letter code.", "value");
    }
    std::optional<std::string> text;
    if (!trimmed.empty()) text = std::move(trimmed);
    return SettingText::WriteAsync(m_settings, std::string(Key), std::move(text), cancellationToken);
}

// ---- FeedbackSetting ----

FeedbackSetting::FeedbackSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

Task<std::optional<std::string>> FeedbackSetting::GetAsync(CancellationToken cancellationToken) const {
    return ReadFeedbackAsync(m_settings, cancellationToken);
}

Task<> FeedbackSetting::SetAsync(std::optional<std::string> value, CancellationToken cancellationToken) const {
    std::optional<std::string> text;
    if (value) {
        std::string trimmed = SettingText::Trim(*value);
        // A blank text leaves the optional unset, the same as passing none.
        if (!trimmed.empty()) text = std::move(trimmed);
    }
    return SettingText::WriteAsync(m_settings, std::string(Key), std::move(text), cancellationToken);
}

}  // namespace Tavro::Core
