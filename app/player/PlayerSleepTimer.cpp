// The player's sleep timer: a timed stop (with a warning shortly before it) or a stop at the end of
// the item, chosen from the options menu. It lives only as long as the screen.
#include <algorithm>

#include "app/player/PlayerActivity.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "cast/CastFramework.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/async/Clock.h"
#include "platform/os/Handler.h"
#include "platform/widget/AlertDialog.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;
using std::chrono::milliseconds;

// Gives the bare name of an option, which the picker uses as its label and the confirmation and
// menu texts build into their own sentences. Options with a duration are shown in whole minutes.
std::string PlayerActivity::SleepTimerOptionText(Core::SleepTimerOption option) {
    if (const auto duration = Core::SleepTimerOptions::DurationOf(option)) {
        return TextFormat::Format(UiTexts::PlayerSleepTimerMinutes(),
                                  static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::minutes>(*duration).count()));
    }
    if (option == Core::SleepTimerOption::EndOfItem) return UiTexts::PlayerSleepTimerEndOfItem();
    return UiTexts::PlayerSleepTimerOff();
}

std::string PlayerActivity::SleepTimerConfirmText(Core::SleepTimerOption option) {
    if (option == Core::SleepTimerOption::Off) return UiTexts::PlayerSleepTimerTurnedOff();
    if (option == Core::SleepTimerOption::EndOfItem) return UiTexts::PlayerSleepTimerStopAtEnd();
    return TextFormat::Format(UiTexts::PlayerSleepTimerStopIn(), SleepTimerOptionText(option));
}

std::string PlayerActivity::SleepTimerMenuText() const {
    if (SleepTimer.Option == Core::SleepTimerOption::Off) return UiTexts::PlayerSleepTimer();
    return TextFormat::Format(UiTexts::PlayerSleepTimerFormat(), SleepTimerOptionText(SleepTimer.Option));
}

void PlayerActivity::ShowSleepTimerPicker() {
    std::vector<Core::SleepTimerOption> choices;
    // Turning the timer off is offered only while one is set, and then comes first: Off has index
    // 0 and the regular options start at 1.
    if (SleepTimer.Option != Core::SleepTimerOption::Off) choices.push_back(Core::SleepTimerOption::Off);
    for (const auto option : Core::SleepTimerOptions::All()) choices.push_back(option);
    std::vector<std::string> labels;
    int selected = -1;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        labels.push_back(SleepTimerOptionText(choices[i]));
        // Keeps the first match; -1 leaves the list without a selection.
        if (selected < 0 && choices[i] == SleepTimer.Option) selected = static_cast<int>(i);
    }
    std::weak_ptr<PlayerActivity> weak = Self();
    // The callback owns a copy of the choices, so the index still fits the list on display even if
    // the timer has changed since it opened.
    Dialogs::ShowSingleChoice(this, UiTexts::PlayerSleepTimerPickerTitle(), labels, selected, [weak, choices](int index) {
        auto self = weak.lock();
        if (!self || self->IsDestroyed() || index < 0 || index >= static_cast<int>(choices.size())) return;
        self->SetSleepTimer(choices[index]);
    });
}

// The one way to start, replace or turn off the timer. Time counts from now, so choosing the same
// option again starts it afresh. A warning still open belongs to the old timer and is closed
// before the new one is scheduled.
void PlayerActivity::SetSleepTimer(Core::SleepTimerOption option) {
    SleepTimer = Core::SleepTimerOptions::Start(option, Core::Clock::Current()->WallNow());
    SleepTimerWarningShown = false;
    DismissSleepTimerWarning();
    ScheduleSleepTimer();
    Platform::Toast::MakeText(this, SleepTimerConfirmText(option), Platform::Toast::LengthShort)->Show();
}

