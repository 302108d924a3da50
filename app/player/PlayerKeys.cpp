// The player's remote keys: what each key does with and without a focused control, seeking by key
// (single steps, faster while held), the seek bar, play/pause and the buttons' actions.
#include "app/player/PlayerActivity.h"
#include "app/uikit/TextFormat.h"
#include "cast/CastFramework.h"
#include "core/async/Clock.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/player/PlaybackTime.h"
#include "core/player/SeekAcceleration.h"
#include "platform/view/KeyEvent.h"
#include "platform/view/ViewGroup.h"
#include "platform/widget/SeekBar.h"
#include "platform/widget/TextView.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Platform::KeyEvent;
using Resources::UiTexts;
using std::chrono::milliseconds;

// Remote keys, on-screen buttons and the seek bar all end in the same few actions, which go to the
// cast client when there is one and to the local engine otherwise. DispatchKeyEvent first asks
// whether a control has the focus: if so, keys mostly take the platform's normal route, and if
// not, they seek, play or open the menu. Held seek keys pass through SeekByKey, which shares
// SeekHoldStart and LastSeekStepAt with the key-up handling that clears them. SeekBy works out the
// target, sends it on and updates the bar and the thumbnail.
bool PlayerActivity::IsSeekKey(int keyCode) {
    return keyCode == KeyEvent::KeycodeDpadLeft || keyCode == KeyEvent::KeycodeDpadRight ||
           keyCode == KeyEvent::KeycodeMediaRewind || keyCode == KeyEvent::KeycodeMediaFastForward;
}

// Controls absent from the layout are null and skipped. The video container is deliberately not in
// the list: its focus counts as no control being focused. A new focusable control must be added
// here, or the arrows would seek while it has the focus.
bool PlayerActivity::IsAnyControlFocused() const {
    for (const auto& view : {std::static_pointer_cast<Platform::View>(PlayPauseButton),
                             std::static_pointer_cast<Platform::View>(RewindButton),
                             std::static_pointer_cast<Platform::View>(ForwardButton),
                             std::static_pointer_cast<Platform::View>(OptionsButton),
                             std::static_pointer_cast<Platform::View>(PreviousEpisodeButton),
                             std::static_pointer_cast<Platform::View>(NextEpisodeButton),
                             std::static_pointer_cast<Platform::View>(CloseButton),
                             std::static_pointer_cast<Platform::View>(HomeButton),
                             CastButton,
                             std::static_pointer_cast<Platform::View>(SeekBar)}) {
        if (view && view->IsFocused()) return true;
    }
    return false;
}

