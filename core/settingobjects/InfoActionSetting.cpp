/*
 * Stores the network buffer mode as its number and turns it into the engine's millisecond value.
 * The members start free coroutines that take the settings pointer by value, so a running task
 * does not depend on the setting object. A stored number passes through
 * NetworkBufferModes::FromValue before it becomes a mode.
 */
#include "core/settingobjects/InfoActionSetting.h"

#include <string>

#include "core/Errors.h"
#include "core/settingobjects/SettingText.h"

namespace Tavro::Core {

namespace {

Task<NetworkBufferMode> ReadModeAsync(std::shared_ptr<IAppSettings> settings, CancellationToken cancellationToken) {
    // The read has no range check of its own (nullptr), because FromValue on the result already
    // maps unknown numbers to Default.
    auto read = SettingText::ReadInt32Async(std::move(settings), std::string(InfoActionSetting::Key), 0, nullptr,
                                            cancellationToken);
    const std::int32_t value = co_await SettingText::OnAnyThread(read);
    co_return NetworkBufferModes::FromValue(value);
}

Task<std::int64_t> ReadEngineSettingAsync(std::shared_ptr<IAppSettings> settings, CancellationToken cancellationToken) {
    auto read = ReadModeAsync(std::move(settings), cancellationToken);
    const NetworkBufferMode mode = co_await SettingText::OnAnyThread(read);
    co_return InfoActionSetting::ToEngineSetting(mode);
}

}  // namespace

InfoActionSetting::InfoActionSetting(std::shared_ptr<IAppSettings> settings)
    : m_settings(SettingText::Require(std::move(settings))) {}

std::int64_t InfoActionSetting::ToEngineSetting(NetworkBufferMode mode) noexcept {
    // An enum can hold a number outside its named values, so the mode is normalised again before
    // the switch; such a number gives 0, like Default.
    switch (NetworkBufferModes::FromValue(static_cast<std::int32_t>(mode))) {
        case NetworkBufferMode::Increased:
            return 3000;
        case NetworkBufferMode::High:
            return 6000;
        case NetworkBufferMode::Maximum:
            return 12000;
        case NetworkBufferMode::Default:
            break;
    }
    return 0;
}

Task<NetworkBufferMode> InfoActionSetting::GetAsync(CancellationToken cancellationToken) const {
    return ReadModeAsync(m_settings, cancellationToken);
}

Task<> InfoActionSetting::SetAsync(NetworkBufferMode mode, CancellationToken cancellationToken) const {
    const auto value = static_cast<std::int32_t>(mode);
    // Writing is stricter than reading: 4 is refused here at the call, before a task exists.
    if (value < 0 || value > 3) throw ArgumentOutOfRangeException("mode", "The buffer mode must be 0 to 3.");
    return SettingText::WriteInt32Async(m_settings, std::string(Key), value, cancellationToken);
}

Task<std::int64_t> InfoActionSetting::GetEngineSettingAsync(CancellationToken cancellationToken) const {
    return ReadEngineSettingAsync(m_settings, cancellationToken);
}

}  // namespace Tavro::Core
