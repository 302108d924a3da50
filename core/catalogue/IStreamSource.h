#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/Task.h"
#include "core/catalogue/IStreamItem.h"
#include "core/catalogue/ISearchSuggestion.h"
#include "core/catalogue/IStreamSourceSession.h"
#include "core/catalogue/ResolvedLink.h"
#include "core/catalogue/StreamSourceLogin.h"
#include "core/catalogue/StreamSourceLoginResult.h"
#include "core/catalogue/StreamSourceSearchResult.h"

namespace Tavro::Core {

// What a stream source offers: sign-in, the account session, file search, query suggestions and
// the playable link of a file. Operations may be called concurrently from any thread; tasks
// complete on the caller's context. Failures are exceptions: HttpRequestException (transport), the
// source's own API error type (failed status), InvalidOperationException (no session),
// StreamSourceException (a link refused: password missing or wrong), OperationCanceledException.
// Argument errors name the parameter. The source stores nothing: the caller keeps the token.
class IStreamSource {
public:
    virtual ~IStreamSource() = default;

    // Short fixed text per source; first key of every per-source library record.
    virtual std::string Id() const = 0;

    // Signs in; a result without a session is a refused sign-in.
    virtual Task<StreamSourceLoginResult> SignInAsync(StreamSourceLogin login,
                                                      CancellationToken cancellationToken = {}) = 0;

    // The session of a stored token, or null when there is none or it is no longer valid.
    virtual Task<std::shared_ptr<IStreamSourceSession>> OpenSessionAsync(std::optional<std::string> sessionToken,
                                                                         CancellationToken cancellationToken = {}) = 0;

    // Files matching the query: `limit` items from `offset` on (offset >= 0, limit >= 1), with the
    // total count. `filter` is reserved; callers pass none.
    virtual Task<StreamSourceSearchResult> SearchAsync(std::string query, std::int32_t offset, std::int32_t limit,
                                                       std::optional<std::string> filter = std::nullopt,
                                                       CancellationToken cancellationToken = {}) = 0;

    // Query suggestions for a normalised query text, best first.
    virtual Task<std::vector<std::shared_ptr<const ISearchSuggestion>>> SuggestAsync(
        std::string query, CancellationToken cancellationToken = {}) = 0;

    // The playable link of one of this source's items; `password` is none for an item that is not
    // password-protected. A protected item without the right password raises StreamSourceException.
    virtual Task<ResolvedLink> ResolveProtectedLinkAsync(std::shared_ptr<const IStreamItem> item,
                                                         std::optional<std::string> password,
                                                         CancellationToken cancellationToken = {}) = 0;
};

}  // namespace Tavro::Core
