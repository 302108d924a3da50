// The seek thumbnails: the stream's preview sheet, loaded and decoded once at the first play, and
// the frame of the seek position shown above the seek bar.
#include <algorithm>

#include "app/player/PlayerActivity.h"
#include "core/Errors.h"
#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/IStreamThumbnailProvider.h"
#include "core/player/LocalThumbnailSheets.h"
#include "core/player/PlaybackTime.h"
#include "core/settingobjects/PlaybackExtrasSetting.h"
#include "platform/content/Resources.h"
#include "platform/graphics/Bitmap.h"
#include "platform/os/Handler.h"
#include "platform/view/LayoutParams.h"
#include "platform/view/View.h"
#include "platform/view/ViewGroup.h"
#include "platform/widget/ImageView.h"
#include "platform/widget/SeekBar.h"
#include "platform/widget/TextView.h"

namespace Tavro::App {

using std::chrono::milliseconds;

// Finds a preview sheet, decodes it and stores both in fields that ShowSeekThumbnail needs
// together. The shared pointer from Self() keeps the activity object alive across the awaits, so
// each check after an await asks whether it was destroyed meanwhile.
Core::Task<> PlayerActivity::LoadPlaybackExtrasAsync() {
    auto self = Self();
    const Platform::Intent* intent = self->GetIntent();
    if (self->SeekThumbnailsTried || self->IsFinishing() || self->StreamKey.empty() || self->StreamName.empty() ||
        !self->ThumbnailImage || (intent && intent->HasExtra(PlayerExtras::EntryLink))) {
        co_return;
    }
    // Set only after the guards, so a call that came before the stream key or name was known can
    // be repeated. From here on, a switched-off setting, a missing sheet or an error counts as the
    // one try.
    self->SeekThumbnailsTried = true;
    self->SeekThumbnailCancellation.emplace();
    const auto token = self->SeekThumbnailCancellation->Token();
    const std::string key = self->StreamKey;
    std::optional<DecodedImageSet> decoded;
    try {
        if (!self->Settings) co_return;
        auto enabled = Core::PlaybackExtrasSetting(self->Settings).GetAsync(token);
        if (!co_await enabled) co_return;
        if (self->IsDestroyed()) co_return;
        std::optional<Core::ThumbnailSheet> sheet;
        std::string label = "local copy";
        // A sheet beside the local copy wins; the source is asked only when none was found there.
        if (self->LocalCopyPath) {
            auto load = Core::LocalThumbnailSheets::LoadAsync(Core::LocalThumbnailSheets::Locate(*self->LocalCopyPath), token);
            sheet = co_await load;
        }
        // The cast yields null when the source does not offer thumbnails, and the request is then
        // skipped.
        auto* provider = dynamic_cast<Core::IStreamThumbnailProvider*>(self->Source.get());
        if (!sheet && provider) {
            label = "source";
            std::shared_ptr<const Core::IStreamItem> item =
                std::make_shared<StreamLink>(self->StreamKey, self->StreamName, std::nullopt, false);
            auto get = provider->GetThumbnailAsync(item, token);
            sheet = co_await get;
        }
        if (self->IsDestroyed()) co_return;
        if (!sheet) {
            self->Log.Information("No seek thumbnails for {Key}", key);
            co_return;
        }
        int width = self->ThumbnailImage->GetWidth();
        // Before layout the view's width is 0, so the requested width stands in. Negative layout
        // values are raised to 0, so -1 becomes 0.
        if (width <= 0 && self->ThumbnailImage->GetLayoutParams()) width = std::max(0, self->ThumbnailImage->GetLayoutParams()->Width);
        // The decode task owns this copy, which leaves the sheet itself free to be moved into the
        // field afterwards.
        const Core::ThumbnailSheet copy = *sheet;
        auto decode = Core::Task<>::Run([copy, width] { return PlaybackHelpers::DecodeSampledBitmap(&copy, width); });
        decoded = co_await decode;
        if (!decoded) {
            self->Log.Information("The seek thumbnails of {Key} do not decode", key);
            co_return;
        }
        // The decode gets no token, so a cancellation or closing during it is noticed only here.
        // The bitmaps have no owner yet and must be released before leaving.
        if (token.IsCancellationRequested() || self->IsFinishing() || self->IsDestroyed()) {
            PlaybackHelpers::ReleaseBitmaps(*decoded);
            co_return;
        }
        self->SeekThumbnailSheet = std::move(sheet);
        self->SeekThumbnails = std::move(decoded);
        self->Log.Information("Seek thumbnails of {Key}: {Count} from the {Label}", key,
                              static_cast<std::int64_t>(self->SeekThumbnails->Count()), label);
    } catch (const Core::OperationCanceledException&) {
        // Cancellation is an expected end and is not logged, but bitmaps already decoded still
        // have to be released.
        if (decoded) PlaybackHelpers::ReleaseBitmaps(*decoded);
    } catch (const std::exception& error) {
        if (decoded) PlaybackHelpers::ReleaseBitmaps(*decoded);
        self->Log.Information("The seek thumbnails of {Key} failed: {Error}", key, std::string(error.what()));
    }
}

// Returns without touching the panel until both sheet and bitmaps are stored, so seeking works
// before or without thumbnails. An unknown or zero duration also ends it, since no frame can be
// derived from it.
void PlayerActivity::ShowSeekThumbnail(milliseconds position) {
    if (!ThumbnailPanel || !ThumbnailImage || !ThumbnailTimeText || !SeekThumbnailSheet || !SeekThumbnails || !MainHandler) {
        return;
    }
    const auto [current, duration] = GetPositionAndDuration();
    (void)current;
    if (!duration || *duration <= milliseconds{0}) return;
    const auto index = static_cast<std::size_t>(SeekThumbnailSheet->IndexFor(position, *duration));
    // The sheet may name more frames than were decoded. An index past the end keeps the previous
    // picture, while time and place still follow the seek position.
    if (index < SeekThumbnails->Count()) ThumbnailImage->SetImageBitmap((*SeekThumbnails)[index]);
    ThumbnailTimeText->SetText(Core::PlaybackTime::Format(position));
    PlaceSeekThumbnail(position, *duration);
    ThumbnailPanel->SetVisibility(Platform::View::Visible);
    if (HideThumbnailAction) {
        // The pending hide is removed first; otherwise an earlier one would fire in the middle of
        // a longer drag. The delay thus counts from the latest call.
        MainHandler->RemoveCallbacks(HideThumbnailAction);
        MainHandler->PostDelayed(HideThumbnailAction, SeekThumbnailHideDelay);
    }
}

// Centres the panel over the thumb and keeps it inside the video container. Screen locations are
// subtracted from each other because the bar, the controls and the container may have different
// parents.
void PlayerActivity::PlaceSeekThumbnail(milliseconds position, milliseconds duration) {
    if (!ThumbnailPanel || !SeekBar || !LowerControls || !VideoContainer || duration <= milliseconds{0}) return;
    const auto container = VideoContainer->GetLocationOnScreen();
    const auto bar = SeekBar->GetLocationOnScreen();
    const auto group = LowerControls->GetLocationOnScreen();
    const int track = SeekBar->GetWidth() - SeekBar->GetPaddingLeft() - SeekBar->GetPaddingRight();
    const double fraction =
        std::clamp(static_cast<double>(position.count()) / static_cast<double>(duration.count()), 0.0, 1.0);
    // With the bar 100 px right of the container, 20 px padding, a 1000 px track and a quarter
    // played, this gives 100 + 20 + 250 = 370.
    const double thumbX = (bar[0] - container[0]) + SeekBar->GetPaddingLeft() + fraction * track;
    const double margin = 8.0 * GetResources().GetDisplayMetrics().Density;
    const double panelWidth = ThumbnailPanel->GetWidth();
    // std::clamp needs its lower bound not above its upper one. With a container of 300, a panel
    // of 290 and a margin of 16 the difference is -6, so the maximum is raised to 16.
    const double maxX = std::max(margin, VideoContainer->GetWidth() - panelWidth - margin);
    const double x = std::clamp(thumbX - panelWidth / 2, margin, maxX);
    // One margin above the lower controls, but never above the container's top edge: controls at
    // 900, a panel 150 high and a margin of 16 give 734.
    const double y = std::max(0.0, (group[1] - container[1]) - ThumbnailPanel->GetHeight() - margin);
    ThumbnailPanel->SetX(static_cast<float>(x));
    ThumbnailPanel->SetY(static_cast<float>(y));
}

}  // namespace Tavro::App
