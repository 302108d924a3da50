#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/settings/GuidedStep.h"

namespace Tavro::App {

// Asks the viewer to confirm one action: cancel (1) first, confirm (2). Confirm runs the callback,
// then the step closes; cancel only closes. A callback that throws lets the error out of the click
// and leaves the step shown. Nothing of it is saved: a re-created step asks an empty question.
class ConfirmStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "ConfirmStep";
    static constexpr std::int64_t CancelActionId = 1;
    static constexpr std::int64_t ConfirmActionId = 2;

    // The question (the description), the confirm row's title (none: the default text) and the
    // action confirmed.
    void Configure(std::optional<std::string> question, std::optional<std::string> confirmText,
                   std::function<void()> callback);

    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;

private:
    std::optional<std::string> m_question;
    std::optional<std::string> m_confirmText;
    std::function<void()> m_callback;
};

}  // namespace Tavro::App
