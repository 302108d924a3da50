/*
 * Runs the problem report form, from prefilled rows to sending and closing. OnCreate fills the
 * contact from the settings and the message from the step's arguments; the row builders then show
 * these fields, and edits are written back to them. A click on send starts SendAsync, which reads
 * the rows, validates them, submits the report and stores the contact once the report was sent.
 * The busy flag links the parts: it blocks a second send and decides the button's title and
 * enabled state.
 */
#include "app/settings/FeedbackStep.h"

#include "app/host/ConfigurationValues.h"
#include "app/backend/FeedbackService.h"
#include "app/host/LoggingSetup.h"
#include "app/host/MainApplication.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/di/ServiceCollection.h"
#include "core/settingobjects/FeedbackSetting.h"
#include "platform/app/Activity.h"
#include "platform/app/Bundle.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

// Characters, not bytes: a UTF-8 continuation byte does not count.
std::size_t CharacterCount(const std::string& text) {
    // Continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 for them. For
    // "é" (0xC3 0xA9) the first byte masks to 0xC0 and counts, the second to 0x80 and does not,
    // which gives 1.
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

// Null when the application has no services or none of this type is registered; both callers test
// for it.
std::shared_ptr<FeedbackService> FindService() {
    auto services = MainApplication::Services();
    return services ? services->GetService<FeedbackService>() : nullptr;
}

}  // namespace

// The text travels in the arguments bundle, not in a field, because OnCreate takes the message
// from there.
std::shared_ptr<FeedbackStep> FeedbackStep::Create(std::string text) {
    auto step = std::make_shared<FeedbackStep>();
    Platform::Bundle arguments;
    arguments.PutString(FeedbackTextArgument, std::move(text));
    step->SetArguments(std::move(arguments));
    return step;
}

bool FeedbackStep::IsValidContact(const std::string& text) {
    // Trimming serves the blank test only; the length is counted on the text as given, surrounding
    // spaces included.
    if (ConfigurationValues::Trim(text).empty() || CharacterCount(text) > MaxContactLength) return false;
    const auto at = text.find('@');
    if (at == std::string::npos || at == 0 || at == text.size() - 1) return false;
    const auto dot = text.find('.', at);
    return dot != std::string::npos && dot >= at + 2;
}

std::string FeedbackStep::OutcomeText(const FeedbackResult& result) {
    switch (result.Kind) {
        case FeedbackResultKind::Sent:
            // A sent report may come back without a number, so the number is tested before it is
            // put into the text.
            return result.ReportNumber ? TextFormat::Format(UiTexts::FeedbackSent(), *result.ReportNumber)
                                       : UiTexts::FeedbackSentNoNumber();
        case FeedbackResultKind::Failed: return UiTexts::FeedbackSendFailed();
        case FeedbackResultKind::RateLimited: return UiTexts::FeedbackRateLimited();
        default: return UiTexts::FeedbackCannotSend();
    }
}

// Both fields are set before the base call, because Leanback builds the rows in its own OnCreate
// and they show these values. An absent or empty argument leaves the message as it was.
void FeedbackStep::OnCreate(const Platform::Bundle* savedInstanceState) {
    if (const auto* arguments = GetArguments()) {
        const auto text = arguments->GetString(FeedbackTextArgument);
        if (text && !text->empty()) m_message = *text;
    }
    try {
        auto services = MainApplication::Services();
        auto settings = services ? services->GetService<Core::IAppSettings>() : nullptr;
        // The rows need the contact at once, so it is read synchronously here. No stored contact
        // becomes "", for which the row shows its hint.
        if (settings) m_contact = Core::FeedbackSetting(settings).GetAsync().Result().value_or(std::string());
    } catch (const std::exception& error) {
        // Without the stored contact the viewer types it again.
        LoggerFor(ClassName).Warning(error, "The stored report contact could not be read");
    }
    GuidedStep::OnCreate(savedInstanceState);
}

FeedbackStep::Guidance FeedbackStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::FeedbackTitle(), UiTexts::FeedbackDescription(), UiTexts::SettingsBreadcrumb());
}

void FeedbackStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The problem report rows are built without their activity.");
    ActionOptions contact;
    contact.DescriptionEditable = true;
    contact.DescriptionEditInputType = ContactInputType;
    contact.AutofillHints = {"emailAddress"};
    // An empty value puts the hint into the description. CurrentValues has to pass the same hint
    // text to ReadActionValue, or the hint would be read as the viewer's input.
    AddValueAction(actions, ContactActionId, UiTexts::FeedbackContactLabel(), m_contact, UiTexts::FeedbackContactHint(),
                   contact);
    ActionOptions message;
    message.DescriptionEditable = true;
    message.DescriptionEditInputType = MessageInputType;
    message.MultilineDescription = true;
    AddValueAction(actions, MessageActionId, UiTexts::FeedbackMessageLabel(), m_message, UiTexts::FeedbackMessageHint(),
                   message);
    ActionOptions include;
    // The checkbox set id makes this an independent checkbox instead of one choice in a radio
    // group.
    include.CheckSetId = Platform::GuidedAction::CheckboxCheckSetId;
    include.Checked = m_include;
    AddAction(actions, IncludeActionId, UiTexts::FeedbackIncludeTitle(), UiTexts::FeedbackIncludeDescription(), include);
    AddAction(actions, ShowActionId, UiTexts::FeedbackShowTitle(), UiTexts::FeedbackShowDescription());
}

