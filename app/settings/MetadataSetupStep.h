#pragma once

#include <cstdint>
#include <memory>

#include "app/settings/GuidedStep.h"
#include "core/async/CancellationToken.h"
#include "core/async/Task.h"

namespace Tavro::Core {
class ServiceProvider;
}

namespace Tavro::App {

// The step of the metadata set-up: open the settings (1) or continue without a key (2). Either
// answer stores the done marker first, so the question never comes back once answered. Also the
// decision whether the question is asked at all.
class MetadataSetupStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "MetadataSetupStep";
    static constexpr std::int64_t OpenSettingsActionId = 1;
    static constexpr std::int64_t ContinueActionId = 2;

    // True when the question must be asked: not answered before (the marker in the application
    // settings, any letter case), no TMDb key stored by the viewer (blank counts as none) and
    // none in the configuration (no configuration counts as none). Read failures raise. A missing
    // provider is an argument error.
    static Core::Task<bool> IsNeededAsync(std::shared_ptr<Core::ServiceProvider> services,
                                          Core::CancellationToken cancellationToken = {});
    // Stores the done marker. A missing provider is an argument error; the write's task is
    // returned as it is.
    static Core::Task<> MarkDoneAsync(std::shared_ptr<Core::ServiceProvider> services,
                                      Core::CancellationToken cancellationToken = {});

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;
};

}  // namespace Tavro::App
