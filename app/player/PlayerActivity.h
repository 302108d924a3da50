#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/player/PlayerExtras.h"
#include "app/player/PlayerLayout.h"
#include "app/player/PlaybackHelpers.h"
#include "app/player/StreamLink.h"
#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/catalogue/CatalogTitle.h"
#include "core/catalogue/ResolvedLink.h"
#include "core/catalogue/TitleIdentifiers.h"
#include "core/catalogue/WatchHistoryEntry.h"
#include "core/logging/Logger.h"
#include "core/playback/MediaDetails.h"
#include "core/player/NetworkBufferMode.h"
#include "core/player/PlaybackStatisticsHistory.h"
#include "core/player/SleepTimer.h"
#include "core/playback/VideoScaleMode.h"
#include "core/search/ParsedTitle.h"
#include "core/search/StreamSearchRequest.h"
#include "core/subtitlelogic/StreamFileHash.h"
#include "core/subtitles/ISubtitleCandidate.h"
#include "core/subtitles/SubtitleSearchRequest.h"
#include "core/settingobjects/PlaybackChoice.h"
#include "core/Event.h"
#include "core/playback/PlaybackPositionChange.h"
#include "core/playback/PlaybackStateChange.h"
#include "core/playback/PlaybackTrack.h"
#include "core/playback/TrackKind.h"
#include "core/search/DisplayModeSelector.h"
#include "platform/app/Activity.h"
#include "platform/os/Runnable.h"

namespace Tavro::Core {
class IAppSettings;
class IHttpClient;
class ILibraryStore;
class IMediaDetailsStore;
class IMetadataLookup;
class IMetadataProvider;
class IPlaybackEngine;
class IRecentQueryStore;
class IStreamSource;
class ISubtitleProvider;
class ITrackPreferenceStore;
class ServiceProvider;
class TitleSearchService;
}  // namespace Tavro::Core
namespace Tavro::Platform {
class Button;
class Context;
class Handler;
class ImageView;
class SeekBar;
class TextView;
class VideoSurfaceView;
class View;
class ViewGroup;
class ArrayAdapter;
class AlertDialog;
class DialogInterface;
class KeyEvent;
}  // namespace Tavro::Platform
namespace Tavro::Playback::LibVlc {
class LibVlcPlaybackEngine;
}  // namespace Tavro::Playback::LibVlc
namespace Tavro::Cast {
class CastSession;
class RemoteMediaClient;
}  // namespace Tavro::Cast

namespace Tavro::App {

class CastSessionHandler;
class DisplayModeHelper;
class MediaRouteButtonBinding;
class MediaSessionController;
struct CastSessionEventArgs;
struct DelayAdjustment;

// A runnable holding one action; everything the player posts to a handler or hands to an animation
// is one, so it can be removed again by identity.
using ActionRunnable = Platform::Runnable;

// The full-screen player: one screen per played stream. The creation binds the layout's views and
// the services, wires the controls and starts playback (the start sequence, PlayerStart.cpp); the
// destruction releases everything in a fixed order. Everything runs on the main thread; the screen's
// coroutines hold the screen and check that it is still there after each wait.
//
// The fields below are the screen's state; the other player parts read and write them by name.
class PlayerActivity : public Platform::Activity {
public:
    static constexpr const char* ClassName = "PlayerActivity";

    // ---- screen constants ----
    static constexpr std::chrono::seconds ResumeRewind{10};
    static constexpr std::chrono::minutes ResumeLimit{1};
    static constexpr std::chrono::seconds ResumeMinimum{15};
    static constexpr std::chrono::seconds SavePeriod{10};
    static constexpr std::chrono::seconds StatisticsPeriod{1};
    static constexpr std::chrono::seconds SeekStep{10};
    static constexpr std::chrono::minutes EndMargin{5};
    static constexpr std::chrono::minutes LongContent{30};
    static constexpr std::chrono::milliseconds SubtitleDelayStep{500};
    static constexpr std::chrono::milliseconds AudioDelayStep{50};
    static constexpr std::chrono::milliseconds ControlsHideDelay{3500};
    static constexpr int DiagnosticsRequestCode = 7301;
    // Put in front of the stream key of a direct-address start (progress is never saved for it).
    static constexpr const char* EntryKeyPrefix = "tvrlink:";
    // The picture-in-picture ratio when the video's own is unknown or out of bounds.
    static Platform::Rational DefaultPictureInPictureAspect() { return Platform::Rational(16, 9); }

