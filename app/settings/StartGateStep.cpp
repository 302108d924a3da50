/*
 * Runs the sign-in form: two editable rows, a sign-in button and, when pairing is possible, a
 * pairing button. Confirmed edits are kept in m_email and m_password, and SignInAsync reads them
 * through CurrentValue, signs in, stores the session and hands over to StartGateActivity for the
 * next screen. Known failures become a toast and leave the form open for another try. Apart from
 * the form, RefreshAsync looks for a new backend record and opens its screen.
 */
#include "app/settings/StartGateStep.h"

#include <algorithm>

#include "app/host/ConfigurationValues.h"
#include "app/backend/BackendRecordActivity.h"
#include "app/backend/BackendClient.h"
#include "app/backend/BackendRecordsClient.h"
#include "app/host/AppService.h"
#include "app/host/MainApplication.h"
#include "app/settings/PairingQrStep.h"
#include "app/settings/StartGateActivity.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/StreamSourceException.h"
#include "core/di/ServiceCollection.h"
#include "core/settingobjects/AccountReminder.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/ISettingsStore.h"
#include "platform/app/Activity.h"
#include "resources/UiTexts.h"
#include "sources/webshare/WebshareApiException.h"

namespace Tavro::App {

namespace {

using Resources::UiTexts;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool IsBlank(const std::string& text) { return ConfigurationValues::Trim(text).empty(); }

// The pairing client, registered and with its address.
bool CanPair() {
    // Each missing piece counts as "no": services not built, client not registered, no address, or
    // an exception on the way. The form then appears without the pairing button instead of failing
    // to build.
    auto services = MainApplication::Services();
    if (!services) return false;
    try {
        auto client = services->GetService<BackendClient>();
        return client && client->IsConfigured();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// ---- the record check ----

Core::Task<bool> StartGateStep::RefreshAsync(std::shared_ptr<Platform::Activity> activity) {
    // The result tells the caller whether the screen is taken: true means the record's screen was
    // started and this activity finished, so the caller should open nothing else; false means
    // nothing was touched.
    if (!activity) throw Core::ArgumentNullException("activity");
    auto services = MainApplication::Services();
    if (!services) throw Core::InvalidOperationException("The services are not built.");
    auto records = services->GetRequiredService<BackendRecordsClient>();
    auto reading = records->GetRecordAsync();
    const BackendRecordView view = co_await reading;
    if (!view.IsNew) co_return false;
    BackendRecordActivity::Start(activity.get(), view.Text, view.Key);
    activity->Finish();
    co_return true;
}

std::string StartGateStep::MaskPassword(std::string_view password) {
    std::size_t characters = 0;
    for (const char c : password) {
        // Counts characters rather than bytes by skipping UTF-8 continuation bytes, whose top two
        // bits are 10. "ž1" is the bytes C5 BE 31: C5 and 31 are counted, BE masked with C0 gives
        // 80 and is skipped, so the mask has two bullets.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    }
    std::string mask;
    // The cap keeps the row short; beyond MostMaskBullets the mask no longer grows with the
    // password.
    for (std::size_t i = 0; i < std::min(characters, MostMaskBullets); ++i) mask += "\u2022";
    return mask;
}

// ---- the form ----

StartGateStep::Guidance StartGateStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::StartGateTitle(), std::string(), UiTexts::AppName());
}

void StartGateStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The sign-in form is built without its activity.");
    ActionOptions email;
    email.DescriptionEditable = true;
    email.DescriptionEditInputType = EmailInputType;
    email.AutofillHints = {EmailAutofillHint};
    AddAction(actions, EmailActionId, UiTexts::StartGateEmailLabel(), std::string(), email);
    // The password row shows a mask; its edit starts from the value itself (masked by its field).
    ActionOptions password;
    password.DescriptionEditable = true;
    password.DescriptionEditInputType = PasswordInputType;
    password.EditDescription = std::string();
    password.AutofillHints = {PasswordAutofillHint};
    AddAction(actions, PasswordActionId, UiTexts::StartGatePasswordLabel(), std::string(), password);
}

void StartGateStep::OnCreateButtonActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The sign-in button is built without its activity.");
    // Evaluated when the buttons are built, so a client configured later does not add the button
    // to a form already shown.
    if (CanPair()) AddAction(actions, PairingActionId, UiTexts::StartGatePairing());
    AddAction(actions, SignInActionId, UiTexts::StartGateSignIn());
}

void StartGateStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    if (action->GetId() == SignInActionId) {
        // Starts the sign-in without waiting for it; the click handler returns while the coroutine
        // runs on.
        Kickoff(SignInAsync(), ClassName);
        return;
    }
    if (action->GetId() == PairingActionId) {
        PushStep(PairingQrStep::Create());
        return;
    }
    GuidedStepSupportFragment::OnGuidedActionClicked(action);
}