void FeedbackStep::OnCreateButtonActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The problem report button is built without its activity.");
    ActionOptions send;
    // The state comes from m_busy, so a button built while a report is on its way starts out
    // disabled.
    send.Enabled = !m_busy;
    AddAction(actions, SendActionId, m_busy ? UiTexts::FeedbackSending() : UiTexts::FeedbackSend(), std::nullopt, send);
}

void FeedbackStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    switch (action->GetId()) {
        // The checkbox state is copied into the field because SendAsync passes m_include, not the
        // row, to the service.
        case IncludeActionId: m_include = action->IsChecked(); return;
        case ShowActionId: ShowDiagnostics(); return;
        case SendActionId:
            if (!m_busy) Kickoff(SendAsync(), ClassName);
            return;
        default: GuidedStepSupportFragment::OnGuidedActionClicked(action);
    }
}

// Keeps the trimmed text in the matching field, so a cleared row also clears the fallback that
// CurrentValues uses. The base class still decides which row gets the focus next.
std::int64_t FeedbackStep::OnGuidedActionEditedAndProceed(std::shared_ptr<Platform::GuidedAction> action) {
    if (action) {
        const std::string value = ConfigurationValues::Trim(action->GetDescription().value_or(std::string()));
        if (action->GetId() == ContactActionId) m_contact = value;
        if (action->GetId() == MessageActionId) m_message = value;
    }
    return GuidedStepSupportFragment::OnGuidedActionEditedAndProceed(action);
}

std::pair<std::string, std::string> FeedbackStep::CurrentValues() const {
    return {ReadActionValue(ContactActionId, m_contact, UiTexts::FeedbackContactHint()),
            ReadActionValue(MessageActionId, m_message, UiTexts::FeedbackMessageHint())};
}

void FeedbackStep::SetBusy(bool busy) {
    // The flag is set before the button is looked up, so the state holds even when there is no
    // button to redraw.
    m_busy = busy;
    auto button = FindButtonActionById(SendActionId);
    if (!button) return;
    button->SetTitle(busy ? UiTexts::FeedbackSending() : UiTexts::FeedbackSend());
    button->SetEnabled(!busy);
    const int position = FindButtonActionPositionById(SendActionId);
    if (position >= 0) NotifyButtonActionChanged(position);
}

void FeedbackStep::ShowDiagnostics() {
    auto activity = HostActivity();
    if (!activity) return;
    std::string text;
    // The excerpt is read only when the feedback service is registered. Without it the text stays
    // empty, and the dialog says that there are no diagnostics.
    if (FindService()) text = FeedbackService::ReadLogExcerpt(LoggingSetup::GetLogDirectory(activity.get()).string());
    Dialogs::ShowMessage(activity.get(), UiTexts::FeedbackShowTitle(),
                         ConfigurationValues::Trim(text).empty() ? UiTexts::FeedbackNoDiagnostics() : text);
}

Core::Task<> FeedbackStep::SendAsync() {
    // Holds a reference to the step in the coroutine, so that its members stay valid across the
    // waits even if the step is closed meanwhile.
    auto self = std::static_pointer_cast<FeedbackStep>(shared_from_this());
    if (m_busy) co_return;
    // Taken once before the first wait: the contact stored later is the one that was submitted,
    // even if the row was edited in between.
    const auto [contact, message] = CurrentValues();
    if (!IsValidContact(contact)) {
        ShowToast(UiTexts::FeedbackInvalidContact(), true);
        co_return;
    }
    if (ConfigurationValues::Trim(message).empty()) {
        ShowToast(UiTexts::FeedbackMessageRequired(), true);
        co_return;
    }
    auto service = FindService();
    if (!service || !service->IsConfigured()) {
        ShowToast(UiTexts::FeedbackCannotSend(), true);
        co_return;
    }
    // Set only after the checks above, so their early returns leave the button usable.
    SetBusy(true);
    try {
        auto submitting = service->SubmitAsync(contact, message, m_include);
        const FeedbackResult result = co_await submitting;
        ShowToast(OutcomeText(result), true);
        if (result.Kind == FeedbackResultKind::Sent) {
            // Has its own handler so that a failed store write does not skip the closing below.
            try {
                auto services = MainApplication::Services();
                auto settings = services ? services->GetService<Core::IAppSettings>() : nullptr;
                if (settings) {
                    auto storing = Core::FeedbackSetting(settings).SetAsync(contact);
                    co_await storing;
                }
            } catch (const std::exception& error) {
                // The report is sent: the step closes anyway, the next one starts without the contact.
                LoggerFor(ClassName).Warning(error, "The report contact could not be stored");
            }
            // The activity is asked for again after the waits, since the step may have been
            // detached by then.
            if (auto activity = HostActivity()) {
                if (activity->GetSupportFragmentManager().GetBackStackEntryCount() > 0) {
                    activity->GetSupportFragmentManager().PopBackStack();
                } else {
                    activity->Finish();
                }
            }
        }
    } catch (...) {
        // Frees the button before passing the error on; otherwise m_busy would keep refusing
        // sends. Kickoff's wrapper logs the error.
        SetBusy(false);
        throw;
    }
    // Also reached when the report was not sent: the form stays open with its texts and can be
    // sent again.
    SetBusy(false);
}

}  // namespace Tavro::App