    // ---- starting the screen ----
    // Plays a stream of the source. Puts, in this order: key and name always, skip resume when
    // true, title id and link when not empty, password protected when true, the start kind when
    // not None. A missing context is an ArgumentNullException ("context").
    static void Start(Platform::Context* context, std::string streamKey, std::string streamName, bool skipResume,
                      std::optional<std::string> titleId, std::optional<std::string> link, PlayerStartKind startKind,
                      bool passwordProtected);
    // Plays an absolute address as it is (no stream source): key EntryKeyPrefix + the address's
    // 32-bit hash, the name, the address and start kind DirectLink. A missing context or address is
    // an ArgumentNullException naming it.
    static void StartForEntry(Platform::Context* context, std::optional<std::string> address, std::string displayName);
    // The stream key of an address as StartForEntry makes it (stable: FNV-1a of the address text).
    static std::string EntryKeyFor(const std::string& address);
    // The start kind of this screen's launch intent; values outside 1-3 read as None.
    PlayerStartKind ReadStartKind() const;
    static PlayerStartKind ReadStartKind(const Platform::Intent* intent);

    // The key of the stream the player plays (none when none). Main thread only. Set by every start;
    // a screen's destruction clears it only while it still holds that screen's own key.
    static const std::optional<std::string>& ActiveStreamKey();
    static void SetActiveStreamKey(std::optional<std::string> key);

    // The layout the screen inflates (tests use others); the player layout by default.
    static void SetLayoutName(std::string name);
    // Back to the defaults: no active stream key, the player layout.
    static void ResetForTesting();

    PlayerActivity();
    ~PlayerActivity() override;

    // ---- platform callbacks ----
    void OnCreate(const Platform::Bundle* savedInstanceState) override;
    void OnUserLeaveHint() override;
    void OnPictureInPictureModeChanged(bool inPictureInPicture, const Platform::Configuration& newConfig) override;
    void OnPause() override;
    void OnActivityResult(int requestCode, int resultCode, const Platform::Intent* data) override;
    void OnDestroy() override;

    // ---- controls, window, picture-in-picture ----
    // Shows both control groups; restarts the 3500 ms hide when restartTimer, else keeps them up.
    void KeepControlsVisible(bool restartTimer);
    void HideControls();
    void HideSeekThumbnail();
    // The window flag KEEP_SCREEN_ON (nothing without a window).
    void SetKeepScreenOn(bool on);
    // Cancels the progress-save and statistics loops.
    void StopBackgroundLoops();
    // Enters picture-in-picture when the platform allows it and the engine plays; failures are
    // logged.
    void EnterPictureInPicture();
    // The video's ratio when within 1:2.39 to 2.39:1, else 16:9.
    Platform::Rational GetPictureInPictureAspect() const;
    static Platform::Rational PictureInPictureAspectFor(const std::optional<Core::MediaDetails>& details);
    // The status line: the text shown (container visible), or the container invisible.
    void SetStatusText(const std::string& text);
    void HideStatusText();
    // A button: a click runs the action (when there is one); focus keeps the controls up, losing it
    // starts the hide timer. Nothing for a missing view.
    void SetUpControl(const std::shared_ptr<Platform::View>& view, std::function<void()> action);

