#pragma once

#include <cstdint>
#include <memory>

#include "app/settings/GuidedStep.h"

namespace Tavro::App {

// The set-up wizard that leads a viewer without a TMDb key to the key step:
//   SetupChoiceStep -(1)-> SetupIntroStep -> SetupInfoStep -> MetadataKeyStep
//   SetupChoiceStep -(2)-> MetadataKeyStep
//   SetupChoiceStep -(3)-> back
// Every move forward puts a new step on top; every back action returns to the step below.

class SetupChoiceStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "SetupChoiceStep";
    static constexpr std::int64_t GuideActionId = 1;
    static constexpr std::int64_t DirectActionId = 2;
    static constexpr std::int64_t LeaveActionId = 3;

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;
};

// Four information rows on getting a key; Back and Continue.
class SetupIntroStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "SetupIntroStep";
    static constexpr std::int64_t ForwardActionId = 1;
    static constexpr std::int64_t BackActionId = 2;
    static constexpr std::int64_t FirstInfoActionId = 10;

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnCreateButtonActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;
};

// Three information rows on entering the key; Back and on to the key step.
class SetupInfoStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "SetupInfoStep";
    static constexpr std::int64_t ForwardActionId = 1;
    static constexpr std::int64_t BackActionId = 2;
    static constexpr std::int64_t FirstInfoActionId = 10;

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnCreateButtonActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;
};

}  // namespace Tavro::App