void PlayerActivity::WireControls() {
    // The views keep these listeners, and the activity keeps the views. A strong reference in the
    // listeners would form a cycle, so each one locks a weak reference when it runs.
    std::weak_ptr<PlayerActivity> weak = Self();
    auto run = [weak](void (PlayerActivity::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    SetUpControl(PlayPauseButton, run(&PlayerActivity::TogglePlayPause));
    SetUpControl(RewindButton, run(&PlayerActivity::SeekBackwardStep));
    SetUpControl(ForwardButton, run(&PlayerActivity::SeekForwardStep));
    SetUpControl(OptionsButton, run(&PlayerActivity::ShowOptionsMenu));
    SetUpControl(PreviousEpisodeButton, [weak] {
        if (auto self = weak.lock()) self->SearchEpisodeSources(-1);
    });
    SetUpControl(NextEpisodeButton, [weak] {
        if (auto self = weak.lock()) self->SearchEpisodeSources(+1);
    });
    if (SeekBar) {
        SeekBar->SetOnSeekBarChangeListener([weak](Platform::SeekBar&, int progress, bool fromUser) {
            if (auto self = weak.lock()) self->SeekToSeconds(progress, fromUser);
        });
    }
    // The video container holds the focus while no control has it, so the arrows seek.
    VideoContainer->SetFocusable(true);
    // The container must be made focusable first, otherwise the request is refused.
    VideoContainer->RequestFocus();
}

bool PlayerActivity::DispatchKeyEvent(const KeyEvent& event) {
    const int code = event.GetKeyCode();
    const bool down = event.GetAction() == KeyEvent::ActionDown;
    if (down) KeepControlsVisible(true);
    // Releasing a seek key ends the hold, so the next press starts from the basic step again. The
    // position text is restored because the accelerated preview wrote over it. This stands before
    // the engine check, so it happens even with no engine.
    if (event.GetAction() == KeyEvent::ActionUp && IsSeekKey(code)) {
        SeekHoldStart.reset();
        LastSeekStepAt.reset();
        RefreshPositionText();
    }
    // Everything below handles key-down events only. Key-up events go on to the base class, even
    // when their key-down was consumed here.
    if (!down || !Engine) return Activity::DispatchKeyEvent(event);
    if (IsAnyControlFocused()) {
        // Down leaves the controls and hands the focus back to the video, after which the arrows
        // seek again. All other keys, media keys included, go to the base class, so focus movement
        // and clicks on the focused control keep working.
        if (code == KeyEvent::KeycodeDpadDown) {
            VideoContainer->RequestFocus();
            return true;
        }
        return Activity::DispatchKeyEvent(event);
    }
    switch (code) {
        case KeyEvent::KeycodeDpadUp:
            // With no button to focus, Up is left to the platform.
            if (!PlayPauseButton) return Activity::DispatchKeyEvent(event);
            KeepControlsVisible(false);
            PlayPauseButton->RequestFocus();
            return true;
        case KeyEvent::KeycodeDpadLeft:
        case KeyEvent::KeycodeMediaRewind:
            return SeekByKey(event, -1);
        case KeyEvent::KeycodeDpadRight:
        case KeyEvent::KeycodeMediaFastForward:
            return SeekByKey(event, +1);
        case KeyEvent::KeycodeDpadCenter:
        case KeyEvent::KeycodeEnter:
            KeepControlsVisible(false);
            // The first press only moves the focus to the button; the next one reaches it as a
            // focused control. Without the button there is nothing to focus, so playback is
            // toggled at once.
            if (PlayPauseButton) {
                PlayPauseButton->RequestFocus();
            } else {
                TogglePlayPause();
            }
            return true;
        case KeyEvent::KeycodeMenu:
            ShowOptionsMenu();
            return true;
        case KeyEvent::KeycodeMediaPlayPause:
            TogglePlayPause();
            return true;
        case KeyEvent::KeycodeMediaStop:
            Finish();
            return true;
        // While casting these go to the receiver, so the TV and the receiver never both play.
        case KeyEvent::KeycodeMediaPlay:
            if (const auto client = GetRemoteMediaClient()) {
                client->Play();
            } else {
                Engine->Play();
            }
            return true;
        case KeyEvent::KeycodeMediaPause:
            if (const auto client = GetRemoteMediaClient()) {
                client->Pause();
            } else {
                Engine->Pause();
            }
            return true;
        case KeyEvent::KeycodeTvZoomMode:
            CycleScaleMode();
            return true;
        default:
            return Activity::DispatchKeyEvent(event);
    }
}

// Consumes the key in every case, even when no seek is made, so that a held arrow does not move
// the focus away from the video.
bool PlayerActivity::SeekByKey(const KeyEvent& event, int direction) {
    const auto now = Core::Clock::Current()->WallNow();
    const milliseconds step = SeekStep;
    // A repeat count of zero marks a fresh press: it seeks one basic step at once and starts both
    // timers for a possible hold.
    if (event.GetRepeatCount() == 0) {
        SeekHoldStart = now;
        LastSeekStepAt = now;
        SeekBy(direction > 0 ? step : -step);
        return true;
    }
    // Without acceleration each repeat event seeks one basic step, so the speed follows the
    // platform's repeat rate.
    if (!AcceleratedSeeking) {
        SeekBy(direction > 0 ? step : -step);
        return true;
    }
    // Repeats can arrive faster than steps are wanted; the early ones are swallowed without
    // seeking.
    if (!Core::SeekAcceleration::IsStepDue(LastSeekStepAt, now)) return true;
    // If no start was recorded for this hold, it counts as just begun.
    const auto held = SeekHoldStart ? std::chrono::duration_cast<milliseconds>(now - *SeekHoldStart) : milliseconds{0};
    const auto grown = Core::SeekAcceleration::StepFor(held);
    // Updated only when a step is really taken, so the pause is measured between seeks and not
    // between repeat events.
    LastSeekStepAt = now;
    const auto target = SeekBy(direction > 0 ? grown : -grown);
    ShowSeekPreview(grown, target);
    return true;
}

// Returns the position it asked for, letting the preview show the same target. With neither a cast
// client nor an engine it does nothing and returns zero.
milliseconds PlayerActivity::SeekBy(milliseconds offset) {
    if (const auto client = GetRemoteMediaClient()) {
        // While casting, position and duration come from this helper rather than directly from the
        // local engine.
        const auto [position, duration] = GetPositionAndDuration();
        const auto target = Core::PlaybackPositions::Offset(position, offset, duration);
        client->Seek(Cast::MediaSeekOptions::Builder().SetPosition(static_cast<std::int64_t>(target.count())).Build());
        // The bar moves to the target right away instead of waiting for a position report from the
        // receiver.
        UpdateSeekBar(target);
        ShowSeekThumbnail(target);
        return target;
    }
    if (!Engine) return milliseconds{0};
    const auto target = Core::PlaybackPositions::Offset(Engine->Position(), offset, Engine->Duration());
    Engine->SeekTo(target);
    UpdateSeekBar(target);
    ShowSeekThumbnail(target);
    return target;
}

// Uses the same basic step as a single key press; the buttons never accelerate.
void PlayerActivity::SeekBackwardStep() { SeekBy(-milliseconds(SeekStep)); }

void PlayerActivity::SeekForwardStep() { SeekBy(milliseconds(SeekStep)); }

void PlayerActivity::UpdateSeekBar(milliseconds position) {
    // A focused bar is under the user's control, and writing to it would pull the thumb away. The
    // bar counts whole seconds with the fraction dropped: 61,900 ms becomes 61.
    if (SeekBar && !SeekBar->HasFocus()) {
        SeekBar->SetProgress(static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(position).count()));
    }
}

void PlayerActivity::ShowSeekPreview(milliseconds step, milliseconds target) {
    if (!PositionText || !Engine) return;
    // The direction is dropped; the text shows only the size of the step, next to the target.
    const auto magnitude = step < milliseconds{0} ? -step : step;
    const std::string stepText =
        magnitude < std::chrono::minutes(1)
            ? TextFormat::Format(UiTexts::PlayerSeekStepSeconds(),
                                 std::chrono::duration_cast<std::chrono::seconds>(magnitude).count())
            : TextFormat::Format(UiTexts::PlayerSeekStepMinutes(),
                                 std::chrono::duration_cast<std::chrono::minutes>(magnitude).count());
    PositionText->SetText(TextFormat::Format(UiTexts::PlayerSeekPreview(), stepText, Core::PlaybackTime::Format(target)));
    KeepControlsVisible(true);
}

void PlayerActivity::RefreshPositionText() {
    if (!PositionText) return;
    const auto [position, duration] = GetPositionAndDuration();
    PositionText->SetText(PositionTextFor(position, duration));
}

void PlayerActivity::SeekToSeconds(int progress, bool fromUser) {
    // UpdateSeekBar also changes the progress, and the listener then reports it as not coming from
    // the user. Without this check, each such update would trigger a seek of its own.
    if (!fromUser) return;
    if (const auto client = GetRemoteMediaClient()) {
        ShowSeekThumbnail(std::chrono::seconds(progress));
        // The receiver expects milliseconds: 90 seconds become 90,000. The value is widened before
        // multiplying, since a 32-bit product would overflow above 2,147,483 seconds.
        client->Seek(Cast::MediaSeekOptions::Builder().SetPosition(static_cast<std::int64_t>(progress) * 1000).Build());
        return;
    }
    if (!Engine) return;
    Engine->SeekTo(std::chrono::seconds(progress));
    ShowSeekThumbnail(std::chrono::seconds(progress));
}

// The receiver toggles by its own state. Locally, every state other than Playing leads to Play, so
// a press while the engine is paused or stopped asks it to start.
void PlayerActivity::TogglePlayPause() {
    if (const auto client = GetRemoteMediaClient()) {
        client->TogglePlayback();
        return;
    }
    if (!Engine) return;
    if (Engine->State() == Core::PlaybackEngineState::Playing) {
        Engine->Pause();
    } else {
        Engine->Play();
    }
}

}  // namespace Tavro::App