    // ---- start sequence (PlayerStart.cpp) ----
    Core::Task<> BeginPlaybackAsync();
    Core::Task<> StartPlaybackAsync();
    // Reloads the stream (a pending position, none for the saved progress); ignored while a reload
    // runs.
    Core::Task<> ReloadPlaybackAsync(std::optional<std::chrono::milliseconds> startPosition);
    Core::Task<std::optional<Core::ResolvedLink>> FindLocalCopyAsync(std::string sourceId, std::string streamKey,
                                                                     Core::CancellationToken cancellationToken);
    // Resolves the item, asking for its password when needed; none when the viewer cancelled.
    Core::Task<std::optional<Core::ResolvedLink>> AskPasswordAndResolveAsync(std::shared_ptr<StreamLink> item,
                                                                             Core::CancellationToken cancellationToken);
    Core::Task<Core::ResolvedLink> ResolveItemLinkAsync(std::shared_ptr<const Core::IStreamItem> item,
                                                        Core::CancellationToken cancellationToken);
    Core::Task<> LoadTitleDetailsAsync(std::shared_ptr<StreamLink> item, Core::CancellationToken cancellationToken);
    // Runs on the main thread once the title details are known.
    void ShowOverlayAndOfferResume();
    Core::Task<> LoadPlaybackPreferencesAsync();
    // The auto-next decision: the session's override, else the stored setting (false on a storage
    // failure).
    Core::Task<bool> RunPlaybackUseCaseBAsync();
    // Records the stream among the source's recent keys.
    Core::Task<> RecordPlaybackStartAsync();
    // A long toast with the message, then the screen finishes.
    void ReportStartFailure(const std::string& message);
    // Whether the link's scheme is http or https (any case).
    static bool IsHttpLink(const Core::ResolvedLink& link);
    // The engine's rate normalised; 1.0 without an engine.
    double GetPlaybackRate() const;
    // The start position for a stream start: the pending position when there is one, else none,
    // except without skip resume a saved position of at least 15 s less 10 s.
    static std::optional<std::chrono::milliseconds> AutomaticStartPosition(
        std::optional<std::chrono::milliseconds> pending, bool skipResume, const std::optional<Core::WatchHistoryEntry>& saved);

    // ---- services (optional lookups at creation; each may be missing) ----
    std::shared_ptr<Core::IPlaybackEngine> Engine;
    std::shared_ptr<Core::ILibraryStore> Library;
    std::shared_ptr<Core::IStreamSource> Source;
    std::shared_ptr<Core::IMetadataProvider> Metadata;
    std::shared_ptr<Core::IMediaDetailsStore> StreamDetails;
    std::shared_ptr<Core::ITrackPreferenceStore> TrackChoices;
    std::shared_ptr<Core::ISubtitleProvider> Subtitles;
    Core::Logger Log = Core::Logger::Null();
    std::shared_ptr<Core::IMetadataLookup> MetadataLookup;
    std::shared_ptr<Core::IRecentQueryStore> RecentStreams;
    // The host's shared HTTP client.
    std::shared_ptr<Core::IHttpClient> SharedHttpClient;
    std::shared_ptr<Core::IAppSettings> Settings;
    std::shared_ptr<Core::TitleSearchService> TitleSearch;

    // ---- views (every one but the container may be missing) ----
    std::shared_ptr<Platform::ViewGroup> VideoContainer;
    std::shared_ptr<Platform::VideoSurfaceView> VideoView;
    std::shared_ptr<Platform::View> UpperControls;
    std::shared_ptr<Platform::TextView> TitleText;
    std::shared_ptr<Platform::TextView> MetaText;
    std::shared_ptr<Platform::TextView> FileText;
    std::shared_ptr<Platform::TextView> CloseButton;
    std::shared_ptr<Platform::TextView> HomeButton;
    std::shared_ptr<Platform::View> LowerControls;
    std::shared_ptr<Platform::TextView> PositionText;
    std::shared_ptr<Platform::TextView> TimeLabelsText;
    std::shared_ptr<Platform::SeekBar> SeekBar;
    std::shared_ptr<Platform::TextView> PlayPauseButton;
    std::shared_ptr<Platform::TextView> RewindButton;
    std::shared_ptr<Platform::TextView> ForwardButton;
    std::shared_ptr<Platform::TextView> PreviousEpisodeButton;
    std::shared_ptr<Platform::TextView> NextEpisodeButton;
    std::shared_ptr<Platform::TextView> OptionsButton;
    std::shared_ptr<Platform::View> CastButton;
    std::shared_ptr<Platform::View> CastingBanner;
    std::shared_ptr<Platform::TextView> CastingText;
    std::shared_ptr<Platform::View> StatusLine;
    std::shared_ptr<Platform::TextView> StatusText;
    std::shared_ptr<Platform::View> NextPanel;
    std::shared_ptr<Platform::TextView> NextHeadingText;
    std::shared_ptr<Platform::TextView> NextNameText;
    std::shared_ptr<Platform::TextView> NextCountdownText;
    std::shared_ptr<Platform::TextView> NextPlayButton;
    std::shared_ptr<Platform::TextView> NextCancelButton;
    std::shared_ptr<Platform::View> ThumbnailPanel;
    std::shared_ptr<Platform::ImageView> ThumbnailImage;
    std::shared_ptr<Platform::TextView> ThumbnailTimeText;

