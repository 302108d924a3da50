// The player's reactions to its engine: state and position events turned into screen updates on the
// main thread, the title overlay, the session metadata, the error report and the work done once
// when the stream first plays.
#include <cstdio>
#include <typeinfo>

#include "app/player/PlayerActivity.h"
#include "app/tvhome/MediaSessionController.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/DisplayModeHelper.h"
#include "app/uikit/TextFormat.h"
#include "core/async/Clock.h"
#include "core/catalogue/IStreamSource.h"
#include "core/library/IMediaDetailsStore.h"
#include "core/library/StorageError.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/player/PlaybackRates.h"
#include "core/player/PlaybackTime.h"
#include "core/player/TimeLabels.h"
#include "core/search/EpisodeNavigation.h"
#include "core/search/FileNameFacts.h"
#include "core/settingobjects/DisplayModeSwitchSetting.h"
#include "platform/os/Culture.h"
#include "platform/os/Handler.h"
#include "platform/view/ViewPropertyAnimator.h"
#include "platform/widget/SeekBar.h"
#include "platform/widget/TextView.h"
#include "platform/widget/Toast.h"
#include "platform/widget/VideoSurfaceView.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;
using std::chrono::milliseconds;

namespace {

// Between the parts of the meta line and of the time-labels line.
constexpr const char* PartSeparator = " · ";
// Between the position and the duration.
constexpr const char* PositionSeparator = " / ";

// Pads to two digits and never cuts: 5 gives "05", 12 gives "12" and 105 stays "105". The buffer
// has room for the longest 32-bit value with its sign.
std::string TwoDigits(std::int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// The separator goes in front of a part once some text exists, so the line neither starts nor ends
// with one: "2019" and "45 min" become "2019 · 45 min". An empty list gives an empty text.
std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

// A short form for the log, such as "1920x1080 h264", or "none" for a stream without video
// details.
std::string VideoText(const Core::MediaDetails& details) {
    if (!details.Video) return "none";
    const auto& video = *details.Video;
    return std::to_string(video.Width) + "x" + std::to_string(video.Height) + " " + video.Codec.value_or("");
}

}  // namespace

// ---- events ----

void PlayerActivity::SubscribeEngineEvents() {
    if (!Engine) return;
    // The engine keeps the handlers, so they hold the screen weakly; otherwise a subscription
    // would keep a closed screen alive.
    std::weak_ptr<PlayerActivity> weak = Self();
    StateChangedToken = Engine->StateChanged().Subscribe(
        [weak](Core::IPlaybackEngine& sender, const Core::PlaybackStateChange& change) {
            if (auto self = weak.lock()) self->OnEngineStateChanged(sender, change);
        });
    PositionChangedToken = Engine->PositionChanged().Subscribe(
        [weak](Core::IPlaybackEngine& sender, const Core::PlaybackPositionChange& change) {
            if (auto self = weak.lock()) self->OnEnginePositionChanged(sender, change);
        });
}

void PlayerActivity::UnsubscribeEngineEvents() {
    // The tokens belong to the current engine, so this has to run while Engine still points to the
    // one that was subscribed to.
    if (!Engine) return;
    if (StateChangedToken.IsValid()) Engine->StateChanged().Unsubscribe(StateChangedToken);
    if (PositionChangedToken.IsValid()) Engine->PositionChanged().Unsubscribe(PositionChangedToken);
    // Cleared so that a second call does not hand back the same tokens again.
    StateChangedToken = {};
    PositionChangedToken = {};
}

void PlayerActivity::OnEngineStateChanged(Core::IPlaybackEngine&, const Core::PlaybackStateChange& change) {
    // Any thread: only the state is taken along.
    if (!MainHandler) return;
    std::weak_ptr<PlayerActivity> weak = Self();
    // Copied out, because the change is a reference that need not outlive this callback, while the
    // posted action runs later.
    const auto state = change.State;
    MainHandler->Post(ActionRunnable([weak, state] {
        auto self = weak.lock();
        // Checked when the action runs, not when it is posted: the screen can be destroyed while
        // the action waits in the queue.
        if (self && !self->IsDestroyed()) self->ApplyEngineState(state);
    }));
}

void PlayerActivity::OnEnginePositionChanged(Core::IPlaybackEngine& sender, const Core::PlaybackPositionChange& change) {
    // Any thread: the duration and state are read here, where the engine allows it.
    if (!MainHandler) return;
    const auto position = change.Position;
    // Asked of the sender rather than of the screen's Engine field, which the main thread may
    // change meanwhile. Position, duration and state then travel together as one snapshot.
    const auto duration = sender.Duration();
    const auto state = sender.State();
    std::weak_ptr<PlayerActivity> weak = Self();
    MainHandler->Post(ActionRunnable([weak, position, duration, state] {
        auto self = weak.lock();
        if (self && !self->IsDestroyed()) self->ApplyPositionUpdate(position, duration, state);
    }));
}

// ---- state ----

void PlayerActivity::ApplyEngineState(Core::PlaybackEngineState state) {
    using S = Core::PlaybackEngineState;
    RefreshStats();
    // Read once and used for both the media session and the time labels, so the two show the same
    // moment.
    const auto position = Engine ? Engine->Position() : milliseconds{0};
    // Keep-screen-on while something is (about to be) shown.
    SetKeepScreenOn(state == S::Opening || state == S::Playing || state == S::Buffering);
    if (PlayPauseButton) {
        PlayPauseButton->SetText(state == S::Playing ? UiTexts::PlayerPlayingGlyph() : UiTexts::PlayerPlayPauseGlyph());
    }
    // Just these two states change the setting; opening and buffering leave it as it was.
    if (state == S::Paused) KeepControlsVisible(false);
    if (state == S::Playing) KeepControlsVisible(true);
    if (state == S::Opening) {
        SetStatusText(UiTexts::PlayerOpening());
    } else if (state == S::Buffering) {
        SetStatusText(UiTexts::PlayerBuffering());
    } else {
        // Any state other than opening and buffering removes the line, so a message cannot stay
        // over a running or failed stream.
        HideStatusText();
    }
    // Playing comes back after each pause or buffering; the flag keeps the work below to the first
    // time. It is set before the calls, and the tasks are started without waiting for them.
    if (state == S::Playing && !FirstPlayDone) {
        FirstPlayDone = true;
        OnPlaybackStartedAsync();
        LoadPlaybackExtrasAsync();
        RecordPlaybackStartAsync();
    }
    if (MediaSession) MediaSession->UpdatePlaybackState(state, position);
    UpdateTimeLabels(position, state);
    // The duration may still be unknown when Playing first arrives. Until a positive one is found,
    // each Playing state tries again; after that the metadata is not published from here any more.
    if (state == S::Playing && !DurationPublished && Engine) {
        const auto duration = Engine->Duration();
        if (duration && duration->count() > 0) {
            DurationPublished = true;
            PublishSessionMetadata();
        }
    }
    // One failure can be reported through several Error states, so the first one sets the flag.
    // RecoveryBusy holds further reports back while the error dialog is open. Choosing to reload
    // clears the flag, which lets a new failure be reported.
    if (state == S::Error && !ErrorHandled && !RecoveryBusy) {
        ErrorHandled = true;
        Log.Warning("The playback of {Key} ({Name}) failed", StreamKey, StreamName);
        // The dialog is shown when another source can be tried; otherwise the viewer gets a toast
        // and the screen stays open.
        if (CanTryOtherSource()) {
            ShowPlaybackError(UiTexts::PlayerPlaybackError(), true);
        } else {
            Platform::Toast::MakeText(this, UiTexts::PlayerPlaybackError(), Platform::Toast::LengthLong)->Show();
        }
    }
    // The end is handled once, since OnPlaybackEndedAsync searches for the next episode and
    // finishes the screen.
    if (state == S::Ended && !EndHandled) {
        EndHandled = true;
        OnPlaybackEndedAsync();
    }
}

// ---- position ----

std::string PlayerActivity::PositionTextFor(milliseconds position, std::optional<milliseconds> duration) {
    // An unknown duration shows the placeholder after the separator, so the text keeps its
    // two-part form.
    return Core::PlaybackTime::Format(position) + PositionSeparator +
           (duration ? Core::PlaybackTime::Format(*duration) : UiTexts::PlayerPositionPlaceholder());
}

void PlayerActivity::ApplyPositionUpdate(milliseconds position, std::optional<milliseconds> duration,
                                         Core::PlaybackEngineState state) {
    // After Stop the engine may still report the old stream's last position: not shown.
    if (state == Core::PlaybackEngineState::Idle) return;
    // While a held seek is in progress the text is left alone, or the engine's position would
    // overwrite it.
    if (PositionText && !SeekHoldStart) PositionText->SetText(PositionTextFor(position, duration));
    // The bar counts whole seconds, cut and not rounded: 90,500 ms gives a maximum of 90, and a
    // position of 45,900 ms gives 45. A duration under one second would make the maximum 0, so the
    // bar is left as it is.
    if (SeekBar && duration && *duration >= std::chrono::seconds(1)) {
        SeekBar->SetMax(static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(*duration).count()));
        // With the focus on the bar, the viewer may be choosing a position; moving the progress
        // would take it away from them.
        if (!SeekBar->HasFocus()) {
            SeekBar->SetProgress(static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(position).count()));
        }
    }
    UpdateTimeLabels(position, state);
    if (MediaSession) MediaSession->UpdatePlaybackState(state, position);
}

