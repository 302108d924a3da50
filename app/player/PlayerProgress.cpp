// The player's resume offer and progress saving: the question whether to continue at a saved
// position, the history entry written on pause, destruction, reload and every 10 seconds, and the
// statistics sampled every second for the playback information.
#include <algorithm>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/player/PlayerActivity.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/async/Clock.h"
#include "core/catalogue/IStreamSource.h"
#include "core/library/ILibraryStore.h"
#include "core/library/StorageError.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/player/PlaybackTime.h"
#include "core/player/ResumeSelection.h"
#include "core/search/TitleReference.h"
#include "platform/app/Intent.h"
#include "platform/os/Looper.h"
#include "platform/widget/SeekBar.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;
using std::chrono::milliseconds;

namespace {

// The saves started by every player screen and not yet ended; the program's exit waits for them.
struct PendingSaves {
    // Guards Tasks; both methods take it for their whole length.
    std::mutex Mutex;
    std::vector<Core::Task<>> Tasks;

    // Drops the ended saves before adding the new one, so the list does not grow with each
    // periodic save of a long film.
    void Add(Core::Task<> task) {
        std::lock_guard lock(Mutex);
        std::erase_if(Tasks, [](const Core::Task<>& pending) { return pending.IsCompleted(); });
        Tasks.push_back(std::move(task));
    }
    // Prunes as well, so the result is the number of saves still running; DrainProgressSaves
    // relies on this to see the count fall to zero.
    std::size_t Count() {
        std::lock_guard lock(Mutex);
        std::erase_if(Tasks, [](const Core::Task<>& pending) { return pending.IsCompleted(); });
        return Tasks.size();
    }
};

// One list for the whole process, created at first use. It belongs to no screen, so a save stays
// listed after its screen is gone.
PendingSaves& Saves() {
    static PendingSaves saves;
    return saves;
}

// What one save writes, taken from the screen before the first wait (the destruction disposes the
// engine right after starting the save).
struct SaveInput {
    std::string SourceId;
    std::string StreamKey;
    std::string StreamName;
    milliseconds Position{0};
    // Empty when the length is not known; the history entry then stores zero, and IsWatchedToEnd
    // answers false.
    std::optional<milliseconds> Duration;
    std::string Link;
    std::optional<std::string> Image1;
    std::optional<std::string> Image2;
    std::string TitleId;
};

// Works only on its own parameters and never on the screen, which may be gone before the store
// answers; the shared pointer keeps the library alive until then. A storage error is logged and
// swallowed here, while other exceptions reach whoever awaits the task.
Core::Task<> StoreProgressAsync(std::shared_ptr<Core::ILibraryStore> library, Core::Logger log, SaveInput input,
                                bool atStart) {
    try {
        // A position above zero is written in either case. Zero or less writes only at start, and
        // only if the stream has no entry yet.
        if (input.Position <= milliseconds{0}) {
            // A zero never overwrites a saved position: at start it only makes the entry.
            if (!atStart) co_return;
            auto find = library->GetWatchHistoryEntryAsync(input.SourceId, input.StreamKey, {});
            const auto existing = co_await find;
            if (existing) co_return;
        }
        Core::WatchHistoryEntry entry{
            .SourceId = input.SourceId,
            .FileKey = input.StreamKey,
            .FileName = input.StreamName,
            .Link = input.Link,
            .TitleId = input.TitleId,
            .Image1 = input.Image1,
            .Image2 = input.Image2,
            .Time = Core::Clock::Current()->WallNow(),
            .Position = input.Position,
            .Duration = input.Duration.value_or(milliseconds{0}),
            .Finished = PlayerActivity::IsWatchedToEnd(input.Position, input.Duration),
        };
        auto store = library->SaveWatchHistoryEntryAsync(std::move(entry), {});
        co_await store;
    } catch (const Core::StorageError& error) {
        log.Warning(error, "The progress of {Key} could not be saved", input.StreamKey);
    }
}

}  // namespace

