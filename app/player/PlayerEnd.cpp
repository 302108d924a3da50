// The end of playback: the search for the next episode, the panel that offers it with a
// 10-second countdown, and the start of the next player screen. The ended screen closes in every
// case.
#include <set>
#include <utility>

#include "app/player/PlayerActivity.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/catalogue/IPasswordProtectedItem.h"
#include "core/catalogue/IStreamSource.h"
#include "core/library/IRecentQueryStore.h"
#include "core/library/ITrackPreferenceStore.h"
#include "core/library/StorageError.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/playback/TrackKind.h"
#include "core/player/NextItemSelector.h"
#include "core/search/EpisodeNavigation.h"
#include "core/search/StreamNames.h"
#include "platform/app/Intent.h"
#include "platform/os/Handler.h"
#include "platform/os/Looper.h"
#include "platform/view/View.h"
#include "platform/widget/TextView.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;

namespace {

// One page of results is fetched and ranked, so a match past the twentieth item is not considered.
constexpr std::int32_t SearchOffset = 0;
constexpr std::int32_t SearchLimit = 20;
// How many recent queries of the source are handed to the ranking as its recent keys.
constexpr std::int32_t RecentKeyCount = 5;

// One showing of the next-episode panel: its countdown on its own handler, and one answer.
struct NextPanelRun : std::enable_shared_from_this<NextPanelRun> {
    // Weak, because the screen holds the run through its pending decline; a strong pointer back
    // would keep both alive for good.
    std::weak_ptr<PlayerActivity> Screen;
    Platform::Handler Ticks;
    // Kept as a member so that Close can take the posted tick back. It stays empty when the panel
    // cannot be shown.
    ActionRunnable Tick;
    Core::TaskCompletionSource<bool> Answer;
    int Remaining = PlayerActivity::NextCountdownStart;

    // Stops the countdown, hides the panel and empties the screen's two callbacks, so the screen
    // can no longer decline a run that has its answer. With the screen gone, just the tick is
    // removed.
    void Close() {
        if (Tick) Ticks.RemoveCallbacks(Tick);
        if (auto screen = Screen.lock()) {
            if (screen->NextPanel) screen->NextPanel->SetVisibility(Platform::View::Invisible);
            // Released on a later turn: Close may run inside one of them.
            auto decline = std::exchange(screen->PendingPanelDecline, nullptr);
            auto stop = std::exchange(screen->StopNextCountdown, nullptr);
            // The posted action does nothing itself: it carries the two callbacks to a later turn
            // and destroys them there. The decline holds the run strongly, so destroying it here
            // could end a callback that is still executing.
            Platform::Looper::Main()->Post([decline = std::move(decline), stop = std::move(stop)] {});
        }
    }
    void Accept() {
        // Close gives away the screen's strong reference to the run; this one keeps the run alive
        // until the answer is set.
        auto keep = shared_from_this();
        Close();
        // The answer comes last, so whoever resumes on it finds the panel hidden and the countdown
        // stopped.
        Answer.TrySetResult(true);
    }
    void Decline() {
        auto keep = shared_from_this();
        Close();
        Answer.TrySetResult(false);
    }
    // Counts down and accepts when nothing is left. From a start of 10, the first nine ticks show
    // 9 down to 1, and the tenth accepts without showing 0.
    void OnTick() {
        --Remaining;
        if (Remaining <= 0) {
            Accept();
            return;
        }
        if (auto screen = Screen.lock(); screen && screen->NextCountdownText) {
            screen->NextCountdownText->SetText(TextFormat::Format(UiTexts::PlayerNextEpisodeCountdown(), Remaining));
        }
        // A tick posts its successor, so one at most is pending, and the early return above leaves
        // none after the answer.
        Ticks.PostDelayed(Tick, PlayerActivity::NextCountdownTick);
    }
};

}  // namespace

// ---- end of playback ----

Core::Task<> PlayerActivity::OnPlaybackEndedAsync() {
    // Nobody awaits this task, so the coroutine itself has to keep the screen alive across its
    // waits.
    auto self = Self();
    self->ScheduleNextEpisodeStatus();
    try {
        auto prepare = self->PrepareNextItemAsync();
        co_await prepare;
    } catch (const std::exception& error) {
        // A failure is logged and goes no further, so the screen still closes below.
        self->Log.Warning(error, "The next episode of {Name} could not be prepared", self->StreamName);
    }
    // The preparation has several early exits that leave the status line pending or shown; this
    // call clears it for all of them.
    self->CancelNextEpisodeStatus();
    // The screen may have been closed by the viewer during the search or the countdown, and is
    // then not finished again.
    if (!self->IsDestroyed() && !self->IsFinishing()) self->Finish();
}