void PlayerActivity::UpdateTimeLabels(milliseconds position, Core::PlaybackEngineState state) {
    if (!TimeLabelsText) return;
    // The rate goes into the computation as well as the text, because faster playback reaches the
    // end sooner.
    const double rate = GetPlaybackRate();
    const auto info = Core::TimeLabels::Compute(position, Engine ? Engine->Duration() : std::nullopt,
                                                Core::Clock::Current()->WallNow(), state, rate);
    // Gone rather than blank, so an old text cannot stay on the screen when there is nothing to
    // show.
    if (!info.Visible) {
        TimeLabelsText->SetVisibility(Platform::View::Gone);
        return;
    }
    std::string remaining;
    // Zero parts are left out: 1 h 20 min uses both values, 2 h 0 min the hours alone, and 0 h 5
    // min the minutes alone. With both at zero, the minutes text shows 0.
    if (info.Hours > 0 && info.Minutes > 0) {
        remaining = TextFormat::Format(UiTexts::PlayerRemainingHoursMinutes(), info.Hours, info.Minutes);
    } else if (info.Hours > 0) {
        remaining = TextFormat::Format(UiTexts::PlayerRemainingHours(), info.Hours);
    } else {
        remaining = TextFormat::Format(UiTexts::PlayerRemainingMinutes(), info.Minutes);
    }
    const auto ends = TextFormat::Format(UiTexts::PlayerEndsAt(),
                                         Platform::Culture::FormatDateTime(info.EndsAt, 't', Platform::Culture::Current()));
    std::string line = remaining + PartSeparator + ends;
    // Normal speed is not mentioned. At another rate its label comes first, followed by the
    // remaining time and the end time.
    if (rate != 1.0) line = Core::PlaybackRates::Label(rate) + PartSeparator + line;
    TimeLabelsText->SetText(line);
    TimeLabelsText->SetVisibility(Platform::View::Visible);
}

