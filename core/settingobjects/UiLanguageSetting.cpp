/*
 * Reads and writes the application's language as a culture name and offers the same value as the
 * language for metadata requests. Both getters share ReadLanguageAsync and one key, so a newly
 * stored language reaches both at their next read. A stored text that is no culture name reads as
 * none, while writing one throws.
 */
#include "core/settingobjects/UiLanguageSetting.h"

#include "core/Errors.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::Core {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

Task<std::optional<std::string>> ReadLanguageAsync(std::shared_ptr<IAppSettings> settings,
                                                   CancellationToken cancellationToken) {
    auto read = SettingText::ReadAsync(std::move(settings), std::string(UiLanguageSetting::Key), cancellationToken);
    // Continuing on any thread matters here: at start-up the main thread blocks on this read, and
    // a continuation waiting for that thread would never run.
    const auto text = co_await SettingText::OnAnyThread(read);
    if (!text) co_return std::nullopt;
    std::string value = SettingText::Trim(*text);
    if (!UiLanguageSetting::IsCultureName(value)) co_return std::nullopt;
    co_return value;
}

}  // namespace

UiLanguageSetting::UiLanguageSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

// Walks the text once with i. For "en-US" the first loop stops at 2, the '-' is skipped, and the
// part from 3 to 5 has length 2, so it passes. "english" fails with 7 leading letters, and "" with
// none.
bool UiLanguageSetting::IsCultureName(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsAsciiLetter(text[i])) ++i;
    if (i < 2 || i > 3) return false;
    while (i < text.size()) {
        if (text[i] != '-' && text[i] != '_') return false;
        ++i;
        const std::size_t start = i;
        while (i < text.size() && (IsAsciiLetter(text[i]) || IsAsciiDigit(text[i]))) ++i;
        // The lower bound rejects an empty part, as in "en-" or "en--US". The number of parts is
        // not limited.
        if (i - start < 1 || i - start > 8) return false;
    }
    return true;
}

Task<std::optional<std::string>> UiLanguageSetting::GetAsync(CancellationToken cancellationToken) const {
    return ReadLanguageAsync(m_settings, cancellationToken);
}

Task<> UiLanguageSetting::SetAsync(std::optional<std::string> value, CancellationToken cancellationToken) const {
    std::optional<std::string> text;
    if (value) {
        std::string trimmed = SettingText::Trim(*value);
        if (!trimmed.empty()) {
            // Checked only when something is left after trimming, so blank text clears the setting
            // like none does.
            if (!IsCultureName(trimmed)) throw ArgumentException("The value is not a culture name.", "value");
            text = std::move(trimmed);
        }
    }
    return SettingText::WriteAsync(m_settings, std::string(Key), std::move(text), cancellationToken);
}

Task<std::optional<std::string>> MetadataLanguage::GetAsync(std::shared_ptr<IAppSettings> settings,
                                                            CancellationToken cancellationToken) {
    // Needs no UiLanguageSetting object; the coroutine's own copy of the pointer keeps the
    // settings alive during the read.
    return ReadLanguageAsync(SettingText::Require(std::move(settings)), cancellationToken);
}

}  // namespace Tavro::Core