void PlayerActivity::ScheduleSleepTimer() {
    // Comes before the return below, so that changing to an option without a stop time also
    // removes the callbacks of the previous timer.
    CancelSleepTimerCallbacks();
    if (!SleepTimer.StopAt) return;
    if (!SleepTimerHandler) SleepTimerHandler = std::make_unique<Platform::Handler>();
    std::weak_ptr<PlayerActivity> weak = Self();
    const auto now = Core::Clock::Current()->WallNow();
    // Both delays are measured from the same moment. With a stop in 30 minutes and a WarningLead
    // of 1 minute, the warning would come after 29 and the stop after 30. If no more than the lead
    // remains, no warning is posted.
    const auto untilWarning =
        std::chrono::duration_cast<milliseconds>((*SleepTimer.StopAt - Core::SleepTimerOptions::WarningLead) - now);
    if (untilWarning > milliseconds{0}) {
        SleepTimerWarningAction = ActionRunnable([weak] {
            if (auto self = weak.lock(); self && !self->IsDestroyed()) self->ShowSleepTimerWarning();
        });
        SleepTimerHandler->PostDelayed(SleepTimerWarningAction, untilWarning);
    }
    const auto untilStop = std::chrono::duration_cast<milliseconds>(*SleepTimer.StopAt - now);
    // Like the warning, this holds the screen weakly, so a waiting callback does not keep a closed
    // player in memory.
    SleepTimerExpiryAction = ActionRunnable([weak] {
        if (auto self = weak.lock(); self && !self->IsDestroyed()) self->OnSleepTimerExpired();
    });
    // A stop time already past gives a delay of zero: the stop is still posted and does not run
    // inside this call.
    SleepTimerHandler->PostDelayed(SleepTimerExpiryAction, std::max(milliseconds{0}, untilStop));
}

// The handler finds a callback by the runnable itself, so the two fields must hold exactly the
// ones that were posted until they are removed here. Can be called at any time, also before the
// handler exists.
void PlayerActivity::CancelSleepTimerCallbacks() {
    if (SleepTimerHandler) {
        if (SleepTimerWarningAction) SleepTimerHandler->RemoveCallbacks(SleepTimerWarningAction);
        if (SleepTimerExpiryAction) SleepTimerHandler->RemoveCallbacks(SleepTimerExpiryAction);
    }
    SleepTimerWarningAction = ActionRunnable();
    SleepTimerExpiryAction = ActionRunnable();
}

void PlayerActivity::ShowSleepTimerWarning() {
    // One warning per timer: the mark is cleared only by SetSleepTimer. A timer without a stop
    // time has nothing to warn about.
    if (SleepTimerWarningShown || !SleepTimer.StopAt) return;
    SleepTimerWarningShown = true;
    std::weak_ptr<PlayerActivity> weak = Self();
    SleepTimerWarningDialog = Dialogs::ShowConfirm(
        this, UiTexts::PlayerSleepTimerWarningTitle(), UiTexts::PlayerSleepTimerWarningMessage(),
        UiTexts::PlayerSleepTimerKeepWatching(),
        [weak] {
            // Keeping on watching turns the timer off altogether rather than extending it. The
            // other button has only a label and no action, so the stop still comes.
            if (auto self = weak.lock(); self && !self->IsDestroyed()) self->SetSleepTimer(Core::SleepTimerOption::Off);
        },
        true, UiTexts::PlayerSleepTimerDismiss());
}

void PlayerActivity::OnSleepTimerExpired() {
    // The timer is off before anything else happens, so the menu no longer shows it as running.
    SleepTimer = Core::SleepTimerState::Off();
    DismissSleepTimerWarning();
    CancelSleepTimerCallbacks();
    Log.Information("The sleep timer stopped {Key}", StreamKey);
    // While casting, the receiver plays the film and pausing the local engine would not stop it,
    // so both are paused.
    if (const auto client = GetRemoteMediaClient()) client->Pause();
    if (Engine) Engine->Pause();
    // The task can be dropped: the position is read during this call, and an unfinished save is
    // listed for DrainProgressSaves.
    SaveProgressAsync(false);
    // Without this the display would stay on after the stop.
    SetKeepScreenOn(false);
    Platform::Toast::MakeText(this, UiTexts::PlayerSleepTimerStopped(), Platform::Toast::LengthLong)->Show();
}

// Dismisses only a dialog still on display, but drops the reference in either case, so it may be
// called repeatedly.
void PlayerActivity::DismissSleepTimerWarning() {
    if (SleepTimerWarningDialog && SleepTimerWarningDialog->IsShowing()) SleepTimerWarningDialog->Dismiss();
    SleepTimerWarningDialog.reset();
}

}  // namespace Tavro::App
