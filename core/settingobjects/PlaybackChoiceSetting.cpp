/*
 * Stores the viewer's playback choices as a list of numbers and, under a second key, the audio
 * passthrough mode as a single number. The two are read and written independently, so changing one
 * leaves the other alone. Reading drops or replaces numbers that no enum value has, whereas
 * writing refuses them with an argument error at the call.
 */
#include "core/settingobjects/PlaybackChoiceSetting.h"

#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::Core {

namespace {

// These bounds repeat the first and last values of the two enums, so a new enum value needs its
// bound raised here, or it can be neither stored nor read.
bool IsChoice(std::int32_t value) { return value >= 0 && value <= 4; }
bool IsAudioMode(std::int32_t value) { return value >= 0 && value <= 2; }

Task<std::set<PlaybackChoice>> ReadChoicesAsync(std::shared_ptr<IAppSettings> settings,
                                                CancellationToken cancellationToken) {
    auto read = SettingText::ReadAsync(std::move(settings), std::string(PlaybackChoiceSetting::Key), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read);
    std::set<PlaybackChoice> choices;
    if (!text) co_return choices;
    const auto values = SettingText::ParseInt32List(*text);
    if (!values) co_return choices;
    for (const auto value : *values) {
        // Unknown numbers are skipped one by one and the rest is kept: the numbers 1, 9, 3, 1 give
        // Choice1 and Choice3, with the repeat absorbed by the set.
        if (IsChoice(value)) choices.insert(static_cast<PlaybackChoice>(value));
    }
    co_return choices;
}

Task<AudioPassthroughMode> ReadAudioModeAsync(std::shared_ptr<IAppSettings> settings,
                                              CancellationToken cancellationToken) {
    // A stored number that fails IsAudioMode reads as 0, which is Off, so the cast below yields a
    // named mode.
    auto read2 = SettingText::ReadInt32Async(std::move(settings), std::string(PlaybackChoiceSetting::AudioModeKey), 0,
                                             &IsAudioMode, cancellationToken);
    const auto value = co_await SettingText::OnAnyThread(read2);
    co_return static_cast<AudioPassthroughMode>(value);
}

}  // namespace

PlaybackChoiceSetting::PlaybackChoiceSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

Task<std::set<PlaybackChoice>> PlaybackChoiceSetting::GetAsync(CancellationToken cancellationToken) const {
    return ReadChoicesAsync(m_settings, cancellationToken);
}

Task<> PlaybackChoiceSetting::SetAsync(std::set<PlaybackChoice> choices, CancellationToken cancellationToken) const {
    std::vector<std::int32_t> values;
    // The std::set yields its choices in ascending order without repeats, so Choice3 and Choice0
    // become 0, 3.
    for (const auto choice : choices) {
        const auto value = static_cast<std::int32_t>(choice);
        // The whole set is checked before the write starts, so one bad choice leaves the stored
        // list as it was.
        if (!IsChoice(value)) throw ArgumentOutOfRangeException("choices", "A playback choice must be 0 to 4.");
        values.push_back(value);
    }
    // An empty set is still written as a formatted list; unlike the key sets, it does not pass an
    // unset text to remove the entry.
    return SettingText::WriteAsync(m_settings, std::string(Key), SettingText::FormatInt32List(values),
                                   cancellationToken);
}

Task<AudioPassthroughMode> PlaybackChoiceSetting::GetAudioModeAsync(CancellationToken cancellationToken) const {
    return ReadAudioModeAsync(m_settings, cancellationToken);
}

Task<> PlaybackChoiceSetting::SetAudioModeAsync(AudioPassthroughMode mode, CancellationToken cancellationToken) const {
    const auto value = static_cast<std::int32_t>(mode);
    if (!IsAudioMode(value)) throw ArgumentOutOfRangeException("mode", "The audio mode must be 0 to 2.");
    return SettingText::WriteInt32Async(m_settings, std::string(AudioModeKey), value, cancellationToken);
}

}  // namespace Tavro::Core
