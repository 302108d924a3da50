#pragma once

// The client of the Webshare web API. Every operation goes through one request path: the form
// pairs are copied, the session token pair is appended last when the operation needs the session,
// the form is POSTed through the shared HTTP client inside the retry pipeline, and the XML answer
// is read into the operation's response type, whose status decides between success and
// WebshareApiException.
//
// Shared by the whole application and safe to use from several threads at once; the only shared
// mutable state is the session token, guarded by a lock. The client must outlive the operations it
// runs (the service container owns it). The token and passwords are never logged, and they are only
// sent over https (plain http is allowed for the loopback host, which the tests use).

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/Task.h"
#include "core/http/IHttpClient.h"
#include "core/logging/Logger.h"
#include "sources/webshare/IWebshareApi.h"
#include "sources/webshare/WebshareApiException.h"
#include "sources/webshare/WebshareCredentials.h"
#include "sources/webshare/WebshareProtocol.h"
#include "sources/webshare/WebshareResponses.h"
#include "sources/webshare/WebshareRetryPipeline.h"
#include "sources/webshare/WebshareXml.h"

namespace Tavro::Sources::Webshare {

struct WebshareClientOptions {
    // The API's base address; operation paths are appended to it.
    std::string BaseAddress = std::string(WebshareProtocol::DefaultBaseAddress);
    // Time allowed for one attempt.
    std::chrono::milliseconds RequestTimeout{std::chrono::seconds(30)};
    // Largest answer read.
    std::int64_t MaxResponseBytes = 16LL * 1024 * 1024;
    WebshareRetryOptions Retry;
};

// What a completed sign-in learned: the log-in answer (with the new token) and the account.
struct WebshareSignIn {
    LoginResponse Login;
    UserDataResponse User;
};

class WebshareClient final : public IWebshareApi {
public:
    using FormPairs = std::vector<Core::FormField>;

    WebshareClient(std::shared_ptr<Core::IHttpClient> http, std::shared_ptr<WebshareCredentials> credentials,
                   WebshareClientOptions options = {}, std::shared_ptr<Core::LoggerFactory> loggers = nullptr);

    // The request path: InvalidOperationException (nothing sent) when requiresToken is set and there
    // is no session; HttpRequestException for transport failures, unsuccessful HTTP statuses (after
    // the retries) and answers that are not a T; WebshareApiException for a failed status.
    template <class T>
    Core::Task<T> SendAsync(std::string path, FormPairs pairs, bool requiresToken, Core::CancellationToken token = {}) {
        return SendTypedAsync<T>(std::move(path), std::move(pairs), requiresToken, Retry::Allowed, token);
    }

    // One attempt: the form POSTed to the path; the response when its status is a success
    // (HttpRequestException with the status otherwise).
    Core::Task<Core::HttpResponse> PostFormAsync(std::string path, FormPairs pairs, Core::CancellationToken token = {});

    // Reads the answer into T and checks its status.
    template <class T>
    Core::Task<T> ParseResponseAsync(Core::HttpResponse response, Core::CancellationToken token = {});

    // ---- IWebshareApi ----
    Core::Task<SaltResponse> SaltAsync(std::string userNameOrEmail, Core::CancellationToken token = {}) override;
    Core::Task<LoginResponse> LoginAsync(std::string userNameOrEmail, std::string passwordField, std::string digest,
                                         Core::CancellationToken token = {}) override;
    Core::Task<LogoutResponse> LogoutAsync(Core::CancellationToken token = {}) override;
    Core::Task<UserDataResponse> UserDataAsync(Core::CancellationToken token = {}) override;
    Core::Task<SearchResponse> SearchAsync(std::string what, std::optional<std::string> category,
                                           std::optional<std::string> sort, std::int32_t limit, std::int32_t offset,
                                           Core::CancellationToken token = {}) override;
    Core::Task<SuggestResponse> SuggestAsync(std::string what, std::int32_t limit,
                                             Core::CancellationToken token = {}) override;
    Core::Task<FileInfoResponse> FileInfoAsync(std::string ident, std::optional<std::string> passwordField,
                                               Core::CancellationToken token = {}) override;
    Core::Task<FileLinkResponse> FileLinkAsync(std::string ident, std::optional<std::string> passwordField,
                                               Core::CancellationToken token = {}) override;
    Core::Task<FilePasswordSaltResponse> FilePasswordSaltAsync(std::string ident,
                                                               Core::CancellationToken token = {}) override;

    // Signs in: log-in, then user_data with the new token. The client keeps the token only when
    // both succeed; on any failure (also cancellation) it is left as it was, holding the session it
    // had before or none. HttpRequestException when the log-in answer carries no token.
    Core::Task<WebshareSignIn> SignInAsync(std::string userNameOrEmail, std::string passwordField, std::string digest,
                                           Core::CancellationToken token = {});

    // Restores a session: checks the token (the stored one of the credentials when none is given)
    // with user_data and, when the service accepts it, keeps it as the session token. None when there
    // is no token or the service refuses it (a failed status).
    Core::Task<std::optional<UserDataResponse>> OpenSessionAsync(std::optional<std::string> sessionToken,
                                                                 Core::CancellationToken token = {});

    bool HasSession() const;
    const WebshareClientOptions& Options() const noexcept { return m_options; }
    // The public page of a file ("<site>/#/file/<ident>").
    std::string FilePageAddress(std::string_view ident) const;

    static bool IsSuccessStatus(std::string_view status);

private:
    enum class Retry { Allowed, Never };

    template <class T>
    Core::Task<T> SendTypedAsync(std::string path, FormPairs pairs, bool requiresToken, Retry retry,
                                 Core::CancellationToken token);
    Core::Task<LoginResponse> RequestLoginAsync(std::string userNameOrEmail, std::string passwordField,
                                                std::string digest, Core::CancellationToken token);
    // One attempt, its answer whatever the status.
    Core::Task<Core::HttpResponse> SendAttemptAsync(std::string path, FormPairs pairs, Core::CancellationToken token);
    Core::Task<Core::HttpResponse> SendFormAsync(std::string path, FormPairs pairs, bool requiresToken, Retry retry,
                                                 Core::CancellationToken token);

    std::string SessionToken() const;
    void SetSessionToken(std::string token);
    void ForgetSessionToken(const std::optional<std::string>& onlyIf = std::nullopt);

    std::shared_ptr<Core::IHttpClient> m_http;
    std::shared_ptr<WebshareCredentials> m_credentials;
    WebshareClientOptions m_options;
    Core::Logger m_logger;
    WebshareRetryPipeline m_pipeline;
    bool m_secureTransport = false;

    mutable std::mutex m_tokenMutex;
    std::string m_sessionToken;
};

template <class T>
Core::Task<T> WebshareClient::ParseResponseAsync(Core::HttpResponse response, Core::CancellationToken token) {
    token.ThrowIfCancellationRequested();
    T parsed = ParseWebshareAnswer<T>(response.Body);
    if (!IsSuccessStatus(parsed.Status)) {
        throw WebshareApiException(std::string(T::TypeName), parsed.Status, parsed.Code, parsed.Message);
    }
    co_return parsed;
}

template <class T>
Core::Task<T> WebshareClient::SendTypedAsync(std::string path, FormPairs pairs, bool requiresToken, Retry retry,
                                             Core::CancellationToken token) {
    auto sending = SendFormAsync(std::move(path), std::move(pairs), requiresToken, retry, token);
    Core::HttpResponse response = co_await sending;
    auto parsing = ParseResponseAsync<T>(std::move(response), token);
    T parsed = co_await parsing;
    co_return parsed;
}

}  // namespace Tavro::Sources::Webshare
