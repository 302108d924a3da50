#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/async/Task.h"
#include "sources/webshare/WebshareResponses.h"

namespace Tavro::Sources::Webshare {

// The nine operations of the Webshare web API this application uses. Each is one form POST; a
// failed status raises WebshareApiException, transport failures and unreadable answers
// HttpRequestException, and the operations marked "session" raise InvalidOperationException
// without a session (nothing is sent then). Password arguments are the hashed forms of
// WebsharePasswordHash, never plain passwords (except through the sign-in of the stream source).
class IWebshareApi {
public:
    virtual ~IWebshareApi() = default;

    // The account's log-in salt (may be empty).
    virtual Core::Task<SaltResponse> SaltAsync(std::string userNameOrEmail, Core::CancellationToken token = {}) = 0;
    // Creates a long-lived session; on success the client keeps the answer's token. Never retried.
    virtual Core::Task<LoginResponse> LoginAsync(std::string userNameOrEmail, std::string passwordField,
                                                 std::string digest, Core::CancellationToken token = {}) = 0;
    // Session. Ends the session; the client forgets its token whatever the answer.
    virtual Core::Task<LogoutResponse> LogoutAsync(Core::CancellationToken token = {}) = 0;
    // Session. The account and its subscription; a failed status means the session is gone.
    virtual Core::Task<UserDataResponse> UserDataAsync(Core::CancellationToken token = {}) = 0;
    // Full-text file search: limit files from offset on; category and sort empty = all, relevance.
    virtual Core::Task<SearchResponse> SearchAsync(std::string what, std::optional<std::string> category,
                                                   std::optional<std::string> sort, std::int32_t limit,
                                                   std::int32_t offset, Core::CancellationToken token = {}) = 0;
    // Query completions for a partial query.
    virtual Core::Task<SuggestResponse> SuggestAsync(std::string what, std::int32_t limit,
                                                     Core::CancellationToken token = {}) = 0;
    // Details of one file; passwordField for a protected one.
    virtual Core::Task<FileInfoResponse> FileInfoAsync(std::string ident, std::optional<std::string> passwordField,
                                                       Core::CancellationToken token = {}) = 0;
    // Session. The temporary https download address of a file; passwordField for a protected one.
    virtual Core::Task<FileLinkResponse> FileLinkAsync(std::string ident, std::optional<std::string> passwordField,
                                                       Core::CancellationToken token = {}) = 0;
    // Session. The salt of a protected file's own password.
    virtual Core::Task<FilePasswordSaltResponse> FilePasswordSaltAsync(std::string ident,
                                                                       Core::CancellationToken token = {}) = 0;
};

}  // namespace Tavro::Sources::Webshare
