/*
 * Stores a subtitle style as one JSON object under a single key and rebuilds it on reading. Writes
 * run from a range check through Format to SettingText::WriteAsync; reads run from
 * SettingText::ReadAsync through Parse, which replaces bad data with defaults instead of failing.
 * Format and Parse must agree on the field names, because a name that Parse cannot find silently
 * reads as its default.
 */
#include "core/settingobjects/PlaybackEngineSettings.h"

#include <nlohmann/json.hpp>
#include <string>

#include "core/Errors.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::Core {

namespace {

// One field of the stored object, or Default's when it is missing or out of range.
std::int32_t Field(const nlohmann::json& json, const char* name, std::int32_t last, std::int32_t fallback) {
    // A number written as 2.0 is not an integer to the JSON library, so it gives the fallback just
    // as a missing field does.
    const auto found = json.find(name);
    if (found == json.end() || !found->is_number_integer()) return fallback;
    const auto value = found->get<std::int64_t>();
    // The range is checked in 64 bits before narrowing; 4294967297 would otherwise be cut down to
    // 1 and pass as a valid level.
    return value >= 0 && value <= last ? static_cast<std::int32_t>(value) : fallback;
}

SubtitleStyle Parse(const std::optional<std::string>& text) {
    const SubtitleStyle fallback = SubtitleStyle::Default();
    if (!text) return fallback;
    // With exceptions switched off, malformed text comes back as a discarded value, which the next
    // check turns into the default style.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return fallback;
    return SubtitleStyle{Field(json, "levelA", 3, fallback.LevelA),
                         Field(json, "textColour", 0xFFFFFF, fallback.TextColour),
                         Field(json, "levelB", 3, fallback.LevelB), Field(json, "levelC", 2, fallback.LevelC),
                         Field(json, "levelD", 2, fallback.LevelD)};
}

std::string Format(const SubtitleStyle& style) {
    nlohmann::json json{{"levelA", style.LevelA},
                        {"textColour", style.TextColour},
                        {"levelB", style.LevelB},
                        {"levelC", style.LevelC},
                        {"levelD", style.LevelD}};
    return json.dump();
}

// Takes the service by value, so the coroutine holds its own reference across the await.
Task<SubtitleStyle> ReadStyleAsync(std::shared_ptr<IAppSettings> settings, CancellationToken cancellationToken) {
    auto read =
        SettingText::ReadAsync(std::move(settings), std::string(PlaybackEngineSettings::Key), cancellationToken);
    const auto text = co_await SettingText::OnAnyThread(read);
    co_return Parse(text);
}

}  // namespace

PlaybackEngineSettings::PlaybackEngineSettings(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

Task<SubtitleStyle> PlaybackEngineSettings::GetAsync(CancellationToken cancellationToken) const {
    return ReadStyleAsync(m_settings, cancellationToken);
}

Task<> PlaybackEngineSettings::SetAsync(SubtitleStyle style, CancellationToken cancellationToken) const {
    // This is not a coroutine, so a bad style throws from the call itself, before any task exists.
    if (!SubtitleStyle::IsValid(style))
        throw ArgumentOutOfRangeException("style", "A subtitle style field is out of range.");
    return SettingText::WriteAsync(m_settings, std::string(Key), Format(style), cancellationToken);
}

Task<> PlaybackEngineSettings::ResetAsync(CancellationToken cancellationToken) const {
    return SettingText::WriteAsync(m_settings, std::string(Key), std::nullopt, cancellationToken);
}

}  // namespace Tavro::Core
