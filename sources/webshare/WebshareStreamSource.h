#pragma once

// IStreamSource over the Webshare web API (through WebshareClient).
//
// Sign-in: salt, then log-in with the hashed password, then user_data for the session. Opening a
// session checks the token with user_data. Search and suggestions are anonymous; links need the
// session. Thumbnails are fetched with the source's own HTTP client from the addresses the search
// answers gave, remembered by file id so that the player, which only knows an item's key, finds
// them. Failures: WebshareApiException (failed status), HttpRequestException (transport, status,
// unreadable answer), InvalidOperationException (no session), StreamSourceException (a protected
// file's password missing or wrong), OperationCanceledException.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/catalogue/IStreamSource.h"
#include "core/catalogue/IStreamThumbnailProvider.h"
#include "core/http/IHttpClient.h"
#include "core/logging/Logger.h"
#include "core/player/ThumbnailSheet.h"
#include "sources/webshare/WebshareClient.h"
#include "sources/webshare/WebshareStreamItem.h"

namespace Tavro::Sources::Webshare {

class WebshareStreamSource final : public Core::IStreamSource, public Core::IStreamThumbnailProvider {
public:
    static constexpr const char* SourceId = "webshare";

    // client: the Webshare client; imageClient: the source's own HTTP client for preview pictures;
    // loggers: where the source logs (none: the process default).
    WebshareStreamSource(std::shared_ptr<WebshareClient> client, std::shared_ptr<Core::IHttpClient> imageClient,
                         std::shared_ptr<Core::LoggerFactory> loggers = nullptr);

    std::string Id() const override { return SourceId; }

    Core::Task<Core::StreamSourceLoginResult> SignInAsync(Core::StreamSourceLogin login,
                                                          Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::shared_ptr<Core::IStreamSourceSession>> OpenSessionAsync(
        std::optional<std::string> sessionToken, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<Core::StreamSourceSearchResult> SearchAsync(std::string query, std::int32_t offset, std::int32_t limit,
                                                           std::optional<std::string> filter = std::nullopt,
                                                           Core::CancellationToken cancellationToken = {}) override;
    Core::Task<std::vector<std::shared_ptr<const Core::ISearchSuggestion>>> SuggestAsync(
        std::string query, Core::CancellationToken cancellationToken = {}) override;
    Core::Task<Core::ResolvedLink> ResolveProtectedLinkAsync(std::shared_ptr<const Core::IStreamItem> item,
                                                             std::optional<std::string> password,
                                                             Core::CancellationToken cancellationToken = {}) override;

    // The stripe of preview frames of a file, else its single thumbnail; none when the search answer
    // named no pictures or the picture could not be fetched with a success status.
    Core::Task<std::optional<Core::ThumbnailSheet>> GetThumbnailAsync(
        std::shared_ptr<const Core::IStreamItem> item, Core::CancellationToken cancellationToken = {}) override;

    // The items of a search answer, in its order (files without an id are left out); their preview
    // addresses are remembered for GetThumbnailAsync.
    std::vector<std::shared_ptr<const Core::IStreamItem>> ToItems(const SearchResponse& response);

    // Suggestions asked of the service per query.
    static constexpr std::int32_t SuggestionLimit = 10;

private:
    void Remember(const std::string& key, const WebshareThumbnail& thumbnail);
    std::optional<WebshareThumbnail> Recall(const std::string& key) const;

    std::shared_ptr<WebshareClient> m_client;
    std::shared_ptr<Core::IHttpClient> m_imageClient;
    Core::Logger m_logger;

    static constexpr std::size_t MaxRemembered = 5000;
    mutable std::mutex m_thumbnailMutex;
    std::unordered_map<std::string, WebshareThumbnail> m_thumbnails;
    std::deque<std::string> m_thumbnailOrder;
};

}  // namespace Tavro::Sources::Webshare