    // ---- screen objects ----
    std::unique_ptr<Platform::Handler> MainHandler;
    ActionRunnable HideControlsAction;
    ActionRunnable HideThumbnailAction;
    std::unique_ptr<MediaSessionController> MediaSession;
    std::unique_ptr<DisplayModeHelper> DisplayMode;
    // Set by the home button; the screen then never enters picture-in-picture.
    bool LeavingHome = false;

    // ---- state made with the screen ----
    Core::PlaybackStatisticsHistory StatsHistory{Core::PlaybackStatisticsHistory::PlayerCapacity};
    Core::SleepTimerState SleepTimer = Core::SleepTimerState::Off();
    std::set<std::string> TriedStreamKeys;
    bool AcceleratedSeeking = true;

    // ---- state of the start sequence ----
    std::string StreamKey;
    std::string StreamName;
    std::optional<Core::ParsedTitle> EpisodeNumbers;
    std::optional<std::string> TitleId;
    // The stream item's link: the start's link extra when it is an absolute address, else the saved one.
    std::optional<std::string> StreamLinkAddress;
    bool PasswordProtected = false;
    std::optional<std::string> RememberedPassword;
    std::optional<Core::CancellationTokenSource> StartCancellation;
    std::optional<std::string> LocalCopyPath;
    std::optional<std::string> PlayableAddress;
    // Audio pass-through applies: speed changes are off.
    bool SpeedLock = false;
    // The viewer's pass-through choice on this screen (none until made) and the mode the last start
    // resolved (the choice, else the stored mode).
    std::optional<Core::AudioPassthroughMode> PassthroughChoice;
    Core::AudioPassthroughMode ResolvedPassthroughMode = Core::AudioPassthroughMode::Off;
    Core::NetworkBufferMode BufferMode = Core::NetworkBufferMode::Default;
    // The buffer mode the viewer picked for this screen (none: the stored setting).
    std::optional<Core::NetworkBufferMode> BufferModeOverride;
    bool LinkIsHttp = false;
    std::chrono::milliseconds CurrentSubtitleDelay{0};
    std::chrono::milliseconds CurrentAudioDelay{0};
    Core::VideoScaleMode CurrentScaleMode = Core::VideoScaleMode::Default;
    // A remembered external subtitle is being attached by the start (the track restore then leaves
    // the subtitle track alone).
    bool StartSubtitleAttached = false;
    std::optional<Core::CatalogTitle> TitleDetails;
    std::optional<std::chrono::milliseconds> PendingStartPosition;
    bool Reloading = false;
    bool AutoNextDefault = false;
    // The session's auto-next choice (none: the stored setting decides).
    std::optional<bool> AutoNextOverride;
    // A recovery (another stream, a reload after an error) is deciding what happens next.
    bool RecoveryBusy = false;
    std::optional<Core::CancellationTokenSource> SaveLoopCancellation;
    std::optional<Core::CancellationTokenSource> StatsLoopCancellation;
    bool SeekThumbnailsTried = false;
    std::optional<Core::CancellationTokenSource> SeekThumbnailCancellation;
    // The track details of the playing stream, taken when it first plays; the picture-in-picture
    // ratio reads its video size.
    std::optional<Core::MediaDetails> TrackDetailsSnapshot;
    // The rendered diagnostics report waiting for the document picker's answer.
    std::optional<std::string> PendingDiagnostics;