// ---- the delayed status line ----

void PlayerActivity::ScheduleNextEpisodeStatus() {
    // Drops an earlier pending action first, so two calls in a row cannot show the line twice.
    CancelNextEpisodeStatus();
    if (!MainHandler) return;
    std::weak_ptr<PlayerActivity> weak = Self();
    PendingStatusAction = ActionRunnable([weak] {
        if (auto screen = weak.lock()) screen->ShowNextEpisodeStatus();
    });
    MainHandler->PostDelayed(PendingStatusAction, NextEpisodeStatusDelay);
}

void PlayerActivity::ShowNextEpisodeStatus() {
    // The action has run, so there is nothing left for a later cancel to remove.
    PendingStatusAction = ActionRunnable();
    SetStatusText(UiTexts::PlayerNextEpisodeStatus());
}

// Works in either phase: a line still waiting is taken off the handler, and one already shown is
// hidden. Calling it again changes nothing.
void PlayerActivity::CancelNextEpisodeStatus() {
    if (PendingStatusAction && MainHandler) MainHandler->RemoveCallbacks(PendingStatusAction);
    PendingStatusAction = ActionRunnable();
    HideStatusText();
}

// ---- the next episode ----

Core::Task<> PlayerActivity::PrepareNextItemAsync() {
    auto self = Self();
    auto& s = *self;
    const Platform::Intent* intent = s.GetIntent();
    // The search needs a source, the episode numbers and a stream name. A screen started with an
    // entry link is not followed by another episode either.
    if (!s.Source || !s.EpisodeNumbers || s.StreamName.empty() ||
        (intent && intent->HasExtra(PlayerExtras::EntryLink))) {
        co_return;
    }
    // The sleep timer may leave no room for another item.
    std::optional<std::int32_t> titleRuntime;
    std::optional<std::int32_t> episodeRuntime;
    if (s.TitleDetails) {
        titleRuntime = s.TitleDetails->RuntimeMinutes();
        if (auto episode = s.TitleDetails->Episode()) episodeRuntime = episode->RuntimeMinutes;
    }
    // The window is worked out from the title's runtime, the episode's runtime and the engine's
    // duration, any of which may be absent.
    const auto window = Core::SleepTimerOptions::Window(titleRuntime, episodeRuntime,
                                                        s.Engine ? s.Engine->Duration() : std::nullopt);
    if (Core::SleepTimerOptions::BlocksNextItem(s.SleepTimer, Core::Clock::Current()->WallNow(), window)) {
        s.Log.Information("The sleep timer allows no next episode after {Name}", s.StreamName);
        co_return;
    }
    // A false result ends the preparation without a message. The screen can be destroyed during
    // the wait, hence the check that follows.
    auto decide = s.RunPlaybackUseCaseBAsync();
    if (!co_await decide) co_return;
    if (s.IsDestroyed()) co_return;

    const auto query = Core::NextEpisodeQuery::Build(
        *s.EpisodeNumbers, s.TitleDetails ? s.TitleDetails->Episode() : std::nullopt,
        s.TitleDetails ? s.TitleDetails->SeasonCount() : std::nullopt, s.StreamName);
    // Outcome 1 with a non-empty text leads to the search. Outcome 2 tells the viewer that there
    // is no next episode; other outcomes are just logged.
    if (query.Outcome != 1 || !query.QueryText || query.QueryText->empty()) {
        s.Log.Debug("No next-episode search after {Name}: outcome {Outcome}", s.StreamName, query.Outcome);
        if (query.Outcome == 2) {
            Platform::Toast::MakeText(self.get(), UiTexts::PlayerNoNextEpisode(), Platform::Toast::LengthLong)->Show();
        }
        co_return;
    }
    const std::string text = *query.QueryText;
    const std::string sourceId = s.Source->Id();
    std::shared_ptr<const Core::IStreamItem> next;
    try {
        s.Log.Information("Searching the next episode: {Query}", text);
        auto search = s.Source->SearchAsync(text, SearchOffset, SearchLimit, std::nullopt, {});
        const auto result = co_await search;
        if (result.Items.empty()) {
            s.Log.Information("No next episode found for {Query}", text);
            co_return;
        }
        // Stays empty without a stored audio language, and the ranking then gets no audio choice.
        std::optional<Core::TrackChoice> audio;
        if (s.TrackChoices) {
            auto choice = s.TrackChoices->GetPreferredTrackAsync(sourceId, Core::TrackKind::Audio, {});
            if (auto language = co_await choice) audio = Core::TrackChoice{language, std::nullopt};
        }
        std::vector<std::string> recent;
        if (s.RecentStreams) {
            auto keys = s.RecentStreams->GetRecentQueriesAsync(sourceId, RecentKeyCount, {});
            recent = co_await keys;
        }
        // Tag and base name come from the stream that has just ended, so candidates are compared
        // with what the viewer was watching. A missing tag or an empty recent list leaves its
        // criterion unset.
        Core::NextItemCriteria criteria;
        criteria.AudioChoice = audio;
        if (auto tag = Core::StreamNames::Tag(s.StreamName)) criteria.Tags = std::set<std::string>{*tag};
        criteria.BaseName = Core::StreamNames::BaseName(s.StreamName);
        if (!recent.empty()) criteria.RecentKeys = std::set<std::string>(recent.begin(), recent.end());
        std::vector<Core::NextItemCandidate> candidates;
        for (const auto& item : result.Items) {
            // Null entries are skipped here, since the name is read from the item.
            if (item) candidates.push_back(Core::NextItemCandidate{item, item->Name()});
        }
        const auto ranked = Core::NextItemSelector::Rank(candidates, criteria);
        // The first ranked candidate is taken; the others are not offered, even if the viewer
        // declines this one.
        if (ranked.empty() || !ranked.front().Item) co_return;
        next = ranked.front().Item;
    } catch (const Core::HttpRequestException& error) {
        // Network and storage errors are handled here, with the query or the cause in the log.
        // Other exceptions travel up to OnPlaybackEndedAsync, which logs them and closes the
        // screen.
        s.Log.Warning(error, "The next-episode search for {Query} failed", text);
        co_return;
    } catch (const Core::StorageError& error) {
        s.Log.Warning(error, "The next-episode search could not read the library");
        co_return;
    }
    if (s.IsDestroyed()) co_return;
    s.Log.Information("Next episode: {Name} ({Key})", next->Name(), next->Key());
    // The status line must be gone before the panel appears, or its delayed action could still
    // show it during the countdown.
    s.CancelNextEpisodeStatus();
    auto panel = s.ShowNextItemPanel(next->Name());
    // True when the viewer accepts or the countdown runs out, false after a decline.
    const bool play = co_await panel;
    if (!play) {
        s.Log.Information("The next episode {Name} was declined", next->Name());
        co_return;
    }
    // A screen that is gone starts nothing (the countdown may have outlived it).
    if (s.IsDestroyed()) co_return;
    // An item without password support gives a null pointer here, which counts as not protected in
    // the call below.
    const auto* protectedItem = dynamic_cast<const Core::IPasswordProtectedItem*>(next.get());
    Start(self.get(), next->Key(), next->Name(), true, std::nullopt, next->Link(), PlayerStartKind::None,
          protectedItem && protectedItem->IsPasswordProtected());
}