// ---- title overlay ----

void PlayerActivity::FadeIn(Platform::View& view, milliseconds duration) {
    // Made transparent before it becomes visible; in the other order the view could flash at full
    // strength before the fade.
    view.SetAlpha(0.0f);
    view.SetVisibility(Platform::View::Visible);
    view.Animate().Alpha(1.0f).SetDuration(duration);
}

// Adds two parts when both ratings exist, one when there is just the fallback, and none otherwise,
// so the meta line gets no empty places.
void PlayerActivity::AddRatingParts(std::vector<std::string>& parts, const Core::CatalogTitle& details) {
    const auto figures = Core::CatalogTitle::GetRatings(details);
    if (Core::TitleRatings::HasPair(figures)) {
        parts.push_back(TextFormat::Format(UiTexts::PlayerRatingFirst(), *figures.First));
        parts.push_back(TextFormat::Format(UiTexts::PlayerRatingSecond(), *figures.Second));
    } else if (figures.Fallback) {
        parts.push_back(TextFormat::Format(UiTexts::PlayerRatingFallback(), *figures.Fallback));
    }
}

void PlayerActivity::ShowTitleOverlay() {
    // Without details nothing changes, and the overlay keeps what it showed before.
    if (!TitleDetails || !TitleText) return;
    const auto& details = *TitleDetails;
    std::vector<std::string> parts;
    if (const auto year = details.Year()) parts.push_back(std::to_string(*year));
    const auto episode = details.Episode();
    // The episode's own runtime goes before the title's: an episode of 42 minutes in a series
    // listed with 50 shows 42.
    std::optional<std::int32_t> runtime = episode && episode->RuntimeMinutes ? episode->RuntimeMinutes : details.RuntimeMinutes();
    if (runtime) parts.push_back(TextFormat::Format(UiTexts::PlayerRuntime(), *runtime));
    AddRatingParts(parts, details);

    std::string title = !details.Name().empty() ? details.Name() : StreamName;
    // Both numbers must be known. Season 2, episode 5 adds " · S02E05", followed by the episode's
    // name if the details have one.
    if (EpisodeNumbers && EpisodeNumbers->Season && EpisodeNumbers->Episode) {
        title += " · S" + TwoDigits(*EpisodeNumbers->Season) + "E" + TwoDigits(*EpisodeNumbers->Episode);
        if (episode && episode->Name && !episode->Name->empty()) title += PartSeparator + *episode->Name;
    }
    // Compared with the text on the screen, so a repeated call with the same title does not fade
    // it out and in again.
    const bool changed = TitleText->GetText() != title;
    if (changed) {
        // The text is exchanged when the fade-out has ended, by which time the view may be gone;
        // the weak pointer then makes the action do nothing.
        std::weak_ptr<Platform::TextView> weakTitle = TitleText;
        ActionRunnable showNew([weakTitle, title] {
            if (auto view = weakTitle.lock()) {
                view->SetText(title);
                view->Animate().Alpha(1.0f).SetDuration(milliseconds{120});
            }
        });
        // The old title fades out for 120 ms, and the end action sets the new text and fades it in
        // for another 120 ms. Setting the text here would show the new title during the fade-out.
        TitleText->Animate().Alpha(0.0f).SetDuration(milliseconds{120}).WithEndAction(showNew);
    }
    if (MetaText && !parts.empty()) {
        MetaText->SetText(Join(parts, PartSeparator));
        FadeIn(*MetaText, milliseconds{220});
    }
    // The file line follows the title: it is set and faded in when the title changes, not on a
    // mere refresh.
    if (FileText && changed && !StreamName.empty()) {
        FileText->SetText(StreamName);
        FadeIn(*FileText, milliseconds{220});
    }
    // Both calls read TitleDetails, so they are repeated here with the details now known.
    PublishSessionMetadata();
    UpdateEpisodeButtons();
}

