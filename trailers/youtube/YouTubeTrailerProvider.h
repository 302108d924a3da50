#pragma once

// Trailers on YouTube. A video of the site "YouTube" (case ignored) with a video id resolves to
// its https watch address. The player plays that entry only where libVLC can open watch pages;
// elsewhere (Debian's libVLC has no YouTube page script) the entry is a web link: the caller asks
// IsWebLink before starting the player and hands such an entry to OpenWebLink, which opens it in
// the system browser after checking that it is an https YouTube watch address. To choose the video
// among a title's list, see YouTubeTrailerSelection.

#include <memory>
#include <optional>
#include <string>

#include "core/logging/Logger.h"
#include "core/trailers/ITrailerProvider.h"
#include "trailers/youtube/IWebLinkOpener.h"
#include "trailers/youtube/YouTubeTrailerOptions.h"

namespace Tavro::Trailers::YouTube {

class YouTubeTrailerProvider final : public Core::ITrailerProvider {
public:
    // `webLinks` opens web addresses in the system browser (the platform's).
    explicit YouTubeTrailerProvider(std::shared_ptr<IWebLinkOpener> webLinks, YouTubeTrailerOptions options = {});

    // "YouTube".
    std::string Name() const override;
    // The video's watch address; none for another site or a key that is no video id.
    Core::Task<std::optional<Core::ResolvedLink>> FindTrailerAsync(
        Core::TrailerVideo video, Core::CancellationToken cancellationToken = {}) override;

    // True when the player plays the entries FindTrailerAsync gives.
    bool PlaysInPlayer() const noexcept { return m_playsInPlayer; }
    // True for an entry to open in the browser instead of the player: a watch address while the
    // player cannot open watch pages.
    bool IsWebLink(const Core::ResolvedLink& entry) const noexcept;
    // Opens the entry in the system browser; false when no browser took it. An entry that is not
    // an https YouTube watch address is an argument error ("entry") and nothing is opened.
    bool OpenWebLink(const Core::ResolvedLink& entry);

private:
    std::shared_ptr<IWebLinkOpener> m_webLinks;
    bool m_playsInPlayer;
    Core::Logger m_logger;
};

}  // namespace Tavro::Trailers::YouTube
