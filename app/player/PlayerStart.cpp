// The player's start sequence: from the launch intent to a playing engine, for a stream of the
// source and for a direct address, with the reload and the small operations the screen runs once.
#include <cctype>
#include <filesystem>
#include <utility>

#include "app/host/LauncherActivity.h"
#include "app/host/LauncherGates.h"
#include "app/host/MainApplication.h"
#include "app/player/PlayerActivity.h"
#include "app/player/PlayerServices.h"
#include "app/uikit/Dialogs.h"
#include "app/uikit/DisplayModeHelper.h"
#include "app/uikit/PasswordPrompt.h"
#include "app/uikit/TextFormat.h"
#include "core/Errors.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/StreamSourceException.h"
#include "core/di/ServiceCollection.h"
#include "core/jobs/IJobStore.h"
#include "core/library/ILibraryStore.h"
#include "core/library/IMediaDetailsStore.h"
#include "core/library/IRecentQueryStore.h"
#include "core/library/StorageError.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/player/AudioPassthroughRule.h"
#include "core/player/PlaybackRates.h"
#include "core/search/FileNameFacts.h"
#include "core/search/StreamNames.h"
#include "core/search/TitleLookup.h"
#include "core/search/TitleSearchService.h"
#include "core/settingobjects/InfoActionSetting.h"
#include "core/settingobjects/NextItemSetting.h"
#include "core/settingobjects/PlaybackChoiceSetting.h"
#include "core/settingobjects/PlayerStartSetting.h"
#include "core/settingobjects/UiLanguageSetting.h"
#include "platform/app/Intent.h"
#include "platform/app/Uri.h"
#include "platform/os/Handler.h"
#include "platform/widget/TextView.h"
#include "platform/widget/Toast.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "resources/UiTexts.h"
#include "sources/webshare/WebshareApiException.h"