void PlayerActivity::PublishSessionMetadata() {
    if (!MediaSession) return;
    // Can be called before the details arrive; the stream name serves as the title until then.
    std::optional<std::string> title = TitleDetails ? TitleDetails->Name() : StreamName;
    std::optional<std::string> second;
    const auto episode = TitleDetails ? TitleDetails->Episode() : std::nullopt;
    // The second line is the episode, such as "S02E05" with its name, or else the year. With
    // neither it stays unset.
    if (episode) {
        second = "S" + TwoDigits(episode->Season) + "E" + TwoDigits(episode->Episode);
        if (episode->Name && !episode->Name->empty()) *second += PartSeparator + *episode->Name;
    } else if (TitleDetails && TitleDetails->Year()) {
        second = std::to_string(*TitleDetails->Year());
    }
    std::optional<std::string> artwork;
    // The poster goes before the backdrop, and the stream's link address is the last resort.
    if (TitleDetails && TitleDetails->PosterUri()) {
        artwork = TitleDetails->PosterUri();
    } else if (TitleDetails && TitleDetails->BackdropUri()) {
        artwork = TitleDetails->BackdropUri();
    } else {
        artwork = StreamLinkAddress;
    }
    // The duration may be missing this early; ApplyEngineState publishes again once the engine
    // reports one.
    MediaSession->UpdateMetadata(title, second, Engine ? Engine->Duration() : std::nullopt, artwork);
}

