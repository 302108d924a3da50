#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"
#include "core/jobs/BackgroundJob.h"
#include "core/settingobjects/StorageReserveSetting.h"

namespace Tavro::App {

// The background jobs: how many transfer (1, a click stops them) and how many stopped (2, a click
// continues them), the storage reserve with the space the jobs use and the free space (3) and how
// many finished downloads the list keeps (4). Every click is ignored while a stop or restart runs.
class ToggleListStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "ToggleListStep";
    static constexpr std::int64_t ActiveRowId = 1;
    static constexpr std::int64_t FailedRowId = 2;
    static constexpr std::int64_t SpaceRowId = 3;
    static constexpr std::int64_t CountRowId = 4;

    // (active, failed) of the jobs: queued and running are active, stopped ones failed.
    static std::pair<int, int> CountJobs(const std::vector<Core::BackgroundJob>& jobs);
    static std::string ActiveJobsText(int count);
    static std::string FailedJobsText(int count);
    static std::string CountText(std::int32_t count);
    // The reserves offered in the dialog: none (no reserve), then the core's options.
    static std::vector<std::optional<Core::JobSpaceLimit>> SpaceOptions();
    static int IndexOfOption(const std::vector<std::optional<Core::JobSpaceLimit>>& options,
                             const std::optional<Core::JobSpaceLimit>& current);
    static int IndexOfOption(const std::vector<std::int32_t>& options, std::int32_t current);
    // A size as the platform writes it (negative as 0).
    static std::string FileSizeText(Platform::Context* context, std::int64_t bytes);

    // The space row's text: the reserve, the bytes of the jobs' files and the free bytes.
    std::string SpaceText() const;
    std::string CountSettingText() const;

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    Core::Task<> StopActiveAsync();
    Core::Task<> RestartFailedAsync();
    void PickSpaceLimit();
    void PickCountSetting();
    bool IsBusy() const { return m_busy; }

private:
    std::pair<int, int> ReadCounts() const;
    void RefreshJobCounts();
    void SetActionDescription(std::int64_t id, const std::string& text);
    Core::Task<> SetSpaceLimitAsync(std::optional<Core::JobSpaceLimit> limit);
    Core::Task<> SetCountSettingAsync(std::int32_t count);

    bool m_busy = false;
};

}  // namespace Tavro::App
