/*
 * Stores the fallback track language as text and builds a TrackChoice from it on request. Both
 * ways of reading go through ReadLanguageAsync, so they agree on what counts as no language;
 * LoadChoiceAsync then adds the normalising. Reading and writing use the language check of
 * PreferredLanguageSetting, so a change to that check affects this setting too.
 */
#include "core/settingobjects/TrackChoiceSetting.h"

#include "core/Errors.h"
#include "core/search/FileNameFacts.h"
#include "core/settingobjects/PreferredLanguageSetting.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::Core {

namespace {

Task<std::string> ReadLanguageAsync(std::shared_ptr<IAppSettings> settings, CancellationToken cancellationToken) {
    auto read = SettingText::ReadAsync(std::move(settings), std::string(TrackChoiceSetting::Key), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read);
    if (!text) co_return std::string();
    std::string value = SettingText::Trim(*text);
    // A stored text that fails the check, the empty one included, reads as "" and raises no error.
    if (!PreferredLanguageSetting::IsLanguageText(value)) co_return std::string();
    co_return value;
}

Task<TrackChoice> LoadChoiceAsync(std::shared_ptr<IAppSettings> settings, CancellationToken cancellationToken) {
    auto read = ReadLanguageAsync(std::move(settings), cancellationToken);
    const std::string language = co_await SettingText::OnAnyThread(read);
    TrackChoice choice;
    const std::string key = FileNameFacts::NormalizeLanguage(std::string_view(language));
    // An empty key leaves the choice as default-constructed, with neither key nor label filled in.
    // That covers a missing language as well as one that normalises to nothing.
    if (!key.empty()) {
        choice.Key = key;
        // The label keeps the stored spelling; only the key is normalised.
        choice.Label = language;
    }
    co_return choice;
}

}  // namespace

TrackChoiceSetting::TrackChoiceSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

Task<std::string> TrackChoiceSetting::GetAsync(CancellationToken cancellationToken) const {
    return ReadLanguageAsync(m_settings, cancellationToken);
}

Task<> TrackChoiceSetting::SetAsync(std::string value, CancellationToken cancellationToken) const {
    std::string trimmed = SettingText::Trim(value);
    // Tested after trimming, with "" let through since it clears the setting. The exception is
    // thrown by the call itself, before there is a task to await.
    if (!trimmed.empty() && !PreferredLanguageSetting::IsLanguageText(trimmed)) {
        throw ArgumentException("The value is not a language.", "value");
    }
    std::optional<std::string> text;
    if (!trimmed.empty()) text = std::move(trimmed);
    return SettingText::WriteAsync(m_settings, std::string(Key), std::move(text), cancellationToken);
}

Task<TrackChoice> TrackChoiceSetting::LoadDefaultChoiceAsync(CancellationToken cancellationToken) const {
    return LoadChoiceAsync(m_settings, cancellationToken);
}

}  // namespace Tavro::Core