void PlayerActivity::UpdateEpisodeButtons() {
    if (!PreviousEpisodeButton && !NextEpisodeButton) return;
    // A missing season or episode counts as 0, and 0 is not accepted as a known number, so in both
    // cases the two buttons are hidden.
    const bool known = EpisodeNumbers && EpisodeNumbers->Season.value_or(0) > 0 && EpisodeNumbers->Episode.value_or(0) > 0;
    if (PreviousEpisodeButton) {
        PreviousEpisodeButton->SetVisibility(known && Core::EpisodeNavigation::HasPreviousEpisode(*EpisodeNumbers)
                                                 ? Platform::View::Visible
                                                 : Platform::View::Gone);
    }
    if (NextEpisodeButton) {
        // The check for the last episode also looks at the title's details, so its result can
        // change when they arrive; ShowTitleOverlay therefore calls this method again.
        NextEpisodeButton->SetVisibility(known && !Core::EpisodeNavigation::IsLastEpisode(*EpisodeNumbers, TitleDetails)
                                             ? Platform::View::Visible
                                             : Platform::View::Gone);
    }
}

// ---- picture format, wanted subtitles ----

std::optional<std::string> PlayerActivity::GetUnsupportedFormatLabel(const std::string& streamName) {
    // A label comes back when the name shows a picture format and the display is known not to
    // support it. An empty name, a name without such a format or a display whose abilities are
    // unknown gives no label.
    if (streamName.empty()) return std::nullopt;
    auto label = Core::PictureFormats::LabelOf(streamName);
    if (!label) return std::nullopt;
    if (DisplayCapabilities::SupportsOrUnknown(this)) return std::nullopt;
    return label;
}

void PlayerActivity::WarnIfFormatUnsupported(const std::string& streamName) {
    const auto label = GetUnsupportedFormatLabel(streamName);
    // The viewer is warned, but playback is not stopped or changed.
    if (!label) return;
    Platform::Toast::MakeText(this, TextFormat::Format(UiTexts::PlayerUnsupportedFormat(), *label),
                              Platform::Toast::LengthLong)
        ->Show();
    Log.Information("{Name} is in a picture format the display may not show: {Format}", streamName, *label);
}

// Depends on the track snapshot that the first-play work fills in, so the answer is false before
// that. Languages are compared as exact text, and tracks without one are passed over.
bool PlayerActivity::HasWantedSubtitleTrack() const {
    if (!WantedSubtitleLanguage || !TrackDetailsSnapshot || TrackDetailsSnapshot->SubtitleTracks.empty()) return false;
    for (const auto& entry : TrackDetailsSnapshot->SubtitleTracks) {
        if (entry.Language && !entry.Language->empty() && *entry.Language == *WantedSubtitleLanguage) return true;
    }
    return false;
}

// ---- errors ----

void PlayerActivity::ShowPlaybackError(const std::string& message, bool offerOtherSource) {
    if (RecoveryBusy) return;
    // Set before the dialog opens, so an error arriving meanwhile does not open a second one.
    RecoveryBusy = true;
    std::vector<std::string> choices;
    if (offerOtherSource) choices.push_back(UiTexts::PlayerTryOtherSource());
    choices.push_back(UiTexts::PlayerReloadHere());
    choices.push_back(UiTexts::PlayerLeave());
    std::weak_ptr<PlayerActivity> weak = Self();
    auto dialog = Dialogs::ShowTextList(this, message, choices, [weak, offerOtherSource](int index) {
        auto self = weak.lock();
        if (!self || self->IsDestroyed()) return;
        // Both flags are cleared before the choice is carried out, so a failure of the new attempt
        // can be reported.
        self->RecoveryBusy = false;
        self->PlaybackErrorShowing = false;
        // Brings both lists to the same numbering. Without the offer of another source the list
        // starts with reload, so index 0 becomes choice 1 and index 1 becomes choice 2, leaving.
        const int choice = offerOtherSource ? index : index + 1;
        if (choice == 0) {
            self->Log.Information("Another source was asked for {Key}", self->StreamKey);
            self->TryNextSourceAsync();
        } else if (choice == 1) {
            // A second failure of the reloaded stream is reported again.
            self->ErrorHandled = false;
            // The position is read before the reload starts, so that playback can resume there;
            // without an engine no position is passed.
            std::optional<milliseconds> at;
            if (self->Engine) at = self->Engine->Position();
            self->ReloadPlaybackAsync(at);
        } else {
            self->Finish();
        }
    });
    // With no dialog there is no callback to clear the flag, and a flag left set would silence
    // later errors.
    if (!dialog) {
        RecoveryBusy = false;
        return;
    }
    PlaybackErrorShowing = true;
    // Covers closing the dialog without a choice, for example with BACK.
    dialog->SetOnDismissListener([weak](Platform::DialogInterface&) {
        if (auto self = weak.lock()) {
            self->RecoveryBusy = false;
            self->PlaybackErrorShowing = false;
        }
    });
}

