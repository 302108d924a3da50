#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/CancellationToken.h"
#include "core/async/Task.h"
#include "core/player/ThumbnailSheet.h"

namespace Tavro::Platform {
class Activity;
class Bitmap;
}  // namespace Tavro::Platform

namespace Tavro::App {

// The frames of a decoded seek-thumbnail sheet (held as given, never copied).
class DecodedImageSet {
public:
    explicit DecodedImageSet(std::vector<std::shared_ptr<Platform::Bitmap>> bitmaps) : m_bitmaps(std::move(bitmaps)) {}
    std::size_t Count() const noexcept { return m_bitmaps.size(); }
    // An index outside 0 .. Count - 1 is an std::out_of_range.
    const std::shared_ptr<Platform::Bitmap>& operator[](std::size_t index) const { return m_bitmaps.at(index); }

private:
    std::vector<std::shared_ptr<Platform::Bitmap>> m_bitmaps;
};

class PlaybackHelpers {
public:

    // Decodes the sheet down-sampled (the largest power of two that keeps each frame at least the
    // target width wide) and cuts it into its frames; none for empty sizes, a sheet narrower than its
    // frame count or an image that does not decode. Touches no screen: runs on a worker thread.
    static std::optional<DecodedImageSet> DecodeSampledBitmap(const Core::ThumbnailSheet* sheet, int targetWidth);
    // The sample size the decode uses for a frame width and a target width.
    static int SampleSizeFor(int frameWidth, int targetWidth) noexcept;
    static void ReleaseBitmaps(const DecodedImageSet& set);

    // Opens what a title link from a launch stands for: the details page of a catalogue title, else
    // playback of the title (or the stream search when no stream is known); the stream search with
    // the link when no title matches, and an empty one for a blank link. The fallback runs before any
    // screen opens. A finishing activity opens nothing. A missing activity is an
    // ArgumentNullException ("activity"); a cancellation passes on.
    static Core::Task<> OpenTitleLinkAsync(std::shared_ptr<Platform::Activity> activity, std::optional<std::string> link,
                                           std::function<void()> fallback, Core::CancellationToken cancellationToken);
};

}  // namespace Tavro::App
