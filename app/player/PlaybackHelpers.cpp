/*
 * Cuts a seek-thumbnail sheet into separate frame bitmaps and opens the screen that a title link
 * leads to. The sheet is decoded in two passes, the size first and the pixels second, and the
 * first pass decides how far the second shrinks the picture. The frames are released by hand
 * through ReleaseBitmaps, as PlayerActivity does in its destruction. A link goes through a film
 * search, then a series search, with the gate's answer matched against the link; the outcome is
 * the details page, playback or the stream search.
 */
#include "app/player/PlaybackHelpers.h"

#include <algorithm>

#include "app/details/DetailsActivity.h"
#include "app/host/MainApplication.h"
#include "app/streamsearch/StreamSearchActivity.h"
#include "app/uikit/CatalogueGate.h"
#include "app/uikit/PlayLauncher.h"
#include "core/Errors.h"
#include "core/catalogue/CatalogueIdPrefix.h"
#include "core/catalogue/IMetadataLookup.h"
#include "core/di/ServiceCollection.h"
#include "core/logging/Logger.h"
#include "core/search/TitleQueries.h"
#include "platform/app/Activity.h"
#include "platform/graphics/Bitmap.h"

namespace Tavro::App {

// Doubles the sample while the next doubling would still leave the frame at least as wide as the
// target. For a frame of 1280 and a target of 300: 1280 / 2 = 640 and 1280 / 4 = 320 pass, 1280 /
// 8 = 160 does not, so the result is 4. The cap at 2^29 keeps 2 * sample inside an int.
int PlaybackHelpers::SampleSizeFor(int frameWidth, int targetWidth) noexcept {
    // A target of zero or less counts as 1.
    const int target = std::max(1, targetWidth);
    int sample = 1;
    while (frameWidth / (2 * sample) >= target && sample < (1 << 29)) sample *= 2;
    return sample;
}

std::optional<DecodedImageSet> PlaybackHelpers::DecodeSampledBitmap(const Core::ThumbnailSheet* sheet, int targetWidth) {
    if (!sheet) throw Core::ArgumentNullException("sheet");
    const auto& bytes = sheet->Image;
    // A count below 1 is taken as one frame, which also keeps the divisions below from dividing by
    // zero.
    const int count = std::max(1, sheet->Count);
    Platform::BitmapFactoryOptions bounds;
    bounds.InJustDecodeBounds = true;
    Platform::BitmapFactory::DecodeByteArray(bytes, &bounds);
    // The frames lie side by side in one row, so a frame is as wide as the sheet divided by the
    // count.
    const int frameWidth = bounds.OutWidth / count;
    if (frameWidth < 1 || bounds.OutHeight < 1) return std::nullopt;
    Platform::BitmapFactoryOptions options;
    options.InSampleSize = SampleSizeFor(frameWidth, targetWidth);
    // Two bytes a pixel and no alpha: half the memory of the usual four-byte format.
    options.InPreferredConfig = Platform::Bitmap::Config::Rgb565;
    auto decoded = Platform::BitmapFactory::DecodeByteArray(bytes, &options);
    if (!decoded) return std::nullopt;
    // Measured again on the shrunken sheet. A remainder is left unused at the right edge: 500
    // pixels for 3 frames give 166 each, and 2 are dropped.
    const int width = decoded->GetWidth() / count;
    if (width < 1 || decoded->GetHeight() < 1) {
        decoded->Recycle();
        return std::nullopt;
    }
    // A single frame is the decoded bitmap itself, so it goes into the set and must not be
    // recycled here.
    if (count == 1 && width == decoded->GetWidth()) return DecodedImageSet({decoded});
    std::vector<std::shared_ptr<Platform::Bitmap>> frames;
    frames.reserve(static_cast<std::size_t>(count));
    try {
        for (int i = 0; i < count; ++i) {
            frames.push_back(Platform::Bitmap::CreateBitmap(*decoded, i * width, 0, width, decoded->GetHeight()));
        }
    } catch (...) {
        // The frames cut so far have no other owner yet, so they are released with the sheet
        // before the error goes on.
        for (auto& frame : frames) {
            if (frame) frame->Recycle();
        }
        decoded->Recycle();
        throw;
    }
    // At least two frames were cut here, each narrower than the sheet, so none of them is the
    // sheet itself.
    decoded->Recycle();
    return DecodedImageSet(std::move(frames));
}

void PlaybackHelpers::ReleaseBitmaps(const DecodedImageSet& set) {
    // Empty entries are skipped. The set still points to the recycled bitmaps afterwards, so the
    // holder has to drop it.
    for (std::size_t i = 0; i < set.Count(); ++i) {
        if (set[i]) set[i]->Recycle();
    }
}

namespace {

bool IsBlank(const std::optional<std::string>& text) {
    return !text || text->find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

}  // namespace

Core::Task<> PlaybackHelpers::OpenTitleLinkAsync(std::shared_ptr<Platform::Activity> activity, std::optional<std::string> link,
                                                 std::function<void()> fallback, Core::CancellationToken cancellationToken) {
    if (!activity) throw Core::ArgumentNullException("activity");
    // The references point to parameters kept in the coroutine's frame, so they stay valid across
    // the waits.
    auto open = [&](std::optional<std::string> text) {
        if (fallback) fallback();
        StreamSearchActivity::Start(activity.get(), std::move(text));
    };
    if (IsBlank(link)) {
        open(std::nullopt);
        co_return;
    }
    auto services = MainApplication::Services();
    Core::Logger log = Core::Logger::Null();
    if (auto factory = services ? services->GetService<Core::LoggerFactory>() : nullptr) log = factory->CreateLogger("PlaybackHelpers");
    auto lookup = services ? services->GetService<Core::IMetadataLookup>() : nullptr;
    // Without a lookup service the link itself becomes the search text.
    if (!lookup) {
        open(link);
        co_return;
    }
    std::optional<Core::CatalogTitle> title;
    try {
        // The second round runs only when the films gave no match. An error in the film search
        // leaves the loop, so the series are then not searched.
        for (int attempt = 0; attempt < 2 && !title; ++attempt) {
            // Films first, then series.
            auto search = attempt == 0 ? lookup->SearchFilmsAsync(*link, std::nullopt, 1, std::nullopt, cancellationToken)
                                       : lookup->SearchSeriesAsync(*link, std::nullopt, 1, std::nullopt, cancellationToken);
            auto titles = co_await search;
            // The match is made on the titles the gate returns, not on the raw search result.
            auto gate = CatalogueGate::LoadTitlesAsync(services, std::move(titles), cancellationToken);
            const auto allowed = co_await gate;
            title = Core::TitleLinkMatch::Find(allowed, *link);
        }
    } catch (const Core::OperationCanceledException&) {
        // Caught ahead of the general handler, so that a cancelled lookup does not end in the
        // stream search like a failed one.
        throw;
    } catch (const std::exception& error) {
        log.Warning(error, "The title of the link {Link} could not be looked up", *link);
        title.reset();
    }
    // The activity may have ended during the waits; then neither the fallback nor a screen is
    // started.
    if (activity->IsFinishing() || activity->IsDestroyed()) co_return;
    if (!title) {
        log.Information("No title for the link {Link}", *link);
        open(link);
        co_return;
    }
    log.Information("The link {Link} is the title {Id}", *link, title->Id());
    if (title->Id().starts_with(Core::CatalogueIdPrefix)) {
        if (fallback) fallback();
        DetailsActivity::Start(activity.get(), title->Id(), title->Name());
        co_return;
    }
    // The launcher gets the fallback instead of it being run here. The title pointer refers to
    // this coroutine's frame, which the wait below keeps alive.
    auto play = PlayLauncher::PlayOrSearch(activity.get(), &*title, PlayerStartKind::MainScreen, fallback);
    co_await play;
}

}  // namespace Tavro::App