// ---- first play ----

Core::Task<> PlayerActivity::OnPlaybackStartedAsync() {
    // ApplyEngineState does not wait for this task, so the coroutine holds the screen itself.
    auto self = Self();
    // The exact type is compared, not just a base class, which makes the static cast below valid.
    // Other engines end here without track details, and without a source or a stream key there is
    // nothing to save them under.
    if (!self->Engine || typeid(*self->Engine) != typeid(Playback::LibVlc::LibVlcPlaybackEngine) || !self->StreamDetails ||
        !self->Source || self->StreamKey.empty()) {
        co_return;
    }
    // Copied at the start, so that the log lines after the waits name the stream this work began
    // with.
    const std::string name = self->StreamName;
    try {
        auto engine = std::static_pointer_cast<Playback::LibVlc::LibVlcPlaybackEngine>(self->Engine);
        auto details = engine->GetTrackDetails();
        if (!details) {
            self->Log.Debug("No track details of {Name}", name);
            co_return;
        }
        auto save = self->StreamDetails->SaveMediaDetailsAsync(self->Source->Id(), self->StreamKey, *details);
        co_await save;
        // Every wait in this method is followed by this check, because the screen may be destroyed
        // while the task is suspended.
        if (self->IsDestroyed()) co_return;
        // From here on HasWantedSubtitleTrack can find the stream's subtitle tracks.
        self->TrackDetailsSnapshot = details;
        self->Log.Information("Tracks of {Name}: video {Video}, {Audio} audio, {Subtitles} subtitle", name,
                              VideoText(*details), static_cast<std::int64_t>(details->AudioTracks.size()),
                              static_cast<std::int64_t>(details->SubtitleTracks.size()));
        // The track choices are restored first and the display mode is set afterwards, each
        // awaited in turn.
        auto restore = self->RestoreTrackChoicesAsync(*details);
        co_await restore;
        if (self->IsDestroyed()) co_return;
        auto display = self->ApplyDisplayModeAsync(*details);
        co_await display;
    } catch (const std::exception& error) {
        // Caught here because no caller awaits the task. Playback goes on; the steps after the
        // failed one are skipped.
        self->Log.Warning(error, "The first-play work of {Name} failed", name);
    }
}

// The details are taken by value, so the coroutine has its own copy after it is suspended.
Core::Task<> PlayerActivity::ApplyDisplayModeAsync(Core::MediaDetails details) {
    auto self = Self();
    // A mode that has been applied is kept, so a further call does not switch the display again.
    if (!self->DisplayMode || self->AppliedDisplayMode) co_return;
    // The mode is chosen by frame rate; a stream that does not report one leaves the display as it
    // is.
    if (!details.Video || !details.Video->FrameRate) co_return;
    const double frameRate = *details.Video->FrameRate;
    try {
        if (!self->Settings) co_return;
        const Core::DisplayModeSwitchSetting setting(self->Settings);
        auto enabled = setting.GetAsync();
        if (!co_await enabled) co_return;
        if (self->IsDestroyed()) co_return;
        // Null without a video view; the helper then gets the frame rate alone.
        Platform::Surface* surface = self->VideoView ? &self->VideoView->GetSurface() : nullptr;
        self->AppliedDisplayMode = self->DisplayMode->ApplyBestMode(frameRate, surface);
    } catch (const std::exception& error) {
        // Logged as information and not passed on, since the stream plays on in the current mode.
        self->Log.Log(Core::LogLevel::Information, error, "The display mode for {Rate} fps could not be set", frameRate);
    }
}

}  // namespace Tavro::App
