/*
 * Runs a device pairing: it fetches a ticket, shows its link as a QR code, polls for the answer
 * and applies the delivered settings after a confirmation. A resume or the new-code button starts
 * a run, which first cancels the one before; m_run holds the cancellation source of the current
 * run, and its token ends the fetch, the polling and the delay between polls. A delivery sets
 * m_delivered, which stops later resumes from asking for a new code. Control then passes from
 * OfferDelivery through the dialog to ApplyDeliveryAsync and FinishPairing.
 */
#include "app/settings/PairingQrStep.h"

#include <cmath>

#include "app/backend/BackendClient.h"
#include "app/backend/BackendPairing.h"
#include "app/host/AppService.h"
#include "app/host/MainApplication.h"
#include "app/settings/QrCodeImage.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/ProfileAvatar.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/catalogue/IStreamSource.h"
#include "core/di/ServiceCollection.h"
#include "core/library/StorageError.h"
#include "core/settings/IAppSettings.h"
#include "core/settings/ISettingsStore.h"
#include "core/settings/PreferenceKeys.h"
#include "platform/app/Activity.h"
#include "platform/app/Bundle.h"
#include "platform/app/LayoutInflater.h"
#include "platform/content/Resources.h"
#include "platform/graphics/DisplayMetrics.h"
#include "platform/leanback/LeanbackStyle.h"
#include "platform/view/Gravity.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/LinearLayout.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