    // ---- engine reactions (PlayerEngineReactions.cpp) ----
    // The engine's events: they capture the arguments (the position one also the duration and the
    // state, read on the engine's thread) and post the reaction to the main thread.
    void OnEngineStateChanged(Core::IPlaybackEngine& sender, const Core::PlaybackStateChange& change);
    void OnEnginePositionChanged(Core::IPlaybackEngine& sender, const Core::PlaybackPositionChange& change);
    void SubscribeEngineEvents();
    void UnsubscribeEngineEvents();
    void ApplyEngineState(Core::PlaybackEngineState state);
    void ApplyPositionUpdate(std::chrono::milliseconds position, std::optional<std::chrono::milliseconds> duration,
                             Core::PlaybackEngineState state);
    void UpdateTimeLabels(std::chrono::milliseconds position, Core::PlaybackEngineState state);
    // The position text: "position / duration", or the position and the unknown-duration placeholder.
    static std::string PositionTextFor(std::chrono::milliseconds position, std::optional<std::chrono::milliseconds> duration);
    void ShowTitleOverlay();
    static void FadeIn(Platform::View& view, std::chrono::milliseconds duration);
    static void AddRatingParts(std::vector<std::string>& parts, const Core::CatalogTitle& details);
    void PublishSessionMetadata();
    void UpdateEpisodeButtons();
    void WarnIfFormatUnsupported(const std::string& streamName);
    std::optional<std::string> GetUnsupportedFormatLabel(const std::string& streamName);
    bool HasWantedSubtitleTrack() const;
    void ShowPlaybackError(const std::string& message, bool offerOtherSource);
    // Whether another stream of the title can be offered: the stream may switch, has a source, is no
    // local copy and the title gives a stream query.
    bool CanTryOtherSource() const;
    Core::Task<> OnPlaybackStartedAsync();
    Core::Task<> ApplyDisplayModeAsync(Core::MediaDetails details);
    // The current position and duration: the receiver's while casting (a duration of 0 is none),
    // else the engine's; zero and none without either.
    std::pair<std::chrono::milliseconds, std::optional<std::chrono::milliseconds>> GetPositionAndDuration() const;

    // ---- remote keys and seeking (PlayerKeys.cpp) ----
    bool DispatchKeyEvent(const Platform::KeyEvent& event) override;
    static bool IsSeekKey(int keyCode);
    bool IsAnyControlFocused() const;
    bool SeekByKey(const Platform::KeyEvent& event, int direction);
    std::chrono::milliseconds SeekBy(std::chrono::milliseconds offset);
    void UpdateSeekBar(std::chrono::milliseconds position);
    void ShowSeekPreview(std::chrono::milliseconds step, std::chrono::milliseconds target);
    void RefreshPositionText();
    void SeekToSeconds(int progress, bool fromUser);
    void SeekBackwardStep();
    void SeekForwardStep();
    void TogglePlayPause();
    // Gives the buttons and the seek bar their actions (called once the views are bound).
    void WireControls();

    // ---- options menu (PlayerOptionsMenu.cpp) ----
    void ShowOptionsMenu();
    void StepDelayInMenu(const DelayAdjustment& adjustment, int direction, Platform::ArrayAdapter& adapter, int row);
    void RestartFromBeginning();
    void ShowRatePicker();
    static std::string ScaleModeText(Core::VideoScaleMode mode);
    void ShowScaleModePicker();
    void ApplyScaleMode(Core::VideoScaleMode mode);
    void CycleScaleMode();
    void ShowChapterPicker();
    static std::string AudioPassthroughText(Core::AudioPassthroughMode mode);
    // Until the viewer chooses on this screen: the mode the start resolved.
    Core::AudioPassthroughMode CurrentAudioPassthroughMode() const;
    std::string CurrentAudioPassthroughText() const;
    void ShowAudioPassthroughPicker();
    Core::Task<> ApplyAudioPassthroughAsync(Core::AudioPassthroughMode mode);
    void SearchEpisodeSources(int offset);
    void SearchNextSeasonSources();
    void SearchPreviousSeasonSources();
    void ShowItemMenu();
    void OnBackPressed() override;
    // The options dialog now showing (none when closed), for tests.
    std::shared_ptr<Platform::AlertDialog> OptionsDialog() const { return m_optionsDialog.lock(); }

