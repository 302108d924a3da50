#pragma once

#include <memory>
#include <string>

#include "core/async/Task.h"
#include "core/settingobjects/SettingText.h"
#include "core/settings/IAppSettings.h"

namespace Tavro::Core {

// Shape of every on/off setting object: Derived names its stored key (Derived::Key) and its
// default (Derived::Default). The object holds only the settings service; values are stored as
// "true"/"false", and unset or unreadable text reads as the default.
template <class Derived>
class BooleanSetting {
public:
    explicit BooleanSetting(std::shared_ptr<IAppSettings> settings)
        : m_settings(SettingText::Require(std::move(settings))) {}

    Task<bool> GetAsync(CancellationToken cancellationToken = {}) const {
        return SettingText::ReadBoolAsync(m_settings, std::string(Derived::Key), Derived::Default, cancellationToken);
    }
    Task<> SetAsync(bool value, CancellationToken cancellationToken = {}) const {
        return SettingText::WriteBoolAsync(m_settings, std::string(Derived::Key), value, cancellationToken);
    }
    // The settings service the value is kept in.
    const std::shared_ptr<IAppSettings>& Settings() const noexcept { return m_settings; }
    // Stores the negated value atomically and yields it.
    Task<bool> ToggleAsync(CancellationToken cancellationToken = {}) const {
        return SettingText::ToggleBoolAsync(m_settings, std::string(Derived::Key), Derived::Default, cancellationToken);
    }

private:
    std::shared_ptr<IAppSettings> m_settings;
};

}  // namespace Tavro::Core