// ---- watched rule ----

bool PlayerActivity::IsWatchedToEnd(milliseconds position, std::optional<milliseconds> duration) {
    // Without a usable length there is no end to measure against; this also keeps the division
    // below from dividing by zero.
    if (!duration || duration->count() <= 0) return false;
    // Either rule is enough, so the one that begins earlier decides. For a film of 200 minutes the
    // ratio holds from 190:00; this margin matters only if EndMargin is longer than those last 10
    // minutes.
    if (*duration >= LongContent && position >= *duration - EndMargin) return true;
    // Divided as doubles, because whole numbers would give 0 for each position before the end. An
    // item of 100 minutes counts as watched from 95:00.
    const double ratio = static_cast<double>(position.count()) / static_cast<double>(duration->count());
    return ratio >= 0.95;  // a not-a-number ratio compares false
}

// ---- saving ----

Core::Task<> PlayerActivity::SaveProgressAsync(bool atStart) {
    // Not a coroutine itself: it copies what it needs from the screen during the call and hands
    // the rest to StoreProgressAsync, so the caller may dispose the engine straight afterwards.
    // When there is nothing to save it returns a completed task, so awaiting the result always
    // works. The rfind test at position 0 asks whether the key begins with EntryKeyPrefix; such
    // keys get no history entry.
    if (!Engine || !Library || !Source || StreamKey.empty() || StreamName.empty() ||
        StreamKey.rfind(EntryKeyPrefix, 0) == 0) {
        return Core::Task<>::CompletedTask();
    }
    SaveInput input;
    input.SourceId = Source->Id();
    input.StreamKey = StreamKey;
    input.StreamName = StreamName;
    // While casting, the receiver's position is the one to keep.
    std::tie(input.Position, input.Duration) = GetPositionAndDuration();
    input.Link = StreamLinkAddress.value_or("");
    if (TitleDetails) {
        input.Image1 = TitleDetails->PosterUri();
        input.Image2 = TitleDetails->BackdropUri();
    }
    // The screen's own TitleId wins over the one in the title details; with neither, the field
    // stays empty.
    if (TitleId && !TitleId->empty()) {
        input.TitleId = *TitleId;
    } else if (TitleDetails) {
        input.TitleId = TitleDetails->Id();
    }
    auto task = StoreProgressAsync(Library, Log, std::move(input), atStart);
    // Registered here and not by the callers, so that DrainProgressSaves also waits for saves
    // whose returned task is dropped, as in OnSleepTimerExpired. A task that has already ended
    // needs no place in the list.
    if (!task.IsCompleted()) Saves().Add(task);
    return task;
}

// Counts the saves of all player screens, not just of one.
std::size_t PlayerActivity::PendingProgressSaves() { return Saves().Count(); }

bool PlayerActivity::DrainProgressSaves(milliseconds timeout) {
    // The saves resume on the main thread between their steps, so the main looper runs meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto looper = Platform::Looper::Main();
    while (PendingProgressSaves() > 0) {
        // Checked only while something is pending: a timeout of zero still returns true when
        // nothing is left, and false otherwise. The saves are not cancelled when time runs out.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (looper) looper->RunPending();
        // Gives the store's own work time to finish instead of spinning on the looper.
        std::this_thread::sleep_for(milliseconds{1});
    }
    return true;
}

// ---- loops ----

Core::Task<> PlayerActivity::RunProgressSaveLoopAsync(Core::CancellationToken token) {
    // Keeps the screen alive for as long as the loop runs, so the token has to be cancelled for
    // the screen to be freed.
    auto self = Self();
    while (!token.IsCancellationRequested()) {
        try {
            // Waits before saving, so the first periodic save comes one full SavePeriod after the
            // start.
            auto wait = Core::Task<>::Delay(SavePeriod, token);
            co_await wait;
        } catch (const Core::OperationCanceledException&) {
            co_return;
        }
        // Checked again after the wait, since the screen may have been destroyed while the delay
        // was ending.
        if (token.IsCancellationRequested() || self->IsDestroyed()) co_return;
        // One failed save does not end the saving for the rest of the film.
        try {
            auto save = self->SaveProgressAsync(false);
            // Awaiting the save means that two saves of this loop never overlap; the next period
            // starts only when this one has ended.
            co_await save;
        } catch (const std::exception& error) {
            self->Log.Warning(error, "A periodic save of {Key} failed", self->StreamKey);
        }
    }
}