    // ---- tracks and delays (PlayerTracks.cpp) ----
    void ShowAudioTrackPicker();
    void ShowSubtitleTrackPicker();
    void ShowTrackChoiceDialog(const std::string& title, const std::vector<Core::PlaybackTrack>& tracks,
                               std::int32_t currentId, std::function<void(std::int32_t)> onChosen,
                               Core::TrackKind kind);
    // The picker label of a track: its name, else the details entry's name, else its language,
    // else "track N"; the off text for -1.
    std::string TrackLabel(const Core::PlaybackTrack& track, Core::TrackKind kind, std::size_t position) const;
    void SelectAudioTrackAndRemember(std::int32_t id);
    void SelectSubtitleTrackAndRemember(std::int32_t id);
    Core::Task<> RememberTrackChoiceAsync(Core::TrackKind kind, std::int32_t id);
    Core::Task<> RestoreTrackChoicesAsync(Core::MediaDetails details);
    DelayAdjustment CreateSubtitleDelayAdjustment();
    DelayAdjustment CreateAudioDelayAdjustment();
    static std::string DescribeDelayAdjustment(const DelayAdjustment& adjustment);
    // Value texts of the delays (microseconds, so that fractions of a millisecond round as they should).
    static std::string FormatSubtitleDelay(std::chrono::microseconds delay);
    static std::string FormatAudioDelay(std::chrono::microseconds delay);
    void ShowDelayDialog(const DelayAdjustment& adjustment);
    void ApplySubtitleDelay(std::chrono::milliseconds delay);
    void ApplyAudioDelay(std::chrono::milliseconds delay);
    std::chrono::milliseconds GetSubtitleDelay() const { return CurrentSubtitleDelay; }
    std::chrono::milliseconds GetAudioDelay() const { return CurrentAudioDelay; }
    static std::string FormatTrackSummary(std::size_t count, const std::vector<std::optional<std::string>>& labels);
    static std::optional<std::string> FormatTrackLanguages(const Core::MediaDetails& details);
    static std::string FormatPictureWarningLine(const std::string& label);

    // ---- state of the reactions, keys and menu ----
    bool FirstPlayDone = false;
    bool EndHandled = false;
    bool DurationPublished = false;
    // The Error state was reported for the current stream.
    bool ErrorHandled = false;
    std::optional<std::chrono::system_clock::time_point> SeekHoldStart;
    std::optional<std::chrono::system_clock::time_point> LastSeekStepAt;
    std::optional<Core::DisplayModeInfo> AppliedDisplayMode;
    std::optional<std::string> WantedSubtitleLanguage;
    // Set while the next-item panel shows: Back runs it instead.
    std::function<void()> BackOverride;
    Core::EventToken StateChangedToken;
    Core::EventToken PositionChangedToken;
    // ---- resume and progress saving (PlayerProgress.cpp) ----
    // The resume question was shown on this screen (set once, never cleared).
    bool ResumeAsked = false;
    // Offers once, early in playback, to continue at a saved position (pauses while it asks).
    Core::Task<> OfferResumeAsync();
    // Asks whether to continue at the saved position of this stream or of another stream of the
    // title; the position to seek to (10 s before the saved one, not below zero), none when no
    // question was asked or the viewer declined.
    Core::Task<std::optional<std::chrono::milliseconds>> AskResumeAsync(std::optional<std::string> titleId,
                                                                       std::optional<Core::WatchHistoryEntry> saved,
                                                                       std::string cancelLabel,
                                                                       Core::CancellationToken cancellationToken);
    // Writes the engine position into the viewing history. atStart: the call of the start, which
    // writes a zero position only when the stream has no entry yet. The task is kept until it ends
    // so that the program's exit can wait for it (DrainProgressSaves).
    Core::Task<> SaveProgressAsync(bool atStart);
    // Counts as watched: from 5 minutes before the end of content of 30 minutes or more, or from 95 %.
    static bool IsWatchedToEnd(std::chrono::milliseconds position, std::optional<std::chrono::milliseconds> duration);
    // Save every 10 s / sample the statistics every second until the token is cancelled.
    Core::Task<> RunProgressSaveLoopAsync(Core::CancellationToken cancellationToken);
    Core::Task<> RunStatsRefreshLoopAsync(Core::CancellationToken cancellationToken);
    void RefreshStats();
    // Runs the main looper until every progress save started by any player screen has ended (or
    // the time is up); true when none is left. The program calls it at exit, before the services
    // (and the store) go.
    static bool DrainProgressSaves(std::chrono::milliseconds timeout);
    // Progress saves started and not yet ended.
    static std::size_t PendingProgressSaves();

    // ---- end of playback and next episode (PlayerEnd.cpp) ----
    // Runs once, when the engine first reports the end: looks for the next episode, offers it, and
    // closes the screen in every case.
    Core::Task<> OnPlaybackEndedAsync();
    void ScheduleNextEpisodeStatus();
    void ShowNextEpisodeStatus();
    void CancelNextEpisodeStatus();
    Core::Task<> PrepareNextItemAsync();
    // The next-episode panel with its 10 s countdown: true = play it. Without the panel's views: true.
    Core::Task<bool> ShowNextItemPanel(std::string nextName);
    // Declines the shown next-episode panel (the leave action and Back call it); none while hidden.
    std::function<void()> PendingPanelDecline;
    ActionRunnable PendingStatusAction;
    static constexpr std::chrono::milliseconds NextEpisodeStatusDelay{200};
    static constexpr int NextCountdownStart = 10;
    static constexpr std::chrono::milliseconds NextCountdownTick{1000};
    // The running countdown's stop (the destruction stops it, so that a gone screen starts nothing).
    std::function<void()> StopNextCountdown;

