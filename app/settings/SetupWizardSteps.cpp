/*
 * Builds the rows and buttons of three guided steps and turns clicks on them into moves between
 * screens. When a step is shown, its guidance texts, rows and buttons are added under fixed ids; a
 * later click arrives with one of those ids, and the switch in the step's click handler pushes the
 * next step or pops the current one. The steps keep no state of their own, so the stack of steps
 * is the only record of where the viewer is.
 */
#include "app/settings/SetupWizardSteps.h"

#include "app/settings/MetadataKeyStep.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {
using Resources::UiTexts;
}  // namespace

// ---- choice ----

SetupChoiceStep::Guidance SetupChoiceStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::SetupChoiceTitle(), UiTexts::SetupChoiceDescription(), UiTexts::MetadataKeyTitle());
}

void SetupChoiceStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The set-up choices are built without their activity.");
    AddAction(actions, GuideActionId, UiTexts::SetupChoiceGuideTitle(), UiTexts::SetupChoiceGuideDescription());
    AddAction(actions, DirectActionId, UiTexts::SetupChoiceDirectTitle(), UiTexts::SetupChoiceDirectDescription());
    AddAction(actions, LeaveActionId, UiTexts::SetupChoiceLeaveTitle(), UiTexts::SetupChoiceLeaveDescription());
}

// A null action is ignored, and an id that none of the cases knows goes to the base class. Pushing
// leaves this step underneath, so a later pop comes back to the choice.
void SetupChoiceStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    switch (action->GetId()) {
        case GuideActionId: PushStep(std::make_shared<SetupIntroStep>()); return;
        // Skips both information steps. Popping the key step from here returns to the choice,
        // whereas on the long way it returns to SetupInfoStep.
        case DirectActionId: PushStep(std::make_shared<MetadataKeyStep>()); return;
        case LeaveActionId: PopStep(); return;
        default: GuidedStepSupportFragment::OnGuidedActionClicked(action);
    }
}

// ---- intro ----

SetupIntroStep::Guidance SetupIntroStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::SetupIntroTitle(), UiTexts::SetupIntroDescription(), UiTexts::MetadataKeyTitle());
}

void SetupIntroStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The set-up intro is built without its activity.");
    // The rows take the ids 10 to 13, counted up from FirstInfoActionId. They must stay clear of 1
    // and 2, because rows and buttons report their clicks to the same handler, which tells them
    // apart by id alone.
    AddInfoAction(actions, FirstInfoActionId, UiTexts::SetupIntroStep1Title(), UiTexts::SetupIntroStep1Description());
    AddInfoAction(actions, FirstInfoActionId + 1, UiTexts::SetupIntroStep2Title(), UiTexts::SetupIntroStep2Description());
    AddInfoAction(actions, FirstInfoActionId + 2, UiTexts::SetupIntroStep3Title(), UiTexts::SetupIntroStep3Description());
    AddInfoAction(actions, FirstInfoActionId + 3, UiTexts::SetupIntroStep4Title(), UiTexts::SetupIntroStep4Description());
}

void SetupIntroStep::OnCreateButtonActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The set-up intro's buttons are built without their activity.");
    AddAction(actions, BackActionId, UiTexts::SetupBack());
    AddAction(actions, ForwardActionId, UiTexts::SetupIntroNext());
}

void SetupIntroStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    switch (action->GetId()) {
        case ForwardActionId: PushStep(std::make_shared<SetupInfoStep>()); return;
        case BackActionId: PopStep(); return;
        // A click reported for an information row (10 to 13) also ends here, since those rows have
        // no move of their own.
        default: GuidedStepSupportFragment::OnGuidedActionClicked(action);
    }
}

// ---- info ----

SetupInfoStep::Guidance SetupInfoStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::SetupInfoTitle(), UiTexts::SetupInfoDescription(), UiTexts::MetadataKeyTitle());
}

void SetupInfoStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The set-up information is built without its activity.");
    // Three rows with the ids 10 to 12. They may repeat the intro's ids because each step looks
    // only at its own actions.
    AddInfoAction(actions, FirstInfoActionId, UiTexts::SetupInfoStep1Title(), UiTexts::SetupInfoStep1Description());
    AddInfoAction(actions, FirstInfoActionId + 1, UiTexts::SetupInfoStep2Title(), UiTexts::SetupInfoStep2Description());
    AddInfoAction(actions, FirstInfoActionId + 2, UiTexts::SetupInfoStep3Title(), UiTexts::SetupInfoStep3Description());
}

void SetupInfoStep::OnCreateButtonActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The set-up information's buttons are built without their activity.");
    AddAction(actions, BackActionId, UiTexts::SetupBack());
    AddAction(actions, ForwardActionId, UiTexts::SetupInfoNext());
}

void SetupInfoStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    switch (action->GetId()) {
        case ForwardActionId: PushStep(std::make_shared<MetadataKeyStep>()); return;
        case BackActionId: PopStep(); return;
        default: GuidedStepSupportFragment::OnGuidedActionClicked(action);
    }
}

}  // namespace Tavro::App
