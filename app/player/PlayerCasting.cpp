// The player's Cast hand-over: the Cast button and the session handler set up at creation, the
// stream loaded on the receiver at the local position when a session starts (local playback
// pauses), local playback continuing at the receiver's position when it ends, and the receiver's
// position and duration while casting.
#include <algorithm>
#include <cctype>

#include "app/player/CastButtonFactory.h"
#include "app/player/CastSessionHandler.h"
#include "app/player/PlayerActivity.h"
#include "app/uikit/TextFormat.h"
#include "cast/CastFramework.h"
#include "core/playback/IPlaybackEngine.h"
#include "platform/app/Uri.h"
#include "platform/os/Handler.h"
#include "platform/view/View.h"
#include "platform/widget/SeekBar.h"
#include "platform/widget/TextView.h"
#include "platform/widget/Toast.h"
#include "resources/UiTexts.h"

namespace Tavro::App {

using Resources::UiTexts;
using std::chrono::milliseconds;

namespace {

constexpr const char* DefaultCastContentType = "video/mp4";

// A receiver fetches the address itself: a file on this device is out of its reach.
bool IsLocalFileAddress(const std::string& address) {
    const auto scheme = Platform::Uri::Parse(address).GetScheme();
    if (!scheme) return false;
    std::string lower = *scheme;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "file";
}

// The host of an address for the log (the address may carry a token in its path or query).
std::string HostForLog(const std::string& address) {
    const auto host = Platform::Uri::Parse(address).GetHost();
    return host && !host->empty() ? *host : std::string("(no host)");
}

std::string FriendlyNameOf(const Cast::CastSession& session) {
    const auto device = session.GetCastDevice();
    return device ? device->FriendlyName : std::string();
}

}  // namespace

// ---- set-up and tear-down ----

void PlayerActivity::SetUpCasting() {
    if (!CastButton) return;
    try {
        CastButtonBinding = CastButtonFactory::SetUpMediaRouteButton(this, CastButton);
        // The button takes part in the controls' focus like the others (its click is the chooser).
        SetUpControl(CastButton, nullptr);
        CastHandler = std::make_shared<CastSessionHandler>(this, Log);
        std::weak_ptr<PlayerActivity> weak = Self();
        CastStartedToken = CastHandler->SessionStarted.Subscribe(
            [weak](CastSessionHandler& sender, const CastSessionEventArgs& e) {
                if (auto self = weak.lock()) self->OnCastSessionStarted(sender, e);
            });
        CastEndedToken = CastHandler->SessionEnded.Subscribe(
            [weak](CastSessionHandler& sender, const CastSessionEventArgs& e) {
                if (auto self = weak.lock()) self->OnCastSessionEnded(sender, e);
            });
        CastStartFailedToken = CastHandler->SessionStartFailed.Subscribe(
            [weak](CastSessionHandler& sender, const CastSessionEventArgs& e) {
                if (auto self = weak.lock()) self->OnCastSessionStartFailed(sender, e);
            });
        Log.Information("Casting is set up");
    } catch (const std::exception& error) {
        Log.Warning(error, "Casting could not be set up; playback goes on without it");
    }
}

void PlayerActivity::TearDownCasting() {
    if (CastHandler) {
        // The session itself goes on: the screen only stops listening.
        CastHandler->SessionStarted.Unsubscribe(CastStartedToken);
        CastHandler->SessionEnded.Unsubscribe(CastEndedToken);
        CastHandler->SessionStartFailed.Unsubscribe(CastStartFailedToken);
        CastStartedToken = {};
        CastEndedToken = {};
        CastStartFailedToken = {};
        CastHandler->Dispose();
        CastHandler.reset();
    }
    if (CastButtonBinding) {
        CastButtonBinding->Release();
        CastButtonBinding.reset();
    }
    RefusedCastSession.reset();
}

// ---- session events ----

void PlayerActivity::OnCastSessionStarted(CastSessionHandler&, const CastSessionEventArgs& e) {
    if (!MainHandler) return;
    std::weak_ptr<PlayerActivity> weak = std::static_pointer_cast<PlayerActivity>(weak_from_this().lock());
    auto session = e.Session;
    // Always posted, also from the main thread: the reaction may end the session, whose callback
    // must not arrive inside this one.
    MainHandler->Post(ActionRunnable([weak, session] {
        auto self = weak.lock();
        if (self && !self->IsDestroyed()) self->HandOverToReceiver(session);
    }));
}

void PlayerActivity::HandOverToReceiver(const std::shared_ptr<Cast::CastSession>& session) {
    try {
        if (PlayableAddress && IsLocalFileAddress(*PlayableAddress)) {
            // A local file cannot be cast: playback stays here and the session ends.
            Log.Information("A local file cannot be cast; the session ends");
            Platform::Toast::MakeText(this, UiTexts::PlayerCastLocalFile(), Platform::Toast::LengthLong)->Show();
            RefusedCastSession = session;
            if (CastHandler && CastHandler->GetSessionManager()) CastHandler->GetSessionManager()->EndCurrentSession(true);
            return;
        }
        if (Engine) Engine->Pause();
        LoadOnCastDevice(session);
        ShowCastingBanner(session);
    } catch (const std::exception& error) {
        Log.Warning(error, "The hand-over to the receiver failed");
    }
}

void PlayerActivity::OnCastSessionEnded(CastSessionHandler&, const CastSessionEventArgs& e) {
    if (!MainHandler) return;
    // Read here, on the sender's thread, before the client forgets its last status.
    auto session = e.Session;
    const auto client = session ? session->GetRemoteMediaClient() : nullptr;
    const std::int64_t remote = client ? client->ApproximateStreamPosition() : 0;
    int reason = session ? static_cast<int>(session->EndReason()) : 0;
    if (reason == 0) reason = e.Error;
    std::weak_ptr<PlayerActivity> weak = std::static_pointer_cast<PlayerActivity>(weak_from_this().lock());
    MainHandler->Post(ActionRunnable([weak, session, remote, reason] {
        auto self = weak.lock();
        if (!self || self->IsDestroyed()) return;
        self->HideCastingBanner();
        if (session && session == self->RefusedCastSession) {
            // Nothing was handed over: the local playback was never touched.
            self->RefusedCastSession.reset();
            return;
        }
        if (self->Engine && remote > 0) self->Engine->SeekTo(milliseconds(remote));
        if (self->Engine) self->Engine->Play();
        if (const auto text = CastFailureText(reason)) {
            self->Log.Information("Casting ended with a failure ({Reason})", reason);
            Platform::Toast::MakeText(self.get(), *text, Platform::Toast::LengthLong)->Show();
        }
    }));
}

void PlayerActivity::OnCastSessionStartFailed(CastSessionHandler&, const CastSessionEventArgs& e) {
    if (!MainHandler) return;
    int reason = e.Session ? static_cast<int>(e.Session->EndReason()) : 0;
    if (reason == 0) reason = e.Error;
    std::weak_ptr<PlayerActivity> weak = std::static_pointer_cast<PlayerActivity>(weak_from_this().lock());
    MainHandler->Post(ActionRunnable([weak, reason] {
        auto self = weak.lock();
        if (!self || self->IsDestroyed()) return;
        // Nothing was handed over yet, so local playback simply goes on.
        self->Log.Information("A Cast session could not start ({Reason})", reason);
        const auto why = CastFailureReason(reason);
        Platform::Toast::MakeText(self.get(),
                                  TextFormat::Format(UiTexts::PlayerCastStartFailed(),
                                                     why ? *why : UiTexts::PlayerCastFailedUnknown()),
                                  Platform::Toast::LengthLong)
            ->Show();
    }));
}

std::optional<std::string> PlayerActivity::CastFailureReason(int error) {
    switch (static_cast<Cast::CastError>(error)) {
        case Cast::CastError::ConnectFailed: return UiTexts::PlayerCastFailedConnect();
        case Cast::CastError::LaunchRefused: return UiTexts::PlayerCastFailedLaunch();
        case Cast::CastError::LoadFailed: return UiTexts::PlayerCastFailedLoad();
        case Cast::CastError::ChannelLost: return UiTexts::PlayerCastFailedLost();
        default: return std::nullopt;  // none, or the viewer's own stop
    }
}

std::optional<std::string> PlayerActivity::CastFailureText(int error) {
    const auto reason = CastFailureReason(error);
    if (!reason) return std::nullopt;
    return TextFormat::Format(UiTexts::PlayerCastFailed(), *reason);
}

// ---- loading on the receiver ----

std::string PlayerActivity::GetCastContentType(const std::optional<std::string>& name) {
    if (!name || name->empty()) return DefaultCastContentType;
    // The extension: the text after the last dot of the last path segment, without leading dots.
    const auto slash = name->find_last_of('/');
    const std::string segment = slash == std::string::npos ? *name : name->substr(slash + 1);
    const auto dot = segment.find_last_of('.');
    if (dot == std::string::npos) return DefaultCastContentType;
    const std::string dotted = segment.substr(dot);
    const auto first = dotted.find_first_not_of('.');
    std::string extension = first == std::string::npos ? std::string() : dotted.substr(first);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static const std::pair<const char*, const char*> types[] = {
        {"TS", "video/mp2t"},        {"MP4", "video/mp4"},        {"MOV", "video/mp4"},  {"M4V", "video/mp4"},
        {"MKV", "video/x-matroska"}, {"AVI", "video/x-msvideo"}, {"WEBM", "video/webm"},
    };
    for (const auto& [key, type] : types) {
        if (extension == key) return type;
    }
    return DefaultCastContentType;
}

void PlayerActivity::LoadOnCastDevice(const std::shared_ptr<Cast::CastSession>& session) {
    if (!session) return;
    const auto client = session->GetRemoteMediaClient();
    if (!client || !PlayableAddress) return;
    const auto contentType = GetCastContentType(StreamName);
    Cast::MediaMetadata metadata(Cast::MediaMetadata::MediaTypeMovie);
    // The title's name when the details give one, else the stream name.
    std::string title = TitleDetails ? TitleDetails->Name() : std::string();
    if (title.empty()) title = StreamName;
    if (!title.empty()) metadata.PutString(Cast::MediaMetadata::KeyTitle, title);
    auto info = Cast::MediaInfo::Builder(*PlayableAddress)
                    .SetStreamType(Cast::MediaInfo::StreamTypeBuffered)
                    .SetContentType(contentType)
                    .SetMetadata(std::move(metadata))
                    .Build();
    const std::int64_t startMs = Engine ? static_cast<std::int64_t>(Engine->Position().count()) : 0;
    const auto request =
        Cast::MediaLoadRequestData::Builder().SetMediaInfo(std::move(info)).SetAutoplay(true).SetCurrentTime(startMs).Build();
    // Not awaited: a refused load ends the session, which the ended handler reports.
    client->Load(request);
    const auto device = session->GetCastDevice();
    Log.Information("Loaded on {Device} from {Host}: {ContentType} at {Start} ms",
                    device ? std::optional<std::string>(device->FriendlyName) : std::nullopt,
                    HostForLog(*PlayableAddress), contentType, startMs);
}

// ---- banner ----

void PlayerActivity::ShowCastingBanner(const std::shared_ptr<Cast::CastSession>& session) {
    if (!CastingBanner || !CastingText) return;
    CastingText->SetText(TextFormat::Format(UiTexts::PlayerCastingBanner(), session ? FriendlyNameOf(*session) : std::string()));
    CastingBanner->SetVisibility(Platform::View::Visible);
}

void PlayerActivity::HideCastingBanner() {
    if (CastingBanner) CastingBanner->SetVisibility(Platform::View::Gone);
}

// ---- the receiver while casting ----

std::shared_ptr<Cast::RemoteMediaClient> PlayerActivity::GetRemoteMediaClient() const {
    if (!CastHandler) return nullptr;
    const auto session = CastHandler->CurrentSession();
    return session ? session->GetRemoteMediaClient() : nullptr;
}

std::pair<milliseconds, std::optional<milliseconds>> PlayerActivity::GetPositionAndDuration() const {
    if (const auto client = GetRemoteMediaClient()) {
        const auto durationMs = client->StreamDuration();
        const auto positionMs = client->ApproximateStreamPosition();
        return {milliseconds(positionMs), durationMs > 0 ? std::optional<milliseconds>(milliseconds(durationMs)) : std::nullopt};
    }
    if (!Engine) return {milliseconds{0}, std::nullopt};
    return {Engine->Position(), Engine->Duration()};
}

void PlayerActivity::RefreshReceiverPosition() {
    if (!GetRemoteMediaClient()) return;
    const auto [position, duration] = GetPositionAndDuration();
    if (PositionText && !SeekHoldStart) PositionText->SetText(PositionTextFor(position, duration));
    if (SeekBar && duration && *duration >= std::chrono::seconds(1)) {
        SeekBar->SetMax(static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(*duration).count()));
        if (!SeekBar->HasFocus()) {
            SeekBar->SetProgress(static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(position).count()));
        }
    }
}

}  // namespace Tavro::App