    // ---- subtitle search and download (PlayerSubtitles.cpp) ----
    static const std::vector<std::string>& PreferredSubtitleLanguages();
    // The options menu's subtitle row starts it.
    Core::Task<> StartSubtitleSearchAsync();
    Core::Task<> ShowSubtitleResultsAsync();
    // None after a failure (already shown); empty without a provider.
    Core::Task<std::optional<std::vector<std::shared_ptr<const Core::ISubtitleCandidate>>>> QuerySubtitlesAsync(
        Core::SubtitleSearchRequest request);
    Core::Task<std::optional<Core::TitleIdentifiers>> LookUpTitleAsync();
    Core::Task<std::optional<Core::StreamFileHash>> ComputeStreamHashAsync();
    Core::Task<> AddSourceSubtitleAsync(std::shared_ptr<const Core::IStreamItem> file);
    Core::Task<> AddProviderSubtitleAsync(std::shared_ptr<const Core::ISubtitleCandidate> result);
    // Attaches the subtitle remembered for the stream at its start; shows nothing.
    Core::Task<> AttachStartSubtitlesAsync(std::string reference,
                                           std::shared_ptr<Playback::LibVlc::LibVlcPlaybackEngine> engine,
                                           Core::CancellationToken cancellationToken);
    // The folder downloaded subtitles go to (the platform's cache folder); tests may set another.
    static void SetSubtitleCacheFolder(std::optional<std::string> folder);
    std::optional<std::string> SubtitleCacheFolder() const;

    // ---- sleep timer (PlayerSleepTimer.cpp) ----
    std::string SleepTimerMenuText() const;
    static std::string SleepTimerOptionText(Core::SleepTimerOption option);
    static std::string SleepTimerConfirmText(Core::SleepTimerOption option);
    void ShowSleepTimerPicker();
    void SetSleepTimer(Core::SleepTimerOption option);
    void ScheduleSleepTimer();
    void CancelSleepTimerCallbacks();
    void ShowSleepTimerWarning();
    void OnSleepTimerExpired();
    void DismissSleepTimerWarning();
    bool SleepTimerWarningShown = false;
    std::shared_ptr<Platform::AlertDialog> SleepTimerWarningDialog;
    std::unique_ptr<Platform::Handler> SleepTimerHandler;
    ActionRunnable SleepTimerWarningAction;
    ActionRunnable SleepTimerExpiryAction;

    // ---- another stream of the title (PlayerOtherSource.cpp) ----
    static constexpr std::chrono::seconds SourceSearchLimit{45};
    static constexpr std::size_t SourceChoiceCount = 5;
    // The automatic fallback: switches to the first stream of the title not tried yet.
    Core::Task<> TryNextSourceAsync();
    // The menu entry: lists up to five streams of the title and switches to the chosen one.
    Core::Task<> ChooseSourceAsync();
    // Rewrites the start request for the item and reloads at the position.
    Core::Task<> SwitchToStreamAsync(std::shared_ptr<const Core::IStreamItem> item,
                                     std::optional<std::chrono::milliseconds> position);
    Core::Task<Core::SearchPage> FindTitleStreamsAsync(std::string query, Core::CancellationToken cancellationToken);
    std::shared_ptr<const Core::IStreamItem> PickUntriedStream(const Core::SearchPage& groups) const;
    bool IsUntriedStream(const Core::IStreamItem& item) const;
    void FailSourceSearch();
    // The search of the fallback runs (its end clears RecoveryBusy only while no error dialog shows).
    bool SourceFallbackRunning = false;
    bool PlaybackErrorShowing = false;