std::int64_t StartGateStep::OnGuidedActionEditedAndProceed(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return GuidedStepSupportFragment::OnGuidedActionEditedAndProceed(action);
    if (action->GetId() == EmailActionId) {
        m_email = action->GetDescription().value_or(std::string());
    } else if (action->GetId() == PasswordActionId) {
        // The typed password is in the edit description, because the description holds the mask;
        // it is read only when there is no edit description. The value must be taken before the
        // next line replaces the description with bullets.
        m_password = action->GetEditDescription().value_or(action->GetDescription().value_or(std::string()));
        UpdateAction(PasswordActionId, std::nullopt, MaskPassword(m_password));
    }
    return GuidedStepSupportFragment::OnGuidedActionEditedAndProceed(action);
}

// A confirmed value wins; otherwise the text now in the row is used, which covers a field filled
// without a confirmed edit. For a confirmed password this order also keeps the row's bullets from
// being sent in its place.
std::string StartGateStep::CurrentValue(std::int64_t id, const std::string& confirmed) const {
    if (!confirmed.empty()) return confirmed;
    auto action = FindActionById(id);
    return action ? action->GetDescription().value_or(std::string()) : std::string();
}

// ---- signing in ----

Core::Task<> StartGateStep::SignInAsync() {
    // Keeps the step alive until the coroutine ends, even if the viewer leaves the screen during
    // the sign-in.
    auto self = std::static_pointer_cast<StartGateStep>(shared_from_this());
    // A second click during a running sign-in does nothing.
    if (m_signingIn) co_return;
    // The e-mail loses its surrounding blanks; the password is taken as typed.
    const std::string email = ConfigurationValues::Trim(CurrentValue(EmailActionId, m_email));
    // Blanks around the password may belong to it, so they stay; only a password made up entirely
    // of blanks is turned away below.
    const std::string password = CurrentValue(PasswordActionId, m_password);
    if (IsBlank(email) || IsBlank(password)) {
        ShowToast(UiTexts::StartGateValuesMissing(), true);
        co_return;
    }
    auto services = MainApplication::Services();
    if (!services) co_return;
    auto logger = LoggerFor(ClassName);
    // Sets the flag now and clears it on every way out, exceptions included, so a failed attempt
    // does not lock the button. It refers to a member of the step, which is still there because
    // self was declared earlier and is destroyed later. No co_await lies between the check of the
    // flag and this point.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(m_signingIn);
    try {
        auto source = services->GetRequiredService<Core::IStreamSource>();
        auto store = services->GetRequiredService<Core::ISettingsStore>();
        auto signingIn = AppService::SignInToSourceAsync(source, store, email, password);
        const Core::StreamSourceLoginResult result = co_await signingIn;
        MainApplication::SetStartupSucceeded();
        // The session is stored before the routing starts, so the screens opened from there can
        // already find it.
        AppServiceCache::SetSession(result.Session);
        logger.Information("Signed in to the stream source");
        // Forgets the reminders shown for the previous account; nobody waits for it.
        Core::AccountReminder(services->GetRequiredService<Core::IAppSettings>()).RunPostSignInAsync();
        // If the step is no longer attached, or sits in another activity, the sign-in still counts
        // but no screen is opened from here.
        if (auto gate = std::dynamic_pointer_cast<StartGateActivity>(GetActivity())) {
            auto routing = StartGateActivity::StartWithExtra(gate, result.Session);
            // StartWithExtra deals with routing failures itself, so a failed update check, for
            // instance, does not show up below as a refused sign-in.
            co_await routing;
        }
    } catch (const Sources::Webshare::WebshareApiException& error) {
        // Each handler pairs its kind of failure with its own wording and puts the error's text
        // into it. An exception of a type not listed here leaves the coroutine and goes to whoever
        // started it.
        logger.Information("The stream source refused the sign-in");
        ShowToast(TextFormat::Format(UiTexts::StartGateSourceRefused(), std::string(error.what())), true);
    } catch (const Core::StreamSourceException& error) {
        logger.Information("The stream source refused the sign-in");
        ShowToast(TextFormat::Format(UiTexts::StartGateSourceRefused(), std::string(error.what())), true);
    } catch (const Core::HttpRequestException& error) {
        logger.Log(Core::LogLevel::Information, error, "The sign-in could not reach the stream source");
        ShowToast(TextFormat::Format(UiTexts::StartGateNetworkFailed(), std::string(error.what())), true);
    } catch (const Core::ArgumentException& error) {
        logger.Information("The sign-in was not made: {Reason}", std::string(error.what()));
        ShowToast(TextFormat::Format(UiTexts::StartGateInputRefused(), std::string(error.what())), true);
    } catch (const Core::InvalidOperationException& error) {
        logger.Information("The sign-in gave no session: {Reason}", std::string(error.what()));
        ShowToast(TextFormat::Format(UiTexts::StartGateNoSession(), std::string(error.what())), true);
    }
}

}  // namespace Tavro::App
