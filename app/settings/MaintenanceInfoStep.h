#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"

namespace Tavro::Platform {
class Context;
}

namespace Tavro::App {

// The manual application update: the automatic check switch (1), check now (2), install the
// offered version after a confirmation (3), the time of the last check (4) and the device's
// update service line (5). Rows 2 and 3 ignore clicks while their own operation runs.
class MaintenanceInfoStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "MaintenanceInfoStep";
    static constexpr std::int64_t SwitchRowId = 1;
    static constexpr std::int64_t CheckRowId = 2;
    static constexpr std::int64_t InstallRowId = 3;
    static constexpr std::int64_t LastCheckRowId = 4;
    static constexpr std::int64_t DeviceRowId = 5;

    static std::string LastCheckText(std::optional<std::chrono::system_clock::time_point> checkedAt);
    // The system has no named service that manages application updates, so the line always says so.
    static std::string DeviceStateLine(Platform::Context* context);
    static std::string SwitchTitle(bool on);

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    Core::Task<> ToggleAutoCheckAsync();
    Core::Task<> CheckNowAsync();
    Core::Task<> InstallAsync();
    bool IsChecking() const { return m_checking; }
    bool IsInstalling() const { return m_installing; }

private:
    void SetActionTitle(std::int64_t id, const std::string& text);

    bool m_checking = false;
    bool m_installing = false;
};

}  // namespace Tavro::App