    // ---- playback information and diagnostics (PlayerInfo.cpp) ----
    void ShowPlaybackInfo();
    std::string BuildPlaybackInfoText(const Core::PlaybackStatsSummary& summary) const;
    // Not for a direct address, and not while casting.
    bool CanSwitchStream() const;
    static std::string DescribeBufferMode(Core::NetworkBufferMode mode, bool linkIsHttp);
    static std::string FormatBitrate(std::optional<double> bytesPerSecond);
    static std::string PlaybackLevelText(std::int32_t level);
    Core::Task<> ReloadAtPositionAsync(Core::NetworkBufferMode mode);
    Core::Task<> SaveBufferModeAsync(Core::NetworkBufferMode mode);
    // Builds the report and asks the platform for a new document to write it into.
    Core::Task<> ExportDiagnosticsAsync();
    // The end of the newest log file of the folder: its last 65,536 bytes read as UTF-8 (a byte-order
    // mark skipped, a character cut at the start dropped); none without folder or file.
    static std::optional<std::string> ReadLogTail(const std::string& directory);
    Core::Task<> WriteDiagnosticsAsync(Platform::Uri document, std::string text);
    static std::string DiagnosticsDocumentTitle(std::chrono::system_clock::time_point now);
    static constexpr std::size_t LogTailBytes = 65536;

    // ---- seek thumbnails (PlayerThumbnails.cpp) ----
    static constexpr std::chrono::milliseconds SeekThumbnailHideDelay{1500};
    // Loads and decodes the stream's preview sheet once, at the first play.
    Core::Task<> LoadPlaybackExtrasAsync();
    // The frame of the position above the seek bar; hidden 1500 ms after the last seek.
    void ShowSeekThumbnail(std::chrono::milliseconds position);
    void PlaceSeekThumbnail(std::chrono::milliseconds position, std::chrono::milliseconds duration);
    std::optional<Core::ThumbnailSheet> SeekThumbnailSheet;
    std::optional<DecodedImageSet> SeekThumbnails;

    // ---- casting (PlayerCasting.cpp) ----
    // The screen is casting exactly when GetRemoteMediaClient gives a client: play, pause, seeks and
    // position queries then go to the receiver and the engine stays paused.
    std::shared_ptr<CastSessionHandler> CastHandler;
    Core::EventToken CastStartedToken;
    Core::EventToken CastEndedToken;
    Core::EventToken CastStartFailedToken;
    // Keeps the Cast button following the device list until the destruction.
    std::shared_ptr<MediaRouteButtonBinding> CastButtonBinding;
    // A session refused because the stream is a local file: its end changes nothing locally.
    std::shared_ptr<Cast::CastSession> RefusedCastSession;
    // Creation step: the Cast button, the session handler and the screen's two handlers.
    void SetUpCasting();
    // Destruction step: the handlers removed, the handler disposed, the button's binding released.
    void TearDownCasting();
    // Any thread; the reactions are posted to the main thread.
    void OnCastSessionStarted(CastSessionHandler& sender, const CastSessionEventArgs& e);
    void OnCastSessionEnded(CastSessionHandler& sender, const CastSessionEventArgs& e);
    void OnCastSessionStartFailed(CastSessionHandler& sender, const CastSessionEventArgs& e);
    // Main thread: the hand-over (the engine paused, the stream loaded, the banner shown).
    void HandOverToReceiver(const std::shared_ptr<Cast::CastSession>& session);
    void LoadOnCastDevice(const std::shared_ptr<Cast::CastSession>& session);
    void ShowCastingBanner(const std::shared_ptr<Cast::CastSession>& session);
    void HideCastingBanner();
    // The content type the receiver is told, from the stream name's extension; video/mp4 by default.
    static std::string GetCastContentType(const std::optional<std::string>& name);
    std::shared_ptr<Cast::RemoteMediaClient> GetRemoteMediaClient() const;
    // The 1 s tick while casting: the position text and the seek bar follow the receiver.
    void RefreshReceiverPosition();
    // The viewer's text for a session's failure; none for an end that is no failure.
    static std::optional<std::string> CastFailureText(int error);
    // The failure's short name (a Cast::CastError value); none for an end that is no failure.
    static std::optional<std::string> CastFailureReason(int error);

protected:
    std::shared_ptr<PlayerActivity> Self();

private:
    void BindViews();
    void TakeServices();
    void AttachVideoView();
    Core::Task<> RunDirectStartAsync(std::string address);
    Core::Task<> RunStreamStartAsync();
    Core::Task<> RunStreamStepsAsync(std::shared_ptr<StreamLink> item, Core::CancellationToken token);
    std::weak_ptr<Platform::AlertDialog> m_optionsDialog;
};

}  // namespace Tavro::App
