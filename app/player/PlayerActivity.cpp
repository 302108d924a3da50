/*
 * Builds the full-screen player, runs its controls and picture-in-picture, and takes everything
 * down again. A start packs its arguments into an intent, and the new screen reads the start kind
 * back from there. Creation goes from the views to the handler, the services, the engine's events
 * and the picture, and starts playback last, because later steps use what earlier ones set. Apart
 * from the video container, views and services may be missing, so they are tested before use.
 * Listeners and delayed actions hold the screen weakly, and destruction saves the position before
 * it lets the engine go.
 */
#include "app/player/PlayerActivity.h"

#include <cstdio>
#include <utility>

#include "app/browse/MainBrowseActivity.h"
#include "app/host/MainApplication.h"
#include "app/player/PlayerServices.h"
#include "app/tvhome/MediaSessionController.h"
#include "app/uikit/DisplayModeHelper.h"
#include "core/Errors.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/catalogue/IMetadataProvider.h"
#include "core/catalogue/IStreamSource.h"
#include "core/di/ServiceCollection.h"
#include "core/http/IHttpClient.h"
#include "core/library/ILibraryStore.h"
#include "core/library/IMediaDetailsStore.h"
#include "core/library/IRecentQueryStore.h"
#include "core/library/ITrackPreferenceStore.h"
#include "core/playback/IPlaybackEngine.h"
#include "core/player/PlaybackRates.h"
#include "core/settings/IAppSettings.h"
#include "core/search/TitleSearchService.h"
#include "core/subtitles/ISubtitleProvider.h"
#include "platform/app/Context.h"
#include "platform/app/Intent.h"
#include "platform/app/LayoutInflater.h"
#include "platform/app/Window.h"
#include "platform/content/PackageManager.h"
#include "platform/os/Build.h"
#include "platform/os/Handler.h"
#include "platform/widget/Button.h"
#include "platform/widget/FrameLayout.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/SeekBar.h"
#include "platform/widget/TextView.h"
#include "platform/widget/VideoSurfaceView.h"
#include "playback/libvlc/LibVlcPlaybackEngine.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;
using std::chrono::milliseconds;

