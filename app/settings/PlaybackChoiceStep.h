#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"
#include "core/settingobjects/PlaybackChoice.h"

namespace Tavro::App {

// The five playback choices as independent checkboxes (id = position + 1). After every click
// the set the boxes show is stored as a whole; the saves run one after another in click order,
// so what stays stored is the last click's set.
class PlaybackChoiceStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "PlaybackChoiceStep";

    static const std::array<Core::PlaybackChoice, 5>& Values();
    static std::string ValueTitle(Core::PlaybackChoice value);
    static std::string ValueDescription(Core::PlaybackChoice value);

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

    // Stores the set after the saves started before it.
    Core::Task<> SaveAsync(std::vector<Core::PlaybackChoice> values);

private:
    Core::Task<> SaveAfterAsync(Core::Task<> previous, std::vector<Core::PlaybackChoice> values);

    Core::Task<> m_lastSave = Core::Task<>::CompletedTask();
};

}  // namespace Tavro::App
