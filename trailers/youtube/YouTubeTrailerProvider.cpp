/*
 * Turns a chosen YouTube video into its watch address and decides whether that address belongs in
 * the player or in the system browser. The constructor fixes that decision once, from the options
 * or from a look for libVLC's script, and IsWebLink reads it on each call. FindTrailerAsync does
 * its work at once and returns finished tasks. The browser path is a second step by the caller:
 * IsWebLink first, then OpenWebLink, which checks the address again before the opener sees it.
 */
#include "trailers/youtube/YouTubeTrailerProvider.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/Errors.h"
#include "trailers/youtube/YouTubeWatchAddress.h"
#include "trailers/youtube/YouTubeWatchPageSupport.h"

namespace Tavro::Trailers::YouTube {
namespace {

// Compares byte by byte; the cast to unsigned char is needed because tolower is undefined for
// negative char values.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A given factory wins over the default one; with neither, the null logger is used.
Core::Logger MakeLogger(const std::shared_ptr<Core::LoggerFactory>& given) {
    const auto factory = given ? given : Core::LoggerFactory::Default();
    return factory ? factory->CreateLogger("YouTubeTrailerProvider") : Core::Logger::Null();
}

}  // namespace

YouTubeTrailerProvider::YouTubeTrailerProvider(std::shared_ptr<IWebLinkOpener> webLinks, YouTubeTrailerOptions options)
    : m_webLinks(std::move(webLinks)),
      m_playsInPlayer(options.PlayerOpensWatchPages.value_or(false)),
      m_logger(MakeLogger(options.LoggerFactory)) {
    // Checked before the script lookup, so a missing opener fails without touching the file
    // system.
    if (!m_webLinks) throw Core::ArgumentNullException("webLinks");
    // Replaces the placeholder false from the initializer list when the option is unset; an
    // explicit false is kept.
    if (!options.PlayerOpensWatchPages) m_playsInPlayer = YouTubeWatchPageSupport::IsInstalled();
    m_logger.Information("YouTube trailers open in the {Target}", std::string(m_playsInPlayer ? "player" : "browser"));
}

std::string YouTubeTrailerProvider::Name() const { return "YouTube"; }

Core::Task<std::optional<Core::ResolvedLink>> YouTubeTrailerProvider::FindTrailerAsync(
    Core::TrailerVideo video, Core::CancellationToken cancellationToken) {
    using Result = std::optional<Core::ResolvedLink>;
    // Cancellation comes first, so a canceled call ends canceled even for a foreign site.
    if (cancellationToken.IsCancellationRequested()) return Core::Task<>::FromCanceled<Result>();
    if (!EqualsIgnoreCase(video.SiteName, Name())) return Core::Task<>::FromResult(Result());
    if (!YouTubeWatchAddress::IsVideoKey(video.Key)) {
        m_logger.Warning("Trailer key is not a YouTube video id; no trailer");
        return Core::Task<>::FromResult(Result());
    }
    Core::ResolvedLink link;
    link.Address = YouTubeWatchAddress::ForKey(video.Key);
    return Core::Task<>::FromResult(Result(std::move(link)));
}

bool YouTubeTrailerProvider::IsWebLink(const Core::ResolvedLink& entry) const noexcept {
    return !m_playsInPlayer && YouTubeWatchAddress::IsWatchAddress(entry.Address);
}

bool YouTubeTrailerProvider::OpenWebLink(const Core::ResolvedLink& entry) {
    // Checked here as well, since the entry comes from the caller and need not stem from
    // FindTrailerAsync.
    if (!YouTubeWatchAddress::IsWatchAddress(entry.Address)) {
        throw Core::ArgumentException("The entry is not a YouTube watch address.", "entry");
    }
    const bool opened = m_webLinks->OpenWebLink(entry.Address);
    if (opened) m_logger.Information("Trailer {Address} handed to the browser", entry.Address);
    else m_logger.Warning("No browser took the trailer {Address}", entry.Address);
    return opened;
}

}  // namespace Tavro::Trailers::YouTube