namespace {

using BackendServices::Contracts::PairingPayload;
using Resources::UiTexts;

// Gives null both without services and when the lookup throws, so callers need just one null
// check.
template <class T>
std::shared_ptr<T> OptionalService() {
    auto services = MainApplication::Services();
    if (!services) return nullptr;
    try {
        return services->GetService<T>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The default guidance column with an icon view the size of the QR code.
std::shared_ptr<Platform::View> BuildPairingGuidance(Platform::Context& context) {
    using namespace Platform;
    auto column = std::make_shared<LinearLayout>(&context, LinearLayout::Vertical);
    column->SetGravity(Gravity::CenterVertical | Gravity::Left);
    column->SetPadding(DpToPx(48), DpToPx(16), DpToPx(32), DpToPx(16));
    // Smaller texts than a plain step's: the QR code takes the room below them.
    GuidanceStylist::AddTexts(*column, context, GuidanceStylist::TextSizes{24, 2, 14, 5});
    auto icon = std::make_shared<ImageView>(&context);
    icon->SetId(LeanbackStyle::GuidanceIconId());
    icon->SetScaleType(ImageView::ScaleType::FitCenter);
    // The same 220 dp from which ShowQr derives the bitmap size, so view and code match.
    auto iconParams = std::make_shared<LinearLayoutParams>(DpToPx(PairingQrStep::QrSizeDp), DpToPx(PairingQrStep::QrSizeDp));
    iconParams->TopMargin = DpToPx(16);
    column->AddView(icon, iconParams);
    return column;
}

// Forgets the run's cancellation source when the run ends, unless a newer run replaced it.
struct RunEnd {
    // Refers to the step's m_run, so this object must not outlive the step. In StartPairingAsync
    // self is declared earlier and therefore released later.
    std::shared_ptr<Core::CancellationTokenSource>& Slot;
    std::shared_ptr<Core::CancellationTokenSource> Run;
    ~RunEnd() {
        // Compared by pointer: when run A was replaced by run B, A finds B in the slot and leaves
        // it there.
        if (Slot == Run) Slot.reset();
    }
};

}  // namespace

// ---- statics ----

int PairingQrStep::PairingGuidanceStylist::OnProvideLayoutId() {
    // Registered on the first call only; later stylists reuse the same id.
    static const int id = Platform::LayoutInflater::Register(LayoutName, BuildPairingGuidance);
    return id;
}

std::shared_ptr<PairingQrStep> PairingQrStep::Create() {
    auto step = std::make_shared<PairingQrStep>();
    Platform::Bundle arguments;
    // A step made without this argument reads the flag as false and closes after a delivery
    // instead of restarting.
    arguments.PutBoolean(PairingRestartFlag, true);
    step->SetArguments(std::move(arguments));
    return step;
}

std::string PairingQrStep::FormatRemaining(std::chrono::system_clock::time_point expiresAt,
                                           std::chrono::system_clock::time_point now) {
    const auto remaining = expiresAt - now;
    if (remaining <= std::chrono::system_clock::duration::zero()) return {};
    // Rounded up: a positive number stays on screen until the code expires.
    const double minutes = std::chrono::duration<double, std::ratio<60>>(remaining).count();
    // 61 seconds are about 1.02 minutes and show as 2; exactly 60 seconds show as 1.
    return TextFormat::Format(UiTexts::PairingRemaining(), static_cast<std::int64_t>(std::ceil(minutes)));
}

int PairingQrStep::QrSizePixels(float density) noexcept {
    // The cast cuts the fraction off: density 1.5 gives 330, density 1.33 gives 292 from 292.6.
    return static_cast<int>(static_cast<float>(QrSizeDp) * density);
}

bool PairingQrStep::ShouldRestart(bool restartFlag, const BackendSetup& setup) noexcept {
    return restartFlag && setup.SignInSucceeded();
}

bool PairingQrStep::RestartFlag() const {
    const auto* arguments = GetArguments();
    return arguments && arguments->GetBoolean(PairingRestartFlag, false);
}

// ---- the frame ----

PairingQrStep::Guidance PairingQrStep::OnCreateGuidance(const Platform::Bundle*) {
    return MakeGuidance(UiTexts::PairingTitle(), UiTexts::PairingDescription(), UiTexts::SettingsBreadcrumb());
}

std::shared_ptr<Platform::GuidanceStylist> PairingQrStep::OnCreateGuidanceStylist() {
    m_guidanceStylist = std::make_shared<PairingGuidanceStylist>();
    return m_guidanceStylist;
}

void PairingQrStep::OnCreateActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The pairing rows are built without their activity.");
    ActionOptions info;
    // The code and status rows only display text, so the focus is left to the new-code button.
    info.Focusable = false;
    // The address to type by hand is shown whole.
    ActionOptions code = info;
    code.MultilineDescription = true;
    // A run later rewrites these two rows through UpdateAction, which finds them by their ids.
    AddAction(actions, CodeRowId, UiTexts::PairingCodeLabel(), std::string(), code);
    AddAction(actions, StatusRowId, UiTexts::PairingWaiting(), std::string(), info);
}

void PairingQrStep::OnCreateButtonActions(Actions& actions, const Platform::Bundle*) {
    RequireActivity("The pairing button is built without its activity.");
    AddAction(actions, NewCodeActionId, UiTexts::PairingNewCode());
}

void PairingQrStep::OnGuidedActionClicked(std::shared_ptr<Platform::GuidedAction> action) {
    if (!action) return;
    if (action->GetId() == NewCodeActionId) {
        Kickoff(StartPairingAsync(), ClassName);
        return;
    }
    GuidedStepSupportFragment::OnGuidedActionClicked(action);
}

void PairingQrStep::OnResume() {
    GuidedStep::OnResume();
    // Also starts the first run. After a delivery nothing is started, so a pause while the viewer
    // decides does not bring up a new code; the button still can.
    if (!m_delivered) Kickoff(StartPairingAsync(), ClassName);
}

void PairingQrStep::OnPause() {
    CancelPairing();
    GuidedStep::OnPause();
}

void PairingQrStep::OnDestroy() {
    CancelPairing();
    GuidedStep::OnDestroy();
}

// ---- a run ----

void PairingQrStep::CancelPairing() {
    // No run is active, for example when destroy follows pause.
    if (!m_run) return;
    m_run->Cancel();
    // Cleared at once, not when the coroutine unwinds: IsRunning turns false here, and the old
    // run's RunEnd no longer matches the slot.
    m_run.reset();
}

void PairingQrStep::ShowEnded(std::string codeRow, std::string statusRow) {
    // Takes the old QR code off the screen, so a code that has ended cannot be scanned.
    ShowQr(std::nullopt);
    UpdateAction(CodeRowId, std::move(codeRow), std::string());
    UpdateAction(StatusRowId, std::move(statusRow), std::string());
}

Core::Task<> PairingQrStep::StartPairingAsync() {
    // Held across the awaits, since the coroutine and RunEnd both touch members of the step.
    auto self = std::static_pointer_cast<PairingQrStep>(shared_from_this());
    // Comes before the configuration check, so an earlier run stops even when this one cannot
    // start.
    CancelPairing();
    auto client = OptionalService<BackendClient>();
    if (!client || !client->IsConfigured()) {
        ShowEnded(UiTexts::PairingUnavailable(), std::string());
        co_return;
    }
    ShowQr(std::nullopt);
    UpdateAction(CodeRowId, UiTexts::PairingCodeLabel(), std::string());
    UpdateAction(StatusRowId, UiTexts::PairingWaiting(), std::string());
    auto run = std::make_shared<Core::CancellationTokenSource>();
    m_run = run;
    // Set up before the first await, so the slot is cleared on each way out, cancellation
    // included.
    RunEnd ending{m_run, run};
    const Core::CancellationToken token = run->Token();
    try {
        auto fetching = client->FetchResultAsync(RestartFlag(), token);
        const std::optional<BackendResult> ticket = co_await fetching;
        // The run may have been cancelled while the ticket was under way; going on would overwrite
        // the rows of a newer run.
        if (token.IsCancellationRequested()) co_return;
        // No ticket ends the run without a retry; the next resume or the button starts another.
        if (!ticket) {
            ShowEnded(UiTexts::PairingConnectionProblem(), std::string());
            co_return;
        }
        // Kept for Ticket() after the run ends; the poll loop works on its own copy.
        m_ticket = ticket;
        ShowQr(client->BuildPairingLink(ticket->UserCode));
        UpdateAction(CodeRowId, ticket->UserCode,
                     TextFormat::Format(UiTexts::PairingOpenAddress(), client->DisplayAddress().value_or(std::string())));
        UpdateAction(StatusRowId, UiTexts::PairingWaiting(),
                     FormatRemaining(ticket->ExpiresAt, Core::Clock::Current()->WallNow()));
        auto polling = PollLoopAsync(client, *ticket, token);
        // Awaited here and not kicked off, so m_run stays set and the catch below covers the
        // polling too.
        co_await polling;
    } catch (const Core::OperationCanceledException&) {
        // Pause, destroy or a new run: the run ends quietly.
    }
}

// Ends on a delivery, an expiry, an invalid answer or a cancellation. Waiting and connection
// trouble only update the status row and go round again.
Core::Task<> PairingQrStep::PollLoopAsync(std::shared_ptr<BackendClient> client, BackendResult ticket,
                                          Core::CancellationToken token) {
    auto self = std::static_pointer_cast<PairingQrStep>(shared_from_this());
    while (true) {
        auto asking = client->PollAsync(ticket, token);
        PairingPollResult answer = co_await asking;
        // Throws before a row is touched, so a late answer to a cancelled run changes nothing on
        // screen. StartPairingAsync catches the exception.
        token.ThrowIfCancellationRequested();
        // One reading serves both the minutes shown and the expiry test below, so the two agree.
        const auto now = Core::Clock::Current()->WallNow();
        switch (answer.Status) {
            case PairingPollStatus::Completed:
                // A completed answer without a payload is treated as still waiting.
                if (answer.Payload) {
                    // Set before the dialog opens, so that a resume from then on finds it.
                    m_delivered = true;
                    // The loop cancels its own run: IsRunning is false while the viewer decides,
                    // and the token is not used again before the return.
                    CancelPairing();
                    OfferDelivery(*answer.Payload);
                    co_return;
                }
                UpdateAction(StatusRowId, UiTexts::PairingWaiting(), FormatRemaining(ticket.ExpiresAt, now));
                break;
            case PairingPollStatus::Expired:
                ShowEnded(UiTexts::PairingCodeExpired(), UiTexts::PairingRequestNewCode());
                co_return;
            case PairingPollStatus::Invalid:
                ShowEnded(UiTexts::PairingInvalidAnswer(), std::string());
                co_return;
            case PairingPollStatus::Unavailable:
                UpdateAction(StatusRowId, UiTexts::PairingConnectionProblem(), FormatRemaining(ticket.ExpiresAt, now));
                break;
            default:
                UpdateAction(StatusRowId, UiTexts::PairingWaiting(), FormatRemaining(ticket.ExpiresAt, now));
                break;
        }
        // Tested after the answer is handled, so a delivery in the last poll still counts. It also
        // ends the run by the local clock when the backend keeps answering that it waits.
        if (now >= ticket.ExpiresAt) {
            ShowEnded(UiTexts::PairingCodeExpired(), UiTexts::PairingRequestNewCode());
            co_return;
        }
        // The 3 seconds start after the answer, so polls lie that far apart plus the request's own
        // time. A cancelled token cuts the wait short.
        auto waiting = Core::Task<>::Delay(PollInterval, token);
        co_await waiting;
    }
}

void PairingQrStep::ShowQr(const std::optional<std::string>& link) {
    auto activity = HostActivity();
    Platform::ImageView* icon = m_guidanceStylist ? m_guidanceStylist->GetIconView() : nullptr;
    // Without an activity or an icon view there is nothing to draw on, and the run goes on with
    // the text rows alone.
    if (!activity || !icon) return;
    const int size = QrSizePixels(activity->GetResources().GetDisplayMetrics().Density);
    // A missing link, an empty one or a bitmap that could not be made falls through to the
    // standard icon.
    if (link && !link->empty()) {
        if (auto bitmap = QrCodeImage::Create(*link, size)) {
            icon->SetImageBitmap(bitmap);
            icon->SetContentDescription(UiTexts::PairingQrDescription());
            icon->SetVisibility(Platform::View::Visible);
            return;
        }
    }
    icon->SetImageDrawable(AppDrawables::GetGuidanceIcon(activity.get()));
    // Otherwise the standard icon would still be described as the QR code.
    icon->SetContentDescription(std::nullopt);
}

// ---- the delivery ----

void PairingQrStep::OfferDelivery(const PairingPayload& payload) {
    auto activity = HostActivity();
    if (!activity) return;
    const auto entries = BackendPairing::MapSettings(payload, BackendPairing::LocalizedLabel);
    // With nothing to apply the viewer gets a message only; the step stays open and m_delivered
    // stays set.
    if (entries.empty()) {
        Dialogs::ShowMessage(activity.get(), UiTexts::PairingTitle(), UiTexts::PairingNothingToApply());
        return;
    }
    std::string message;
    for (const auto& entry : entries) {
        // The separator goes before each entry but the first, so two entries give "A: 1", a line
        // break and "B: 2" with none at the end.
        if (!message.empty()) message += LineSeparator;
        message += entry.Label + EntrySeparator + entry.DisplayText;
    }
    // Weak, so an open dialog does not keep the step alive; if the step is gone, confirming does
    // nothing. The payload is captured as a copy because the parameter is a reference that ends
    // with this call.
    std::weak_ptr<PairingQrStep> weak = std::static_pointer_cast<PairingQrStep>(shared_from_this());
    Dialogs::ShowConfirm(activity.get(), UiTexts::PairingApplyQuestion(), std::move(message), UiTexts::PairingApply(),
                         [weak, payload] {
                             if (auto self = weak.lock()) Kickoff(self->ApplyDeliveryAsync(payload), ClassName);
                         });
}

Core::Task<> PairingQrStep::ApplyDeliveryAsync(PairingPayload payload) {
    auto self = std::static_pointer_cast<PairingQrStep>(shared_from_this());
    try {
        auto services = MainApplication::RequireServices();
        auto store = services->GetRequiredService<Core::ISettingsStore>();
        auto settings = services->GetRequiredService<Core::IAppSettings>();
        // May be null, unlike the two required services above, and is passed on as it is.
        auto source = OptionalService<Core::IStreamSource>();
        const Core::PreferenceKeys keys;
        BackendPairing::SourceSignIn signIn = [](std::shared_ptr<Core::IStreamSource> signInSource,
                                                 std::shared_ptr<Core::ISettingsStore> signInStore, std::string userName,
                                                 std::string password, Core::CancellationToken token) {
            return AppService::SignInToSourceAsync(std::move(signInSource), std::move(signInStore), std::move(userName),
                                                   std::move(password), token);
        };
        // The rule for which keys a pairing may write. It captures keys by value, so it does not
        // depend on this local.
        BackendPairing::PairableCheck pairable = [keys](std::string_view key) { return keys.IsPairingWritable(key); };
        auto applying = BackendPairing::ApplyPayloadAsync(std::move(payload), store, settings, source, signIn, pairable);
        const BackendSetup setup = co_await applying;
        // A failed sign-in is told and leaves the step open. A delivery that attempted none goes
        // on as applied.
        if (setup.SignInAttempted() && !setup.SignInSucceeded()) {
            ShowToast(UiTexts::PairingSignInFailed(), true);
            co_return;
        }
        ShowToast(TextFormat::Format(UiTexts::PairingApplied(), setup.AppliedCount), true);
        FinishPairing(setup);
    } catch (const Core::IOException&) {
        // FinishPairing is not reached after this or the two failures below, so the step stays
        // open. Other exception types leave through the task.
        ShowToast(UiTexts::PairingCouldNotApply(), true);
    } catch (const Core::InvalidOperationException&) {
        ShowToast(UiTexts::PairingCouldNotApply(), true);
    } catch (const Core::StorageError&) {
        ShowToast(UiTexts::PairingCouldNotApply(), true);
    }
}

void PairingQrStep::FinishPairing(const BackendSetup& setup) {
    // The step may have lost its activity while the settings were written; then it neither
    // restarts nor closes.
    if (!HostActivity()) return;
    // From the start gate, a delivery without a sign-in does not restart the application; the step
    // just closes.
    if (ShouldRestart(RestartFlag(), setup)) {
        RestartApplication();
    } else {
        PopStep();
    }
}

}  // namespace Tavro::App
