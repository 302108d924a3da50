#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "app/backend/FeedbackResult.h"
#include "app/settings/GuidedStep.h"
#include "core/async/Task.h"

namespace Tavro::App {

// The problem report form: contact e-mail (1), message (2), whether the diagnostics go with it (3,
// a checkbox), a look at them (4) and the send button (100). The contact of the last report sent
// is offered again. After a report was sent the step closes: it pops when there is a step below,
// else it finishes its activity. While a report is on its way a second send is ignored.
class FeedbackStep : public GuidedStep {
public:
    static constexpr const char* ClassName = "FeedbackStep";
    static constexpr const char* FeedbackTextArgument = "tavro.feedback.text";
    static constexpr std::int64_t ContactActionId = 1;
    static constexpr std::int64_t MessageActionId = 2;
    static constexpr std::int64_t IncludeActionId = 3;
    static constexpr std::int64_t ShowActionId = 4;
    static constexpr std::int64_t SendActionId = 100;
    static constexpr int ContactInputType = 0x21;
    static constexpr int MessageInputType = 0x24001;
    static constexpr std::size_t MaxContactLength = 200;

    // The step with the text prefilled as message (may be empty).
    static std::shared_ptr<FeedbackStep> Create(std::string text);
    // A contact of at most 200 characters, not blank, with an '@' that is neither first nor last
    // and a '.' at least two characters after it.
    static bool IsValidContact(const std::string& text);
    // The toast of a result.
    static std::string OutcomeText(const FeedbackResult& result);

    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    Guidance OnCreateGuidance(const Platform::Bundle* savedInstanceState) override;
    void OnCreateActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnCreateButtonActions(Actions& actions, const Platform::Bundle* savedInstanceState) override;
    void OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) override;
    std::int64_t OnGuidedActionEditedAndProceed(std::shared_ptr<Platform::GuidedAction> action) override;

    // The contact and message shown now (a row showing its hint reads as empty).
    std::pair<std::string, std::string> CurrentValues() const;
    bool IsBusy() const { return m_busy; }
    bool IncludesDiagnostics() const { return m_include; }
    void SetBusy(bool busy);

    Core::Task<> SendAsync();
    void ShowDiagnostics();

private:
    std::string m_contact;
    std::string m_message;
    bool m_include = true;
    bool m_busy = false;
};

}  // namespace Tavro::App