// Returns a task that completes with the viewer's answer. Until then the run is owned by the
// screen's pending decline, not by the caller.
Core::Task<bool> PlayerActivity::ShowNextItemPanel(std::string nextName) {
    auto run = std::make_shared<NextPanelRun>();
    run->Screen = Self();
    if (!NextPanel || !NextNameText || !NextCountdownText || !NextPlayButton || !NextCancelButton) {
        // If a view of the panel is missing, the answer is yes at once: the next episode starts
        // without a countdown.
        run->Answer.TrySetResult(true);
        return run->Answer.GetTask();
    }
    NextNameText->SetText(std::move(nextName));
    run->Remaining = NextCountdownStart;
    NextCountdownText->SetText(TextFormat::Format(UiTexts::PlayerNextEpisodeCountdown(), run->Remaining));
    NextPanel->SetVisibility(Platform::View::Visible);
    NextPlayButton->RequestFocus();
    // The screen's decline holds the run until it answers (Close lets go of it).
    std::weak_ptr<NextPanelRun> weak = run;
    // The run owns its tick, so a strong capture here would make the run own itself.
    run->Tick = ActionRunnable([weak] {
        if (auto pending = weak.lock()) pending->OnTick();
    });
    PendingPanelDecline = [run] { run->Decline(); };
    // Declines like the callback above but holds the run weakly, so it does nothing once the run
    // is gone.
    StopNextCountdown = [weak] {
        if (auto pending = weak.lock()) pending->Decline();
    };
    run->Ticks.PostDelayed(run->Tick, NextCountdownTick);
    // Both click listeners stay on the buttons after the panel closes; through the weak pointer
    // they have no effect when the run no longer exists.
    NextPlayButton->SetOnClickListener([weak](Platform::View&) {
        if (auto pending = weak.lock()) pending->Accept();
    });
    NextCancelButton->SetOnClickListener([weak](Platform::View&) {
        if (auto pending = weak.lock()) pending->Decline();
    });
    return run->Answer.GetTask();
}

}  // namespace Tavro::App
