/*
 * Shows a question with two rows and runs a stored callback when the confirming one is clicked.
 * Configure has to come before the step is shown, because the guidance and the rows read the
 * stored texts while they are built; it moves its arguments in and replaces earlier ones.
 */
#include "app/settings/ConfirmStep.h"

#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

void ConfirmStep::Configure(std::optional<std::string> question, std::optional<std::string> confirmText,
                            std::function<void()> callback) {
    m_question = std::move(question);
    m_confirmText = std::move(confirmText);
    m_callback = std::move(callback);
}

ConfirmStep::Guidance ConfirmStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::ConfirmTitle(), m_question.value_or(std::string()), UiTexts::SettingsBreadcrumb());
}

void ConfirmStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The confirmation is built without its activity.");
    AddAction(actions, CancelActionId, UiTexts::Cancel());
    AddAction(actions, ConfirmActionId, m_confirmText.value_or(UiTexts::ConfirmDefault()));
}

void ConfirmStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    // Without a callback, confirming just closes the step, as cancel does.
    if (action->GetId() == ConfirmActionId && m_callback) {
        // The step stays when the callback throws: the error leaves before the pop.
        auto callback = m_callback;
        // The local copy stays alive through the call even if the callback configures this step
        // anew.
        callback();
    }
    PopStep();
}

}  // namespace Tavro::App