Core::Task<> PlayerActivity::RunStatsRefreshLoopAsync(Core::CancellationToken token) {
    auto self = Self();
    // The first sample is taken at once, so the history does not stay empty for the first period.
    self->RefreshStats();
    while (!token.IsCancellationRequested()) {
        try {
            auto wait = Core::Task<>::Delay(StatisticsPeriod, token);
            co_await wait;
        } catch (const Core::OperationCanceledException&) {
            co_return;
        }
        if (token.IsCancellationRequested() || self->IsDestroyed()) co_return;
        self->RefreshStats();
        // The engine stays paused while casting: the position follows the receiver instead.
        self->RefreshReceiverPosition();
    }
}

void PlayerActivity::RefreshStats() {
    if (!Engine) return;
    // The loop calls this without a handler of its own, so an exception let through here would end
    // the sampling. The engine may also have no sample to give, in which case nothing is added.
    try {
        if (auto sample = Engine->GetStatistics(Core::Clock::Current()->WallNow())) StatsHistory.Add(*sample);
    } catch (...) {
        // One missed sample; the next second tries again.
    }
}

// ---- resume ----

Core::Task<> PlayerActivity::OfferResumeAsync() {
    // Finds the saved position, pauses for the question and seeks to the answer. Each guard below
    // leaves playback untouched.
    auto self = Self();
    auto& s = *self;
    if (s.ResumeAsked || !s.Engine || !s.Library || !s.Source || s.StreamKey.empty()) co_return;
    const Platform::Intent* intent = s.GetIntent();
    if (intent && intent->HasExtra(PlayerExtras::EntryLink)) co_return;
    if (intent && intent->GetBooleanExtra(PlayerExtras::SkipResume, false)) co_return;
    if (!s.TitleDetails || s.TitleDetails->Id().empty()) co_return;
    // Playback already past ResumeLimit is not interrupted by the question.
    if (s.Engine->Position() > ResumeLimit) co_return;

    const auto token = s.StartCancellation ? s.StartCancellation->Token() : Core::CancellationToken{};
    const std::string titleId = s.TitleDetails->Id();
    // Remembered to recognise a reload: each wait below may end with another engine in place, and
    // neither the seek nor the restart may reach that one.
    auto engine = s.Engine;
    bool paused = false;
    std::exception_ptr failure;
    try {
        auto find = s.Library->GetWatchHistoryEntryAsync(s.Source->Id(), s.StreamKey, token);
        auto saved = co_await find;
        if (s.IsDestroyed() || s.Engine != engine) co_return;
        // Only a playing engine is paused, and the flag records it, so a player that was already
        // paused is not started at the end. The pause also covers the history lookup inside
        // AskResumeAsync.
        if (engine->State() == Core::PlaybackEngineState::Playing) {
            engine->Pause();
            paused = true;
        }
        auto ask = s.AskResumeAsync(titleId, std::move(saved), UiTexts::PlayerResumeCancel(), token);
        const auto answer = co_await ask;
        if (answer && s.Engine == engine && !s.IsDestroyed()) {
            engine->SeekTo(*answer);
            if (s.SeekBar) {
                // The seek bar counts whole seconds and the fraction is cut off: 754900 ms becomes
                // 754.
                s.SeekBar->SetProgress(static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(*answer).count()));
            }
        }
    } catch (...) {
        // Kept instead of handled on the spot, so that success and failure both go on to the
        // restart of playback at the end.
        failure = std::current_exception();
    }
    if (failure) {
        try {
            // Thrown again only to sort it by type: a cancellation stays silent, other errors are
            // logged.
            std::rethrow_exception(failure);
        } catch (const Core::OperationCanceledException&) {
            // The start was cancelled (a reload or the destruction): nothing to tell.
        } catch (const std::exception& error) {
            s.Log.Information("The resume offer of {Key} failed: {Error}", s.StreamKey, std::string(error.what()));
        }
    }
    // Playback goes on as before the question, also after a failure; not during a reload, whose
    // own start decides.
    if (paused && !s.IsDestroyed() && !s.Reloading && s.Engine == engine &&
        engine->State() == Core::PlaybackEngineState::Paused) {
        engine->Play();
    }
}