namespace {

// Shared by all player screens. A newer screen may have stored its own key before an older one is
// destroyed, which is why the destruction compares before it clears.
std::optional<std::string> g_activeStreamKey;
// Read when a screen is created, so a change reaches only screens created afterwards.
std::string g_layoutName = PlayerLayout::Name;

// A stable 32-bit hash of a text (FNV-1a): the same address gives the same key in every run.
std::uint32_t Fnv1a(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    // Taken as unsigned bytes: a signed char above 127 would be sign-extended and change the upper
    // bits of the hash. The multiplication wraps modulo 2^32, which the algorithm relies on.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

// ---- starting the screen ----

void PlayerActivity::Start(Platform::Context* context, std::string streamKey, std::string streamName, bool skipResume,
                           std::optional<std::string> titleId, std::optional<std::string> link,
                           PlayerStartKind startKind, bool passwordProtected) {
    if (!context) throw Core::ArgumentNullException("context");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(PlayerExtras::StreamKey, std::move(streamKey));
    intent.PutExtra(PlayerExtras::StreamName, std::move(streamName));
    // Extras that would only say "false", "none" or "empty" are left out, so an absent extra has
    // to read as that default.
    if (skipResume) intent.PutExtra(PlayerExtras::SkipResume, true);
    if (titleId && !titleId->empty()) intent.PutExtra(PlayerExtras::TitleId, *titleId);
    if (link && !link->empty()) intent.PutExtra(PlayerExtras::Link, *link);
    if (passwordProtected) intent.PutExtra(PlayerExtras::PasswordProtected, true);
    if (startKind != PlayerStartKind::None) {
        // The kind travels as a plain integer and is turned back by ReadStartKind.
        intent.PutExtra(PlayerExtras::StartKind, static_cast<std::int32_t>(startKind));
    }
    context->StartActivity(intent);
}

// The same address gives the same key in every run. An empty text, for instance, hashes to
// 2166136261, which as a signed number is -2128831035, so the key is "tvrlink:-2128831035".
std::string PlayerActivity::EntryKeyFor(const std::string& address) {
    // The hash as a signed 32-bit number, in decimal without grouping (a negative one keeps its sign).
    const auto hash = static_cast<std::int32_t>(Fnv1a(address));
    return std::string(EntryKeyPrefix) + std::to_string(hash);
}

void PlayerActivity::StartForEntry(Platform::Context* context, std::optional<std::string> address,
                                   std::string displayName) {
    if (!context) throw Core::ArgumentNullException("context");
    if (!address) throw Core::ArgumentNullException("address");
    Platform::Intent intent(context, ClassName);
    intent.PutExtra(PlayerExtras::StreamKey, EntryKeyFor(*address));
    intent.PutExtra(PlayerExtras::StreamName, std::move(displayName));
    // The address travels in full beside the key, because it cannot be recovered from the hash.
    intent.PutExtra(PlayerExtras::EntryLink, *address);
    intent.PutExtra(PlayerExtras::StartKind, static_cast<std::int32_t>(PlayerStartKind::DirectLink));
    context->StartActivity(intent);
}

PlayerStartKind PlayerActivity::ReadStartKind(const Platform::Intent* intent) {
    if (!intent) return PlayerStartKind::None;
    const auto value = intent->GetIntExtra(PlayerExtras::StartKind, 0);
    // The range is checked before the cast, so that an integer from outside, such as 7, becomes
    // None and not an enum value without a name.
    return value >= 1 && value <= 3 ? static_cast<PlayerStartKind>(value) : PlayerStartKind::None;
}

PlayerStartKind PlayerActivity::ReadStartKind() const { return ReadStartKind(GetIntent()); }

const std::optional<std::string>& PlayerActivity::ActiveStreamKey() { return g_activeStreamKey; }

void PlayerActivity::SetActiveStreamKey(std::optional<std::string> key) { g_activeStreamKey = std::move(key); }

void PlayerActivity::SetLayoutName(std::string name) { g_layoutName = std::move(name); }

void PlayerActivity::ResetForTesting() {
    g_activeStreamKey.reset();
    g_layoutName = PlayerLayout::Name;
}

PlayerActivity::PlayerActivity() = default;

PlayerActivity::~PlayerActivity() = default;

// Works only once a shared_ptr owns the screen, so it must not be called from the constructor.
std::shared_ptr<PlayerActivity> PlayerActivity::Self() {
    return std::static_pointer_cast<PlayerActivity>(shared_from_this());
}

// ---- creation ----

void PlayerActivity::OnCreate(const Platform::Bundle* savedInstanceState) {
    // 1. The layout.
    Activity::OnCreate(savedInstanceState);
    // Registered first, because the next call asks for a layout by name.
    PlayerLayout::Register();
    SetContentView(g_layoutName);
    // 2. The video container is the one view the screen cannot do without.
    VideoContainer = FindViewById<Platform::ViewGroup>(PlayerLayout::Id(PlayerView::VideoContainer));
    // Thrown before the handler, the services and the engine events are set up, so there is
    // nothing to undo.
    if (!VideoContainer) throw Core::InvalidOperationException("The player layout has no video container.");
    // 3. The video view fills the container, under everything else in it.
    VideoView = std::make_shared<Platform::VideoSurfaceView>(this);
    VideoContainer->AddView(VideoView, 0,
                            std::make_shared<Platform::FrameLayoutParams>(Platform::LayoutParams::MatchParent,
                                                                          Platform::LayoutParams::MatchParent));
    // 4.-11. The other views and their wiring.
    BindViews();
    // Needs the bound views, so it has to stay after BindViews.
    WireControls();
    // 12. The handler and the delayed actions.
    MainHandler = std::make_unique<Platform::Handler>();
    // The screen owns these actions, and a queued one sits in the handler too. A strong reference
    // inside them would keep the screen alive through its own member.
    std::weak_ptr<PlayerActivity> weak = Self();
    HideControlsAction = ActionRunnable([weak] {
        if (auto self = weak.lock()) self->HideControls();
    });
    HideThumbnailAction = ActionRunnable([weak] {
        if (auto self = weak.lock()) self->HideSeekThumbnail();
    });
    // 13. The services.
    TakeServices();
    // 14. The saved preferences, in the background.
    LoadPlaybackPreferencesAsync();
    // 15. The engine's events.
    SubscribeEngineEvents();
    // 16.-17. The media session and the display-mode helper.
    if (Engine) {
        // Takes the engine and the logger, so it has to come after TakeServices; without an engine
        // there is no media session.
        MediaSession = std::make_unique<MediaSessionController>(this, Engine, Log);
        std::weak_ptr<PlayerActivity> weak = Self();
        // The screen owns the session, so the source holds the screen weakly; once the screen is
        // gone it gives no client.
        MediaSession->SetRemoteClientSource([weak]() -> std::shared_ptr<Cast::RemoteMediaClient> {
            auto self = weak.lock();
            return self ? self->GetRemoteMediaClient() : nullptr;
        });
    }
    DisplayMode = std::make_unique<DisplayModeHelper>(this, Log);
    // 18. The picture: only the libVLC engine draws into the video view.
    AttachVideoView();
    // 19. Initial texts.
    if (PlayPauseButton) PlayPauseButton->SetText(UiTexts::PlayerPlayPauseGlyph());
    if (PositionText) PositionText->SetText(UiTexts::PlayerPositionPlaceholder());
    // 20. The controls show and hide after a while.
    KeepControlsVisible(true);
    // 21. Playback.
    BeginPlaybackAsync();
}

// Looks up every view by its role and gives it its fixed texts and focus behaviour. A lookup may
// find nothing, as tests can set another layout, hence the checks before each use.
void PlayerActivity::BindViews() {
    auto text = [this](PlayerView role) { return FindViewById<Platform::TextView>(PlayerLayout::Id(role)); };
    auto view = [this](PlayerView role) { return FindViewById(PlayerLayout::Id(role)); };
    std::weak_ptr<PlayerActivity> weak = Self();
    // The argument is the inverse of the focus: gaining focus shows the controls without a timer,
    // losing it starts the hide timer.
    auto keepUpOnFocus = [weak](Platform::View&, bool hasFocus) {
        if (auto self = weak.lock()) self->KeepControlsVisible(!hasFocus);
    };

    // 4. The groups, the titles, close, home, the position and the seek bar.
    UpperControls = view(PlayerView::UpperControls);
    TitleText = text(PlayerView::TitleText);
    MetaText = text(PlayerView::MetaText);
    FileText = text(PlayerView::FileText);
    CloseButton = text(PlayerView::CloseButton);
    HomeButton = text(PlayerView::HomeButton);
    LowerControls = view(PlayerView::LowerControls);
    PositionText = text(PlayerView::PositionText);
    TimeLabelsText = text(PlayerView::TimeLabelsText);
    SeekBar = FindViewById<Platform::SeekBar>(PlayerLayout::Id(PlayerView::SeekBar));
    // 5. The seek bar steps by the seek step; a change by the viewer seeks (the seeking part
    // subscribes its handler).
    if (SeekBar) {
        // The seek bar counts in seconds, so one key press moves it by 10.
        SeekBar->SetKeyProgressIncrement(static_cast<int>(SeekStep.count()));
        SeekBar->SetOnFocusChangeListener(keepUpOnFocus);
    }
    // 6. The buttons of the lower group; their actions belong to the key and menu handling.
    PlayPauseButton = text(PlayerView::PlayPauseButton);
    RewindButton = text(PlayerView::RewindButton);
    ForwardButton = text(PlayerView::ForwardButton);
    PreviousEpisodeButton = text(PlayerView::PreviousEpisodeButton);
    NextEpisodeButton = text(PlayerView::NextEpisodeButton);
    OptionsButton = text(PlayerView::OptionsButton);
    for (const auto& button : {PlayPauseButton, RewindButton, ForwardButton, OptionsButton, PreviousEpisodeButton,
                               NextEpisodeButton}) {
        // No action is passed, so only the focus listener is set here; the clicks are wired later
        // by WireControls.
        SetUpControl(button, nullptr);
    }
    // 7. Casting.
    CastButton = view(PlayerView::CastButton);
    CastingBanner = view(PlayerView::CastingBanner);
    CastingText = text(PlayerView::CastingText);
    // 8. Close (not for a start from the main screen) and home.
    const bool fromMainScreen = ReadStartKind() == PlayerStartKind::MainScreen;
    if (CloseButton) {
        CloseButton->SetText(UiTexts::PlayerCloseLabel());
        // Gone rather than Invisible, so that the hidden button leaves no gap in the row.
        CloseButton->SetVisibility(fromMainScreen ? Platform::View::Gone : Platform::View::Visible);
        CloseButton->SetOnClickListener([weak](Platform::View&) {
            if (auto self = weak.lock()) self->Finish();
        });
        CloseButton->SetOnFocusChangeListener(keepUpOnFocus);
    }
    if (HomeButton) {
        HomeButton->SetText(UiTexts::PlayerHomeLabel());
        HomeButton->SetOnClickListener([weak](Platform::View&) {
            auto self = weak.lock();
            if (!self) return;
            // Set before the other screen starts, because starting it can trigger OnUserLeaveHint,
            // which would otherwise shrink the player into picture-in-picture.
            self->LeavingHome = true;
            MainBrowseActivity::Start(self.get(), false);
        });
        HomeButton->SetOnFocusChangeListener(keepUpOnFocus);
    }
    // 9. The status line with the opening text.
    StatusLine = view(PlayerView::StatusLine);
    StatusText = text(PlayerView::StatusText);
    // Also makes the status line visible; it stays so until HideStatusText runs.
    SetStatusText(UiTexts::PlayerOpening());
    // 10. The next-episode panel's fixed texts.
    NextPanel = view(PlayerView::NextPanel);
    NextHeadingText = text(PlayerView::NextHeadingText);
    NextNameText = text(PlayerView::NextNameText);
    NextCountdownText = text(PlayerView::NextCountdownText);
    NextPlayButton = text(PlayerView::NextPlayButton);
    NextCancelButton = text(PlayerView::NextCancelButton);
    // Only the heading and the two buttons have fixed texts; the name and the countdown depend on
    // the next episode.
    if (NextHeadingText) NextHeadingText->SetText(UiTexts::PlayerNextEpisodeHeading());
    if (NextPlayButton) NextPlayButton->SetText(UiTexts::PlayerNextEpisodePlay());
    if (NextCancelButton) NextCancelButton->SetText(UiTexts::PlayerNextEpisodeCancel());
    // 11. The seek-thumbnail panel.
    ThumbnailPanel = view(PlayerView::ThumbnailPanel);
    ThumbnailImage = FindViewById<Platform::ImageView>(PlayerLayout::Id(PlayerView::ThumbnailImage));
    ThumbnailTimeText = text(PlayerView::ThumbnailTimeText);
}

void PlayerActivity::TakeServices() {
    auto services = MainApplication::Services();
    // The logger first, so that a failing service can be reported.
    if (services) {
        // Without a logger factory the logger stays the null logger it was initialised with, so
        // the later calls to it need no check.
        if (auto factory = services->GetService<Core::LoggerFactory>()) Log = factory->CreateLogger("PlayerActivity");
    }
    Engine = TakeOptionalService<Core::IPlaybackEngine>(services, Log, "IPlaybackEngine");
    Library = TakeOptionalService<Core::ILibraryStore>(services, Log, "ILibraryStore");
    Source = TakeOptionalService<Core::IStreamSource>(services, Log, "IStreamSource");
    Metadata = TakeOptionalService<Core::IMetadataProvider>(services, Log, "IMetadataProvider");
    StreamDetails = TakeOptionalService<Core::IMediaDetailsStore>(services, Log, "IMediaDetailsStore");
    TrackChoices = TakeOptionalService<Core::ITrackPreferenceStore>(services, Log, "ITrackPreferenceStore");
    Subtitles = TakeOptionalService<Core::ISubtitleProvider>(services, Log, "ISubtitleProvider");
    // Casting comes between the services (it needs the logger, the lookups after it do not).
    SetUpCasting();
    MetadataLookup = TakeOptionalService<Core::IMetadataLookup>(services, Log, "IMetadataLookup");
    RecentStreams = TakeOptionalService<Core::IRecentQueryStore>(services, Log, "IRecentQueryStore");
    SharedHttpClient = TakeOptionalService<Core::IHttpClient>(services, Log, "IHttpClient");
    Settings = TakeOptionalService<Core::IAppSettings>(services, Log, "IAppSettings");
    TitleSearch = TakeOptionalService<Core::TitleSearchService>(services, Log, "TitleSearchService");
}

void PlayerActivity::AttachVideoView() {
    // The exact type is compared, so an engine derived from this class is turned away as well. The
    // check is what makes the static cast below valid.
    if (!Engine || !VideoView || typeid(*Engine) != typeid(Playback::LibVlc::LibVlcPlaybackEngine)) return;
    auto engine = std::static_pointer_cast<Playback::LibVlc::LibVlcPlaybackEngine>(Engine);
    if (auto sink = engine->FrameSink()) {
        // Pictures in memory (offscreen): each one is posted to the view.
        std::weak_ptr<Platform::VideoSurfaceView> view = VideoView;
        // The sink belongs to the engine and may outlive the view, so the handler holds the view
        // weakly and drops pictures once it is gone.
        sink->SetFrameHandler([view](const Playback::LibVlc::VideoFrame& frame) {
            if (auto target = view.lock()) {
                target->PostFrame(static_cast<int>(frame.Width), static_cast<int>(frame.Height),
                                  static_cast<int>(frame.Pitch), frame.Pixels.data());
            }
        });
        // The callback given to Attach undoes the connection: with the handler cleared, the sink
        // passes no more pictures to the view.
        VideoView->Attach([sink] { sink->SetFrameHandler(nullptr); });
        return;
    }
    const auto window = VideoView->NativeWindowId();
    // A window number of 0 means "no window", here and in the detach callback below.
    if (window == 0) {
        Log.Warning("The video view has no native window; the picture cannot be shown");
        return;
    }
    engine->AttachVideoWindow(window);
    // Detached before the engine is disposed; the engine outlives the view's reference to it.
    std::weak_ptr<Playback::LibVlc::LibVlcPlaybackEngine> weakEngine = engine;
    VideoView->Attach([weakEngine] {
        if (auto attached = weakEngine.lock()) attached->AttachVideoWindow(0);
    });
    // The control layers were made before the video window: they go back above it.
    if (auto content = GetDecorView()) content->RaiseNativeLayers();
}

// ---- controls ----

void PlayerActivity::SetUpControl(const std::shared_ptr<Platform::View>& view, std::function<void()> action) {
    if (!view) return;
    // Without an action an existing click listener is left as it is. The listener keeps the action
    // as long as the view lives, so an action should not hold the screen strongly.
    if (action) {
        view->SetOnClickListener([action = std::move(action)](Platform::View&) { action(); });
    }
    std::weak_ptr<PlayerActivity> weak = Self();
    view->SetOnFocusChangeListener([weak](Platform::View&, bool hasFocus) {
        if (auto self = weak.lock()) self->KeepControlsVisible(!hasFocus);
    });
}

// Both groups are shown first, even when there is no handler yet to hide them again.
void PlayerActivity::KeepControlsVisible(bool restartTimer) {
    if (UpperControls) UpperControls->SetVisibility(Platform::View::Visible);
    if (LowerControls) LowerControls->SetVisibility(Platform::View::Visible);
    if (!MainHandler || !HideControlsAction) return;
    // The old hide is removed in both cases, so at most one is pending. With calls at 0 ms and
    // 3000 ms the controls go at 6500 ms; without the removal the first hide would still strike at
    // 3500 ms.
    MainHandler->RemoveCallbacks(HideControlsAction);
    if (restartTimer) MainHandler->PostDelayed(HideControlsAction, ControlsHideDelay);
}

void PlayerActivity::HideControls() {
    // Invisible keeps the groups' room in the layout, so nothing moves when they come back.
    if (UpperControls) UpperControls->SetVisibility(Platform::View::Invisible);
    if (LowerControls) LowerControls->SetVisibility(Platform::View::Invisible);
    // The preview belongs to the seek bar and goes with it, without waiting for its own timer.
    HideSeekThumbnail();
}

void PlayerActivity::HideSeekThumbnail() {
    if (ThumbnailPanel) ThumbnailPanel->SetVisibility(Platform::View::Invisible);
}

void PlayerActivity::SetStatusText(const std::string& text) {
    if (StatusText) StatusText->SetText(text);
    if (StatusLine) StatusLine->SetVisibility(Platform::View::Visible);
}

void PlayerActivity::HideStatusText() {
    if (StatusLine) StatusLine->SetVisibility(Platform::View::Invisible);
}

void PlayerActivity::SetKeepScreenOn(bool on) {
    auto* window = GetWindow();
    if (!window) return;
    if (on) {
        window->AddFlags(Platform::Window::FlagKeepScreenOn);
    } else {
        window->ClearFlags(Platform::Window::FlagKeepScreenOn);
    }
}

void PlayerActivity::StopBackgroundLoops() {
    // Each source is dropped once cancelled, so a second call finds nothing to do and a later
    // start can create new ones.
    for (auto* source : {&SaveLoopCancellation, &StatsLoopCancellation}) {
        if (*source) {
            (*source)->Cancel();
            source->reset();
        }
    }
}

// ---- picture-in-picture ----

Platform::Rational PlayerActivity::PictureInPictureAspectFor(const std::optional<Core::MediaDetails>& details) {
    // Gives the video's own size when its ratio is usable: 1920 x 1080 (1.78) is taken, 1920 x 800
    // (2.40) is just too wide and gives 16:9. Unknown details or a missing video track give 16:9
    // as well.
    if (!details || !details->Video) return DefaultPictureInPictureAspect();
    const auto width = details->Video->Width;
    const auto height = details->Video->Height;
    // Also protects the division below from a height of zero.
    if (width <= 0 || height <= 0) return DefaultPictureInPictureAspect();
    const double ratio = static_cast<double>(width) / static_cast<double>(height);
    // The bounds are 1 / 2.39 and 2.39, the limits Android sets for picture-in-picture; a ratio
    // outside them makes the platform refuse the request.
    if (ratio < 0.41841004184100417 || ratio > 2.39) return DefaultPictureInPictureAspect();
    return Platform::Rational(width, height);
}

Platform::Rational PlayerActivity::GetPictureInPictureAspect() const {
    // The snapshot is taken when the stream first plays, so before that the answer is 16:9.
    return PictureInPictureAspectFor(TrackDetailsSnapshot);
}

void PlayerActivity::EnterPictureInPicture() {
    // The parameters used below exist on Android from version O on.
    if (Platform::Build::SdkInt() < Platform::Build::VersionCodes::O) return;
    // A paused, loading or failed video does not go into the small window; the screen is then
    // simply left.
    if (!Engine || Engine->State() != Core::PlaybackEngineState::Playing) return;
    if (!GetPackageManager().HasSystemFeature(Platform::PackageManager::FeaturePictureInPicture)) return;
    try {
        const auto params = Platform::PictureInPictureParams::Builder().SetAspectRatio(GetPictureInPictureAspect()).Build();
        EnterPictureInPictureMode(params);
    } catch (const std::exception& error) {
        // Only logged, so that a refusal by the platform does not disturb the viewer's leaving the
        // screen.
        Log.Warning(error, "Picture-in-picture could not be entered");
    }
}

void PlayerActivity::OnUserLeaveHint() {
    Activity::OnUserLeaveHint();
    // Leaving by the home button of the player is meant to end the viewing here, so only other
    // ways out shrink the video.
    if (!LeavingHome) EnterPictureInPicture();
}

void PlayerActivity::OnPictureInPictureModeChanged(bool inPictureInPicture, const Platform::Configuration& newConfig) {
    if (Platform::Build::SdkInt() < Platform::Build::VersionCodes::O) return;
    Activity::OnPictureInPictureModeChanged(inPictureInPicture, newConfig);
    Log.Information("Picture-in-picture: {Mode}", inPictureInPicture ? "on" : "off");
    if (inPictureInPicture) {
        // Gone, unlike the usual Invisible; KeepControlsVisible makes both groups visible again on
        // the way back.
        if (UpperControls) UpperControls->SetVisibility(Platform::View::Gone);
        if (LowerControls) LowerControls->SetVisibility(Platform::View::Gone);
        HideStatusText();
        // A hide still pending would turn Gone into Invisible, and the groups would take up room
        // in the small window again.
        if (MainHandler && HideControlsAction) MainHandler->RemoveCallbacks(HideControlsAction);
    } else {
        KeepControlsVisible(true);
    }
}

// ---- pause, results ----

void PlayerActivity::OnPause() {
    Activity::OnPause();
    // Android calls OnUserLeaveHint before OnPause, so a picture-in-picture mode entered there
    // already counts here, and the video is not paused.
    if (!IsInPictureInPictureMode()) {
        if (Engine) Engine->Pause();
        SetKeepScreenOn(false);
    }
    // In picture-in-picture the video keeps playing; the progress is saved either way.
    SaveProgressAsync(false);
}

void PlayerActivity::OnActivityResult(int requestCode, int resultCode, const Platform::Intent* data) {
    Activity::OnActivityResult(requestCode, resultCode, data);
    if (requestCode != DiagnosticsRequestCode) return;
    // Taken whatever the answer: a report waits for one answer only.
    auto text = std::exchange(PendingDiagnostics, std::nullopt);
    // Written only when the viewer picked a document. A dismissed picker drops the report, since
    // it has already been taken out of the field.
    if (resultCode == ResultOk && data && data->GetData() && text) WriteDiagnosticsAsync(*data->GetData(), std::move(*text));
}

// ---- destruction ----

void PlayerActivity::OnDestroy() {
    // 1. The screen may sleep again.
    SetKeepScreenOn(false);
    // 2. The start stops.
    if (StartCancellation) {
        // Cancelled before the source is dropped: the start holds a token of it and learns of the
        // end only through the cancellation.
        StartCancellation->Cancel();
        StartCancellation.reset();
    }
    // 3. The password is forgotten.
    RememberedPassword.reset();
    // 4. The loops end.
    StopBackgroundLoops();
    // 5. The active key goes only while it is still this screen's.
    if (ActiveStreamKey() && *ActiveStreamKey() == StreamKey) SetActiveStreamKey(std::nullopt);
    // 6. The sleep timer.
    CancelSleepTimerCallbacks();
    // Separate from the callbacks removed above: this one closes a warning that is already on the
    // screen.
    DismissSleepTimerWarning();
    // 7. The last position (read before the engine goes below; the program's exit waits for it).
    SaveProgressAsync(false);
    // 8. The next-episode status and a running countdown: a gone screen starts no next player.
    CancelNextEpisodeStatus();
    // The field is emptied before the stop runs, so the stop cannot be called a second time
    // through it.
    if (StopNextCountdown) std::exchange(StopNextCountdown, nullptr)();
    // 9. The pending hide.
    if (MainHandler && HideControlsAction) MainHandler->RemoveCallbacks(HideControlsAction);
    // 10.-12. The seek thumbnails.
    if (SeekThumbnailCancellation) {
        // Stops a sheet that is still loading before the frames below are released.
        SeekThumbnailCancellation->Cancel();
        SeekThumbnailCancellation.reset();
    }
    // The pending hide of the preview goes too, as its view is being emptied.
    if (MainHandler && HideThumbnailAction) MainHandler->RemoveCallbacks(HideThumbnailAction);
    // The view lets go of its picture before the frames are recycled, because drawing a recycled
    // bitmap is an error on Android.
    if (ThumbnailImage) ThumbnailImage->SetImageDrawable(nullptr);
    if (SeekThumbnails) {
        // Recycling comes first and the reset second; the other way round, the frames could no
        // longer be reached to release them.
        PlaybackHelpers::ReleaseBitmaps(*SeekThumbnails);
        SeekThumbnails.reset();
    }
    SeekThumbnailSheet.reset();
    // 14. The display mode goes back.
    if (DisplayMode) DisplayMode->RestoreMode();
    // 15. The media session.
    if (MediaSession) {
        // Released explicitly before the object is dropped, and ahead of the engine it was created
        // with.
        MediaSession->Release();
        MediaSession.reset();
    }
    // 16. Casting: the screen stops listening (a running session goes on).
    TearDownCasting();
    // 17. The video view lets go of the engine's picture.
    if (VideoView) VideoView->Detach();
    // 18. The engine is disposed in the background.
    if (Engine) {
        // Done while the field still holds the engine, and before the disposal, so that no further
        // engine event is delivered to a screen being destroyed.
        UnsubscribeEngineEvents();
        // The engine moves into a local, so code that runs later and tests the field finds no
        // engine instead of one being disposed.
        auto engine = std::move(Engine);
        Engine.reset();
        engine->DisposeAsync();
    }
    // 19.
    Activity::OnDestroy();
}

}  // namespace Tavro::App