namespace Tavro::App {

using Resources::UiTexts;
using std::chrono::milliseconds;

namespace {

// The engine refused to open the link (an address it does not play): a failure of this start,
// unlike an invalid-operation error of the source, which means the source has no session.
class EngineOpenRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An absolute address: a scheme (a letter, then letters, digits, '+', '-', '.') and ':', no blanks.
bool IsAbsoluteAddress(const std::string& text) {
    // The cast to unsigned char matters because the ctype functions are undefined for negative
    // values, which a plain char can hold in non-ASCII text. A leading digit, slash or '+' already
    // fails here.
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (unsigned char c : text) {
        if (std::isspace(c) || std::iscntrl(c)) return false;
    }
    const auto colon = text.find(':');
    // Something must follow the colon: "file:" is refused, "file:a" passes. Text without a colon,
    // such as a bare key, is not an address, and the callers then treat the extra as absent.
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// Gives the engine's buffer value for one open call. A link that is not http(s) gets 0 whatever
// the mode says, so the viewer's network setting does not reach the opening of a local file.
std::int64_t NetworkSetting(bool linkIsHttp, Core::NetworkBufferMode mode) {
    return linkIsHttp ? Core::InfoActionSetting::ToEngineSetting(mode) : 0;
}

}  // namespace

// ---- small operations ----

bool PlayerActivity::IsHttpLink(const Core::ResolvedLink& link) {
    // The scheme is lowered before the comparison because schemes are case-insensitive: "HTTPS"
    // becomes "https" and matches. An address without a scheme counts as not http.
    const auto scheme = Platform::Uri::Parse(link.Address).GetScheme();
    if (!scheme) return false;
    std::string lower;
    for (unsigned char c : *scheme) lower.push_back(static_cast<char>(std::tolower(c)));
    return lower == "http" || lower == "https";
}

// Without an engine the speed reads as 1.0. Otherwise the engine's float goes through Normalize
// first, and RunStreamStepsAsync compares that normalised value with exactly 1.0.
double PlayerActivity::GetPlaybackRate() const {
    return Engine ? Core::PlaybackRates::Normalize(static_cast<double>(Engine->Rate())) : 1.0;
}

// Picks the start position without asking the viewer: a pending position wins, then the saved one
// if it reaches ResumeMinimum, moved back by ResumeRewind. With a rewind of 5 s, for instance, a
// saved 60 s that passes the minimum starts at 55 s. ResumeRewind must not exceed ResumeMinimum,
// or the result could fall below zero. No value means no start position is handed to the engine.
std::optional<milliseconds> PlayerActivity::AutomaticStartPosition(std::optional<milliseconds> pending, bool skipResume,
                                                                   const std::optional<Core::WatchHistoryEntry>& saved) {
    // The test is for presence, not for a value above zero: a pending position of 0 is returned as
    // 0 and the saved progress is not consulted.
    if (pending) return pending;
    if (!skipResume && saved && saved->Position >= ResumeMinimum) return saved->Position - ResumeRewind;
    return std::nullopt;
}

// Shared end of the failures RunStreamStartAsync can explain. The message is shown first; then the
// screen either stays open with the playback error, when another source can be tried, or closes.
void PlayerActivity::ReportStartFailure(const std::string& message) {
    Platform::Toast::MakeText(this, message, Platform::Toast::LengthLong)->Show();
    if (CanTryOtherSource()) {
        ShowPlaybackError(UiTexts::PlayerPlaybackError(), true);
        return;
    }
    Finish();
}

void PlayerActivity::ShowOverlayAndOfferResume() {
    // This runs from a runnable that LoadTitleDetailsAsync posts to the main handler, so the
    // screen may have been destroyed between the posting and the call.
    if (IsDestroyed()) return;
    ShowTitleOverlay();
    Log.Information("Title of {Key}: {Title}", StreamKey, TitleDetails ? TitleDetails->Name() : std::string("none"));
    OfferResumeAsync();
}

// ---- the sequence ----

Core::Task<> PlayerActivity::BeginPlaybackAsync() {
    // The shared pointer in the coroutine's frame keeps the activity alive across each suspension
    // below. The other coroutines here take it for the same reason; without it a closed screen
    // could be freed while a step is still waiting.
    auto self = Self();
    std::exception_ptr failure;
    try {
        auto start = self->StartPlaybackAsync();
        co_await start;
        co_return;
    } catch (...) {
        // This is the outermost net of the start: what the inner steps do not handle themselves
        // ends up here. The exception is kept and rethrown below, where one with a message is
        // logged with it and anything else without, and then the screen closes.
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        self->Log.Error(error, "The playback of {Key} could not start", self->StreamKey);
    } catch (...) {
        self->Log.Error("The playback of {Key} could not start", self->StreamKey);
    }
    // Closing has its own guard, so that an error thrown by Finish is logged and does not leave
    // this coroutine in place of the start failure already reported.
    try {
        self->Finish();
    } catch (const std::exception& error) {
        self->Log.Error(error, "The player could not close after a failed start");
    }
}

Core::Task<> PlayerActivity::StartPlaybackAsync() {
    auto self = Self();
    // 1. The start gate, the way the launcher asks it.
    auto gates = LauncherGates::Current();
    auto refresh = gates.RefreshStartGate(self);
    // True means the gate has taken over. The start then ends before the stream key is read, so
    // the active stream key and the engine are left alone.
    if (co_await refresh) {
        self->Log.Information("The start gate took over from the player");
        co_return;
    }
    // 2. The stream.
    const Platform::Intent* intent = self->GetIntent();
    // A missing intent and a missing extra both become an empty string, so the single check under
    // step 3 covers them.
    self->StreamKey = intent ? intent->GetStringExtra(PlayerExtras::StreamKey).value_or("") : "";
    SetActiveStreamKey(self->StreamKey);
    self->StreamName = intent ? intent->GetStringExtra(PlayerExtras::StreamName).value_or("") : "";
    // 3. What a start needs.
    if (self->StreamKey.empty() || self->StreamName.empty() || !self->Engine || !self->Library || !self->Source) {
        self->Log.Warning("The player cannot start {Key} ({Name}): the stream or a service is missing", self->StreamKey,
                          self->StreamName);
        self->Finish();
        co_return;
    }
    // 4.-5.
    const auto entry = intent->GetStringExtra(PlayerExtras::EntryLink);
    // An entry link that is an absolute address is played as it is, without saved progress,
    // password or background loops. Any other text in that extra is ignored and the stream goes
    // through the source.
    if (entry && IsAbsoluteAddress(*entry)) {
        auto direct = self->RunDirectStartAsync(*entry);
        co_await direct;
        co_return;
    }
    auto stream = self->RunStreamStartAsync();
    co_await stream;
}

Core::Task<> PlayerActivity::RunDirectStartAsync(std::string address) {
    auto self = Self();
    self->Log.Information("Playing the address of {Name}", self->StreamName);
    if (self->TitleText) self->TitleText->SetText(self->StreamName);
    // A start gets a cancellation source of its own, because ReloadPlaybackAsync cancels the one
    // of the start before it. The token is copied out at once, so this coroutine keeps watching
    // its own source even if the member is replaced later.
    self->StartCancellation.emplace();
    const auto token = self->StartCancellation->Token();
    const Core::ResolvedLink link{address};
    // The handler below only raises this flag, and the message is shown after it. Failures other
    // than a cancel or an HTTP error are not handled here and pass to the caller.
    bool httpFailure = false;
    try {
        if (self->Settings) {
            auto mode = Core::InfoActionSetting(self->Settings).GetAsync(token);
            self->BufferMode = co_await mode;
        } else {
            self->BufferMode = Core::NetworkBufferMode::Default;
        }
        // Checked after the settings were read, so a cancelled start does not overwrite the link
        // fields or open the engine.
        token.ThrowIfCancellationRequested();
        self->LinkIsHttp = IsHttpLink(link);
        self->PlayableAddress = link.Address;
        // A direct address has no history entry to resume from, so no start position is given, and
        // the speed lock is off.
        auto open = self->Engine->OpenAsync(link, std::nullopt, false, NetworkSetting(self->LinkIsHttp, self->BufferMode),
                                            token);
        co_await open;
        self->PublishSessionMetadata();
    } catch (const Core::OperationCanceledException&) {
        self->Log.Debug("The start of {Name} was cancelled", self->StreamName);
        co_return;
    } catch (const Core::HttpRequestException& error) {
        self->Log.Warning(error, "The address of {Name} could not be played", self->StreamName);
        httpFailure = true;
    }
    // Success ends here as well as a destroyed screen, on which no dialog can be shown.
    if (!httpFailure || self->IsDestroyed()) co_return;
    // The screen closes once the viewer has read the message (closing it at once would take the
    // message with it).
    std::weak_ptr<PlayerActivity> weak = self;
    auto dialog = Dialogs::ShowMessage(self.get(), UiTexts::PlayerPlaybackFailureTitle(), UiTexts::PlayerDirectLinkFailure());
    // If the dialog did not come up, its dismiss listener would not run and the screen would stay
    // open with nothing playing, so it is closed directly.
    if (!dialog || !dialog->IsShowing()) {
        self->Finish();
        co_return;
    }
    // The listener holds a weak pointer, so the dialog does not keep the activity alive; if the
    // screen is already gone, dismissing does nothing.
    dialog->SetOnDismissListener(DialogDismissListener([weak] {
        if (auto screen = weak.lock()) screen->Finish();
    }));
}

Core::Task<> PlayerActivity::RunStreamStartAsync() {
    auto self = Self();
    auto& s = *self;
    // 1.-2.
    s.Log.Information("Playing {Key} ({Name})", s.StreamKey, s.StreamName);
    // Parsed before the episode buttons are updated. The result is kept, because
    // LoadTitleDetailsAsync takes its search terms from it and ShowSubtitleResultsAsync does
    // nothing without it.
    s.EpisodeNumbers = Core::FileNameFacts::ParseTitle(s.StreamName);
    s.UpdateEpisodeButtons();
    if (s.TitleText) s.TitleText->SetText(s.StreamName);
    s.WarnIfFormatUnsupported(s.StreamName);
    // 3. The item.
    const Platform::Intent* intent = s.GetIntent();
    std::optional<std::string> itemLink;
    // A link extra that is not an absolute address is dropped as if it were absent, which lets
    // RunStreamStepsAsync fall back to the link saved in the history.
    if (auto extra = intent ? intent->GetStringExtra(PlayerExtras::Link) : std::nullopt; extra && IsAbsoluteAddress(*extra)) {
        itemLink = extra;
    }
    // Taken from the intent again at this start, replacing what a refusal in
    // AskPasswordAndResolveAsync may have set. RememberedPassword is not touched here, so a
    // password still held is tried before the viewer is asked.
    s.PasswordProtected = intent && intent->GetBooleanExtra(PlayerExtras::PasswordProtected, false);
    auto item = std::make_shared<StreamLink>(s.StreamKey, s.StreamName, itemLink, s.PasswordProtected);
    // 4. A new start token.
    s.StartCancellation.emplace();
    const auto token = s.StartCancellation->Token();
    // 5. The application's start-up.
    auto startup = MainApplication::StartupTask();
    const bool started = co_await startup;
    if (!started) {
        s.Log.Warning("The application's start-up failed; the launcher starts again");
        Platform::Intent launcher(self.get(), LauncherActivity::ClassName);
        // The two flags together empty the task before the launcher opens, so the viewer cannot go
        // back to screens built on the failed start-up.
        launcher.SetFlags(Platform::Intent::FlagActivityNewTask | Platform::Intent::FlagActivityClearTask);
        s.StartActivity(launcher);
        s.Finish();
        co_return;
    }
    // 6. The rest, under the failure handling below.
    std::exception_ptr failure;
    try {
        auto steps = s.RunStreamStepsAsync(item, token);
        co_await steps;
        co_return;
    } catch (...) {
        // The failure is sorted below, outside this handler. What none of the typed handlers there
        // accepts leaves this coroutine and reaches the caller.
        failure = std::current_exception();
    }
    // A coroutine may not await inside a catch handler, so the handler for the missing session
    // only sets this flag and the start gate is awaited after the handlers are done.
    bool toStartGate = false;
    try {
        std::rethrow_exception(failure);
    } catch (const Core::OperationCanceledException& error) {
        // The token tells two kinds of cancel apart. If this start's own token was cancelled, as
        // ReloadPlaybackAsync does, silence is right because the start was given up on purpose.
        // Otherwise some operation inside was interrupted by itself, and the viewer has to be
        // told.
        if (token.IsCancellationRequested()) {
            s.Log.Debug("The start of {Key} was cancelled", s.StreamKey);
        } else {
            s.Log.Error(error, "The start of {Key} was interrupted", s.StreamKey);
            s.ReportStartFailure(UiTexts::PlayerStartInterrupted());
        }
    } catch (const EngineOpenRefused& error) {
        s.Log.Error(error, "The engine refused the link of {Key}", s.StreamKey);
        s.ReportStartFailure(TextFormat::Format(UiTexts::PlayerOpenFailure(), std::string(error.what())));
    } catch (const Core::HttpRequestException& error) {
        s.Log.Error(error, "The link of {Key} could not be fetched", s.StreamKey);
        s.ReportStartFailure(TextFormat::Format(UiTexts::PlayerNetworkFailure(), std::string(error.what())));
    } catch (const Sources::Webshare::WebshareApiException& error) {
        s.Log.Error(error, "The source refused {Key}: {Detail}", s.StreamKey, error.Code());
        s.ReportStartFailure(TextFormat::Format(UiTexts::PlayerSourceFailure(), error.Message()));
    } catch (const Core::InvalidOperationException& error) {
        // The source is not ready (no session): the start gate signs in again.
        s.Log.Error(error, "The source could not resolve {Key}", s.StreamKey);
        // No ReportStartFailure here: it would offer another source or close the screen, while the
        // remedy is a new session from the start gate.
        Platform::Toast::MakeText(self.get(), UiTexts::PlayerSignInAgain(), Platform::Toast::LengthLong)->Show();
        toStartGate = true;
    }
    // Any other failure has left through the rethrow above.
    if (!toStartGate) co_return;
    auto gate = LauncherGates::Current().RunStartGate(self);
    co_await gate;
}

Core::Task<> PlayerActivity::RunStreamStepsAsync(std::shared_ptr<StreamLink> item, Core::CancellationToken token) {
    auto self = Self();
    auto& s = *self;
    // Copied once, so the history entry, the local copy and the stored media details are all
    // looked up under the same source id, across all the waits below.
    const std::string sourceId = s.Source->Id();
    const Platform::Intent* intent = s.GetIntent();
    // 1.-2. The saved progress.
    const bool skipResume = intent && intent->GetBooleanExtra(PlayerExtras::SkipResume, false);
    // This one entry serves the whole start: title id, resume position, link, subtitle, delays and
    // scale mode come from it. It may be empty for a stream not played before, hence the test at
    // each use.
    auto savedTask = s.Library->GetWatchHistoryEntryAsync(sourceId, s.StreamKey, token);
    const auto saved = co_await savedTask;
    token.ThrowIfCancellationRequested();
    // 3. The title.
    if (auto extra = intent ? intent->GetStringExtra(PlayerExtras::TitleId) : std::nullopt) {
        s.TitleId = extra;
    } else if (saved && !saved->TitleId.empty()) {
        s.TitleId = saved->TitleId;
    } else {
        s.TitleId.reset();
    }
    // 4. The start position (a pending one is taken once).
    auto pending = std::exchange(s.PendingStartPosition, std::nullopt);
    auto startPosition = AutomaticStartPosition(pending, skipResume, saved);
    // A pending position, set by ReloadPlaybackAsync, and the skip-resume extra both suppress the
    // question; then the value computed above stands.
    if (!pending && !skipResume) {
        // The question decides when it is shown: declined starts from the beginning; without a
        // question the saved position holds.
        const bool askedBefore = s.ResumeAsked;
        // ResumeAsked is read before the call and compared after it, since an empty answer alone
        // does not say whether the question was shown.
        auto ask = s.AskResumeAsync(s.TitleId, saved, UiTexts::PlayerResumeCancel(), token);
        const auto answer = co_await ask;
        token.ThrowIfCancellationRequested();
        if (answer) {
            startPosition = answer;
        } else if (!askedBefore && s.ResumeAsked) {
            // No answer, but ResumeAsked went from false to true during the call: the question was
            // shown and declined, so playback starts at the beginning. If the flag was already
            // true or is still false, no question was shown by this call and the saved position
            // stays.
            startPosition.reset();
        }
    }
    // 5. The item's link.
    if (item->Link()) {
        s.StreamLinkAddress = item->Link();
    } else if (saved && !saved->Link.empty()) {
        s.StreamLinkAddress = saved->Link;
    } else {
        s.StreamLinkAddress.reset();
    }
    // 6.-8. A finished local copy, else the source's link.
    auto localTask = s.FindLocalCopyAsync(sourceId, s.StreamKey, token);
    // Asked before the source, so a finished local copy plays without a password question and
    // without resolving a link.
    const auto local = co_await localTask;
    std::optional<Core::ResolvedLink> link = local;
    if (!link) {
        auto resolve = s.AskPasswordAndResolveAsync(item, token);
        link = co_await resolve;
    }
    token.ThrowIfCancellationRequested();
    // No link without an exception means that the password was not given or that there is no
    // source. Both end the start quietly; the screen closes unless RecoveryBusy is set.
    if (!link) {
        if (!s.RecoveryBusy) s.Finish();
        co_return;
    }
    // 9.-10.
    if (local) {
        s.Log.Information("Playing the local copy of {Key}", s.StreamKey);
        // The local copy arrives as a file address, and the plain path is taken back out of it.
        // For a stream from the source the member is cleared, so a path from an earlier start does
        // not remain.
        s.LocalCopyPath = Platform::Uri::Parse(local->Address).GetPath();
    } else {
        s.LocalCopyPath.reset();
    }
    s.PlayableAddress = link->Address;
    // 11. Audio pass-through (it locks the speed).
    if (s.PassthroughChoice) {
        s.ResolvedPassthroughMode = *s.PassthroughChoice;
    } else if (s.Settings) {
        auto mode = Core::PlaybackChoiceSetting(s.Settings).GetAudioModeAsync(token);
        s.ResolvedPassthroughMode = co_await mode;
    } else {
        s.ResolvedPassthroughMode = Core::AudioPassthroughMode::Off;
    }
    const Core::AudioOutputInfo output{AudioOutputs::HasDigitalOutput(self.get())};
    std::optional<Core::MediaDetails> storedDetails;
    // The stored details are read only in the Auto mode; for other modes the rule is called
    // without them and the extra read is saved.
    if (s.ResolvedPassthroughMode == Core::AudioPassthroughMode::Auto && s.StreamDetails) {
        auto details = s.StreamDetails->GetMediaDetailsAsync(sourceId, s.StreamKey, token);
        storedDetails = co_await details;
    }
    // Must be settled before the engine opens, because OpenAsync takes the lock as an argument and
    // step 20 relies on the same value.
    s.SpeedLock = Core::AudioPassthroughRule::Applies(s.ResolvedPassthroughMode, output, storedDetails, s.StreamName);
    // 12.-13. The network buffer, only for an http(s) link of the source.
    if (s.BufferModeOverride) {
        s.BufferMode = *s.BufferModeOverride;
    } else if (s.Settings) {
        auto mode = Core::InfoActionSetting(s.Settings).GetAsync(token);
        s.BufferMode = co_await mode;
    } else {
        s.BufferMode = Core::NetworkBufferMode::Default;
    }
    // A local copy is ruled out before its address is looked at. With false here, NetworkSetting
    // passes 0 to the engine.
    s.LinkIsHttp = !local && IsHttpLink(*link);
    token.ThrowIfCancellationRequested();
    // 14. The engine.
    std::optional<std::string> refused;
    // Only the open call stands in this block, so an invalid-operation error caught here is the
    // engine's. Passed on unchanged, it would be taken by RunStreamStartAsync for a missing
    // session and send the viewer to the start gate.
    try {
        auto open = s.Engine->OpenAsync(*link, startPosition, s.SpeedLock, NetworkSetting(s.LinkIsHttp, s.BufferMode), token);
        co_await open;
    } catch (const Core::InvalidOperationException& error) {
        refused = error.what();
    }
    if (refused) throw EngineOpenRefused(*refused);
    // A start cancelled while the engine was opening stops here, before it publishes metadata,
    // applies remembered values or launches the loops of a stream that is being replaced.
    token.ThrowIfCancellationRequested();
    // 15.
    s.PublishSessionMetadata();
    // 16. The remembered external subtitle, without a word to the viewer.
    if (saved && saved->SubtitleReference && !saved->SubtitleReference->empty() &&
        typeid(*s.Engine) == typeid(Playback::LibVlc::LibVlcPlaybackEngine)) {
        // The condition compares the exact engine type, which is what makes the static cast below
        // valid; a derived engine would not pass. The attaching is not awaited, so a slow subtitle
        // link does not hold up the rest of the start.
        s.StartSubtitleAttached = true;
        s.AttachStartSubtitlesAsync(*saved->SubtitleReference,
                                    std::static_pointer_cast<Playback::LibVlc::LibVlcPlaybackEngine>(s.Engine), token);
    }
    // 17.-19. The remembered delays and scale mode.
    s.CurrentSubtitleDelay = saved ? saved->SubtitleDelay : milliseconds{0};
    // The member is assigned in any case, so a value from the previous stream does not linger, but
    // the engine hears only of values that differ from the default. A saved delay of 250 ms leads
    // to a call; no history entry gives 0 and no call. Audio delay and scale mode follow the same
    // pattern.
    if (s.CurrentSubtitleDelay != milliseconds{0}) s.Engine->SetSubtitleDelay(s.CurrentSubtitleDelay);
    s.CurrentAudioDelay = saved ? saved->AudioDelay : milliseconds{0};
    if (s.CurrentAudioDelay != milliseconds{0}) s.Engine->SetAudioDelay(s.CurrentAudioDelay);
    s.CurrentScaleMode = saved ? saved->ScaleMode : Core::VideoScaleMode::Default;
    if (s.CurrentScaleMode != Core::VideoScaleMode::Default) s.Engine->SetScaleMode(s.CurrentScaleMode);
    // 20. Pass-through plays at normal speed.
    if (s.SpeedLock && s.GetPlaybackRate() != 1.0) {
        s.Engine->SetRate(1.0f);
        s.ShowTitleOverlay();
    }
    // 21. The stream gets its history entry at once (a zero position never overwrites one).
    s.SaveProgressAsync(true);
    // 22. The title, in the background.
    s.LoadTitleDetailsAsync(item, token);
    // 23. The background loops of this start replace the previous ones.
    s.StopBackgroundLoops();
    // The new sources are made only after StopBackgroundLoops has run. In the other order it would
    // act on the fresh sources, and the old loops would go on beside the new ones.
    s.SaveLoopCancellation.emplace();
    // The loops are started without being awaited: this coroutine ends and reports success while
    // they run on under their tokens. Two separate sources allow one loop to be stopped without
    // the other.
    s.RunProgressSaveLoopAsync(s.SaveLoopCancellation->Token());
    s.StatsLoopCancellation.emplace();
    s.RunStatsRefreshLoopAsync(s.StatsLoopCancellation->Token());
}

// Restarts playback on the same screen: save, stop the loops, cancel the running start, stop the
// engine, then run the whole start again. StartPlaybackAsync reads the intent anew, so extras
// changed beforehand lead to a different stream.
Core::Task<> PlayerActivity::ReloadPlaybackAsync(std::optional<milliseconds> startPosition) {
    // A second reload during a running one is dropped together with its start position.
    if (!Engine || Reloading) co_return;
    auto self = Self();
    self->Reloading = true;
    // The destructor clears the flag on each way out, including the early return and an exception;
    // left set, it would block later reloads. The guard is declared after self and so destroyed
    // before it, which keeps the raw pointer valid.
    struct ReloadingFlag {
        PlayerActivity* Screen;
        ~ReloadingFlag() { Screen->Reloading = false; }
    } flag{self.get()};
    // The position so far; then no loop may save until the new start, which could store the old
    // stream's position under a new key during a switch.
    auto save = self->SaveProgressAsync(false);
    co_await save.WhenCompleted();
    self->StopBackgroundLoops();
    if (self->IsDestroyed()) co_return;
    // A skip-resume extra from the first launch would otherwise apply again and hide the progress
    // just saved. When a start position is given, it wins over the saved progress anyway.
    if (auto* intent = self->GetMutableIntent()) intent->PutExtra(PlayerExtras::SkipResume, false);
    // Cancelled before the engine stops, so that a start still in progress drops out at its next
    // token check and does not carry on with the stopped engine.
    if (self->StartCancellation) self->StartCancellation->Cancel();
    self->Engine->Stop();
    // Handed over through the member because StartPlaybackAsync takes no arguments;
    // RunStreamStepsAsync empties it when it reads it.
    self->PendingStartPosition = startPosition;
    self->StatsHistory.Clear();
    auto start = self->StartPlaybackAsync();
    co_await start;
}

// ---- the link ----

Core::Task<std::optional<Core::ResolvedLink>> PlayerActivity::FindLocalCopyAsync(std::string sourceId,
                                                                                 std::string streamKey,
                                                                                 Core::CancellationToken token) {
    auto self = Self();
    auto jobs = TakeOptionalService<Core::IJobStore>(MainApplication::Services(), self->Log, "IJobStore");
    // The job store is optional. Without it there is simply no local copy, and the caller goes to
    // the source.
    if (!jobs) co_return std::nullopt;
    try {
        auto find = jobs->FindJobAsync(sourceId, streamKey, token);
        const auto job = co_await find;
        // A job counts only when finished and with a path, so a file still being written is not
        // played as if it were complete.
        if (job && job->State == Core::BackgroundJobState::Finished && job->FilePath && !job->FilePath->empty()) {
            std::error_code error;
            // The file may have been deleted since the job ended, so the disk is asked too. The
            // overload with an error code reports an unreadable path as false and does not throw.
            if (std::filesystem::is_regular_file(*job->FilePath, error)) {
                co_return Core::ResolvedLink{Platform::Uri::FromFile(*job->FilePath).ToString()};
            }
        }
    } catch (const std::exception& error) {
        // A failed lookup costs no more than the shortcut: it is logged at debug level and the
        // stream is resolved through the source.
        self->Log.Debug("No local copy of {Source}/{Key}: {Error}", sourceId, streamKey, std::string(error.what()));
    }
    co_return std::nullopt;
}

Core::Task<std::optional<Core::ResolvedLink>> PlayerActivity::AskPasswordAndResolveAsync(
    std::shared_ptr<StreamLink> item, Core::CancellationToken token) {
    auto self = Self();
    if (!self->Source) co_return std::nullopt;
    // An item not marked as protected is tried without a question first. The mark comes from the
    // intent, and a refusal below corrects it.
    bool ask = self->PasswordProtected;
    bool retry = false;
    std::optional<std::string> refusal;
    while (true) {
        if (ask && !self->RememberedPassword) {
            auto question = PasswordPrompt::AskAsync(self.get(), retry, token, std::nullopt, refusal);
            const auto answer = co_await question;
            // No answer means the viewer gave up; the empty result makes the caller end the start
            // without an error message.
            if (!answer) {
                self->Log.Information("The password of {Key} was not given", item->Key());
                co_return std::nullopt;
            }
            // An empty field is no password: ask again.
            if (answer->empty()) continue;
            self->RememberedPassword = answer;
        }
        try {
            // Only a StreamSourceException is treated as a password matter. Network and session
            // errors pass through to RunStreamStartAsync, which has its own messages for them.
            auto resolve = self->ResolveItemLinkAsync(item, token);
            co_return co_await resolve;
        } catch (const Core::StreamSourceException& error) {
            // Read before the password is dropped below, since it records whether the refused
            // attempt carried one. An unmarked item goes like this: first try without password,
            // refused, retry false; the viewer types a wrong one, refused, retry true; the next
            // question then knows that a password was rejected.
            retry = self->RememberedPassword.has_value();
            self->Log.Information("The source refused the link of {Key}: {Reason}", item->Key(),
                                  retry ? "the password was not accepted" : "a password is needed");
            // The source's own words, so that a refusal for another reason is visible.
            refusal = error.Message();
        }
        self->PasswordProtected = true;
        // The refused password has to go, or the test at the top of the loop would skip the
        // question and send the same one again without end.
        self->RememberedPassword.reset();
        ask = true;
    }
}

// Not a coroutine: the two checks throw at the call itself, and the source's task is returned as
// it is. Callers therefore keep the call, not just the await, inside their try blocks.
Core::Task<Core::ResolvedLink> PlayerActivity::ResolveItemLinkAsync(std::shared_ptr<const Core::IStreamItem> item,
                                                                    Core::CancellationToken token) {
    if (!item) throw Core::ArgumentNullException("item");
    if (!Source) throw Core::InvalidOperationException("The player has no stream source.");
    // The password belongs to the playing stream and goes out only with that key. A subtitle file
    // resolved through this method has another key and is requested without it. The key is read
    // before the item is moved away in the next statement.
    const auto password = item->Key() == StreamKey ? RememberedPassword : std::nullopt;
    return Source->ResolveProtectedLinkAsync(std::move(item), password, token);
}

// ---- background work ----

Core::Task<> PlayerActivity::LoadTitleDetailsAsync(std::shared_ptr<StreamLink> item, Core::CancellationToken token) {
    auto self = Self();
    if (!self->Source || !self->Metadata) co_return;
    const std::string sourceId = self->Source->Id();
    try {
        // A title remembered for this stream saves the whole search below, including the parsing
        // and the language setting.
        auto remembered = self->Metadata->GetRememberedTitleAsync(sourceId, item->Key(), token);
        auto found = co_await remembered;
        if (!found) {
            auto search = self->TitleSearch;
            if (!self->MetadataLookup || !search) co_return;
            if (!self->EpisodeNumbers) self->EpisodeNumbers = Core::FileNameFacts::ParseTitle(item->Name());
            // A copy, not a reference: a reload can replace EpisodeNumbers while the waits below
            // are pending.
            const auto parsed = *self->EpisodeNumbers;
            std::optional<std::string> language;
            if (self->Settings) {
                auto languageTask = Core::MetadataLanguage::GetAsync(self->Settings, token);
                language = co_await languageTask;
            }
            auto match = Core::TitleLookup::SearchAsync(search, parsed, parsed.Year, language, self->TitleId, token);
            const auto title = co_await match;
            // The hint built from the parsed name guides the choice among the results. The choice
            // is then stored under the source and item key, so the next start can take it from the
            // remembered titles.
            found = Core::TitleLookup::PickBest(title, Core::TitleLookup::MatchHint(parsed));
            auto remember = self->Metadata->RememberTitleAsync(sourceId, item->Key(), found, token);
            co_await remember;
        }
        self->TitleDetails = found;
    } catch (const Core::OperationCanceledException&) {
        co_return;
    } catch (const Core::HttpRequestException& error) {
        self->Log.Warning(error, "The title of {Name} could not be looked up", item->Name());
        co_return;
    } catch (const Core::StorageError& error) {
        self->Log.Warning(error, "The title of {Name} could not be read or stored", item->Name());
        co_return;
    }
    if (!self->MainHandler) co_return;
    std::weak_ptr<PlayerActivity> weak = self;
    // The overlay and the resume question are left to the main handler. The weak pointer lets the
    // runnable do nothing if the screen has gone by the time it runs.
    self->MainHandler->Post(ActionRunnable([weak] {
        if (auto screen = weak.lock()) screen->ShowOverlayAndOfferResume();
    }));
}

Core::Task<> PlayerActivity::LoadPlaybackPreferencesAsync() {
    auto self = Self();
    if (!self->Settings) co_return;
    try {
        auto autoNext = Core::NextItemSetting(self->Settings).GetAsync();
        self->AutoNextDefault = co_await autoNext;
        auto accelerated = Core::PlayerStartSetting(self->Settings).GetAsync();
        self->AcceleratedSeeking = co_await accelerated;
    } catch (const Core::StorageError& error) {
        self->Log.Warning(error, "The player's preferences could not be read");
        // Either read can end up here. Auto-next then falls back to off, while AcceleratedSeeking
        // keeps the value it had.
        self->AutoNextDefault = false;
    }
}

// Answers whether auto-next is on: the screen's override first, then the stored setting, read
// afresh and not taken from AutoNextDefault. Missing settings or a storage error give false, so
// playback does not move on unasked.
Core::Task<bool> PlayerActivity::RunPlaybackUseCaseBAsync() {
    auto self = Self();
    if (self->AutoNextOverride) co_return *self->AutoNextOverride;
    if (!self->Settings) co_return false;
    try {
        auto enabled = Core::NextItemSetting(self->Settings).GetAsync();
        co_return co_await enabled;
    } catch (const Core::StorageError& error) {
        self->Log.Warning(error, "The auto-next setting could not be read");
    }
    co_return false;
}

Core::Task<> PlayerActivity::RecordPlaybackStartAsync() {
    auto self = Self();
    if (!self->RecentStreams || !self->Source || self->StreamName.empty()) co_return;
    const std::string key = Core::RecentStreams::KeyFor(self->StreamName);
    // The list is keyed by what KeyFor makes of the stream name. A name that yields no key is left
    // out, as an empty entry would be of no use.
    if (key.empty()) co_return;
    const std::string sourceId = self->Source->Id();
    try {
        auto add = self->RecentStreams->AddQueryAsync(sourceId, key);
        co_await add;
        self->Log.Debug("Recent stream of {Source}: {Key}", sourceId, key);
    } catch (const Core::StorageError& error) {
        // The list is a convenience, so a storage error is logged and goes no further.
        self->Log.Warning(error, "The recent stream could not be stored");
    }
}

}  // namespace Tavro::App