// Returns the position to seek to, or nothing when there is no offer or the viewer declines. The
// saved entry of the current stream and the entries of the whole title both go into the selection,
// so the offered position may come from another stream.
Core::Task<std::optional<milliseconds>> PlayerActivity::AskResumeAsync(std::optional<std::string> titleId,
                                                                      std::optional<Core::WatchHistoryEntry> saved,
                                                                      std::string cancelLabel,
                                                                      Core::CancellationToken token) {
    auto self = Self();
    auto& s = *self;
    if (!s.Library || !s.Source || s.StreamKey.empty() || s.ResumeAsked) co_return std::nullopt;
    const auto reference = Core::TitleReference::Parse(titleId, s.StreamName);
    if (!reference) co_return std::nullopt;
    auto history = s.Library->GetTitleEntriesAsync(s.Source->Id(), reference->Id, token);
    const auto entries = co_await history;
    const auto candidate = Core::ResumeSelection::Select(entries, *reference, s.StreamKey, saved, ResumeMinimum);
    if (!candidate || s.IsDestroyed()) co_return std::nullopt;
    // Set only once there is something to offer, so a lookup without a result does not use up the
    // question. It is set before the dialog opens, so that a second call meanwhile returns at the
    // guard above.
    s.ResumeAsked = true;
    s.Log.Information("Resume offer for {Title}: {Position} of {Key}", Core::TitleReference::Describe(*reference),
                      Core::PlaybackTime::Format(candidate->Position), candidate->FileKey);

    // The confirm button, any dismissal and the token each answer; the first one counts.
    Core::TaskCompletionSource<bool> answer;
    // The confirm handler has to run before the dismissal, because the dismissal answers no and
    // the first answer counts.
    auto dialog = Dialogs::ShowConfirm(
        self.get(), UiTexts::PlayerResumeTitle(),
        TextFormat::Format(UiTexts::PlayerResumeMessage(), Core::PlaybackTime::Format(candidate->Position),
                           candidate->FileName),
        UiTexts::PlayerResumeConfirm(), [answer]() mutable { answer.TrySetResult(true); }, true, cancelLabel);
    if (dialog && dialog->IsShowing()) {
        dialog->SetOnDismissListener(DialogDismissListener([answer]() mutable { answer.TrySetResult(false); }));
    } else {
        // A dialog that did not open can never be dismissed; without this answer the wait below
        // might not end.
        answer.TrySetResult(false);
    }
    // A cancelled start answers no instead of throwing, so the wait ends as if the viewer had
    // declined.
    auto registration = token.Register([answer]() mutable { answer.TrySetResult(false); });
    auto wait = answer.GetTask();
    const bool confirmed = co_await wait;
    // The token may live longer than the question, so the handler is taken off it.
    registration.Dispose();
    if (!confirmed) co_return std::nullopt;
    // Steps back a little so the viewer finds the thread again, but never before the start. With a
    // ResumeRewind of 5 seconds, 62 s would give 57 s and 3 s would give 0.
    co_return candidate->Position > ResumeRewind ? candidate->Position - ResumeRewind : milliseconds{0};
}

}  // namespace Tavro::App
