/*
 * Turns each Webshare operation into one form POST and keeps the session token that the signed-in
 * operations share. An operation checks its arguments, builds its form fields and passes them on
 * with two choices: whether the current token is added and whether the request may be repeated.
 * The request path then adds the token, refuses to send secrets over an insecure transport, and
 * runs the attempt directly or through the retry pipeline. The token is guarded by a mutex and
 * replaced only after the service has answered, so requests running at the same time keep a usable
 * session.
 */
#include "sources/webshare/WebshareClient.h"

#include <algorithm>
#include <cctype>

#include "core/Errors.h"

namespace Tavro::Sources::Webshare {

namespace Fields = WebshareProtocol::Fields;
namespace Paths = WebshareProtocol::Paths;
using Core::CancellationToken;
using Core::Task;

namespace {

// The casts to unsigned char are needed, because tolower is undefined for the negative values that
// a plain char can hold.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// "scheme://authority" of an absolute address.
std::string_view Origin(std::string_view address) {
    // The address must contain "://"; the constructor ensures that for the base address. The
    // search for the path starts after those three characters, otherwise their own slashes would
    // be taken for its beginning. Without a path the whole address is returned.
    const auto schemeEnd = address.find("://");
    const auto pathStart = address.find_first_of("/?#", schemeEnd + 3);
    return address.substr(0, pathStart);
}

// Decides from the text alone, without a name lookup, whether an origin means this machine. User
// information, port and letter case are set aside first.
bool IsLoopbackHost(std::string_view origin) {
    std::string_view host = origin.substr(origin.find("://") + 3);
    // What stands before the last at sign is user information, not the host: of
    // localhost@elsewhere only elsewhere is compared.
    if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    // An IPv6 host contains colons itself, so it is cut at its closing bracket before the port is
    // looked for; "[::1]:8080" becomes "[::1]".
    if (host.starts_with("[")) {
        host = host.substr(0, host.find(']') + 1);
        return host == "[::1]";
    }
    host = host.substr(0, host.find(':'));
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // 127.x.y.z only as a numeric address: a name such as "127.example.com" can be anywhere.
    return lower == "localhost" ||
           (lower.starts_with("127.") && lower.find_first_not_of("0123456789.") == std::string::npos);
}

// The token and passwords go only over https; plain http only to this machine (tests).
bool IsSecureTransport(std::string_view baseAddress) {
    if (StartsWithIgnoringCase(baseAddress, "https://")) return true;
    return StartsWithIgnoringCase(baseAddress, "http://") && IsLoopbackHost(Origin(baseAddress));
}

// Looks at the fields themselves rather than at the kind of operation, so it also catches a token
// that sign-in or session opening puts into the form on its own. A new secret field must be added
// here to be covered.
bool CarriesSecret(const WebshareClient::FormPairs& pairs) {
    return std::any_of(pairs.begin(), pairs.end(), [](const Core::FormField& pair) {
        return pair.first == WebshareProtocol::TokenField || pair.first == Fields::Password ||
               pair.first == Fields::Digest;
    });
}

// Tells a refusal by the service from other failures. An exception_ptr can be examined only by
// throwing it again, so it must hold an exception.
bool IsApiFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const WebshareApiException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Hands the value back so that the check can stand inside a form's initialiser list; an empty
// value throws before anything is sent.
std::string Required(std::string value, const char* parameter) {
    if (value.empty()) throw Core::ArgumentNullException(parameter);
    return value;
}

}  // namespace

WebshareClient::WebshareClient(std::shared_ptr<Core::IHttpClient> http, std::shared_ptr<WebshareCredentials> credentials,
                               WebshareClientOptions options, std::shared_ptr<Core::LoggerFactory> loggers)
    : m_http(std::move(http)),
      m_credentials(std::move(credentials)),
      m_options(std::move(options)),
      m_logger((loggers ? loggers : Core::LoggerFactory::Default())->CreateLogger("WebshareClient")),
      m_pipeline(m_options.Retry, m_logger) {
    if (!m_http) throw Core::ArgumentNullException("http");
    if (!m_credentials) throw Core::ArgumentNullException("credentials");
    // A reference, so the slash added below ends up in the stored options that later requests
    // read.
    std::string& base = m_options.BaseAddress;
    if (!StartsWithIgnoringCase(base, "https://") && !StartsWithIgnoringCase(base, "http://")) {
        throw Core::ArgumentException("The base address must be an absolute https address.", "options");
    }
    if (m_options.RequestTimeout.count() <= 0) {
        throw Core::ArgumentOutOfRangeException("options", "The request time-out must be positive.");
    }
    // Request paths are appended directly to the base address, so it has to end with a slash.
    if (!base.ends_with('/')) base.push_back('/');
    // Worked out once, as the base address does not change afterwards; SendFormAsync consults the
    // result before it sends a secret.
    m_secureTransport = IsSecureTransport(base);
}

// The lengths are compared first because the helper tests only a prefix; a longer status that
// merely begins with the success word is no success.
bool WebshareClient::IsSuccessStatus(std::string_view status) {
    const std::string_view success = WebshareProtocol::SuccessStatus;
    return status.size() == success.size() && StartsWithIgnoringCase(status, success);
}

// Uses only the origin of the base address and drops the API's path: for an API under /api/ on
// some host, ident ab12 gives that host followed by /#/file/ab12.
std::string WebshareClient::FilePageAddress(std::string_view ident) const {
    std::string address(Origin(m_options.BaseAddress));
    address += "/#/file/";
    address += ident;
    return address;
}

// ---- the session token ----

std::string WebshareClient::SessionToken() const {
    // Returns a copy made under the lock, so a caller can go on using it while another thread
    // replaces the token.
    std::lock_guard lock(m_tokenMutex);
    return m_sessionToken;
}

void WebshareClient::SetSessionToken(std::string token) {
    std::lock_guard lock(m_tokenMutex);
    m_sessionToken = std::move(token);
}

// With a value, clears the token only if it is still that one. If A is being ended while another
// caller signs in with B, forgetting A leaves B in place. Without a value it clears whatever is
// there.
void WebshareClient::ForgetSessionToken(const std::optional<std::string>& onlyIf) {
    std::lock_guard lock(m_tokenMutex);
    if (!onlyIf || m_sessionToken == *onlyIf) m_sessionToken.clear();
}

bool WebshareClient::HasSession() const {
    std::lock_guard lock(m_tokenMutex);
    return !m_sessionToken.empty();
}

// ---- the request path ----

Task<Core::HttpResponse> WebshareClient::SendFormAsync(std::string path, FormPairs pairs, bool requiresToken,
                                                       Retry retry, CancellationToken token) {
    // pairs is this request's own copy: the caller's collection stays as it was.
    if (requiresToken) {
        // The token is read once and becomes part of the form, so repeated attempts send the same
        // one even if the session is replaced meanwhile.
        std::string session = SessionToken();
        if (session.empty()) throw Core::InvalidOperationException("This Webshare request needs a signed-in session.");
        pairs.emplace_back(std::string(WebshareProtocol::TokenField), std::move(session));
    }
    // Must come after the token has been added, or the check would miss it.
    if (!m_secureTransport && CarriesSecret(pairs)) {
        throw Core::InvalidOperationException(
            "The Webshare session token and passwords are only sent over https; the base address is not.");
    }
    // Only the path is logged; the form fields may hold the token or a password.
    m_logger.Debug("Webshare request {Path}", path);
    // The attempt owns copies of path and fields and passes on fresh copies, so it can run more
    // than once with the same form.
    WebshareRetryPipeline::Attempt attempt = [this, path, pairs](CancellationToken attemptToken) {
        return SendAttemptAsync(path, pairs, attemptToken);
    };
    // A request that must not be repeated bypasses the pipeline and makes its single attempt
    // directly.
    auto running = retry == Retry::Allowed ? m_pipeline.ExecuteAsync(attempt, token) : attempt(token);
    Core::HttpResponse response = co_await running;
    // An HTTP error status becomes an exception only here, after the pipeline has finished with
    // the response.
    response.EnsureSuccessStatusCode();
    co_return response;
}

Task<Core::HttpResponse> WebshareClient::SendAttemptAsync(std::string path, FormPairs pairs, CancellationToken token) {
    Core::HttpRequest request = Core::HttpRequest::Post(m_options.BaseAddress + path, Core::HttpContent::Form(pairs));
    request.Headers.Set(std::string(WebshareProtocol::AcceptHeaderName),
                        std::string(WebshareProtocol::AcceptHeaderValue));
    // Set on each request, so the time-out applies to one attempt and not to all repetitions
    // together.
    request.Timeout = m_options.RequestTimeout;
    request.MaxResponseBodyBytes = m_options.MaxResponseBytes;
    request.MaxRedirects = 0;  // the API never redirects; a form with the token must not follow one
    return m_http->SendAsync(std::move(request), token);
}

// Makes a single attempt with exactly the fields given: no session token is added and the retry
// pipeline is not used.
Task<Core::HttpResponse> WebshareClient::PostFormAsync(std::string path, FormPairs pairs, CancellationToken token) {
    auto sending = SendAttemptAsync(std::move(path), std::move(pairs), token);
    Core::HttpResponse response = co_await sending;
    response.EnsureSuccessStatusCode();
    co_return response;
}

// ---- the operations ----

Task<SaltResponse> WebshareClient::SaltAsync(std::string userNameOrEmail, CancellationToken token) {
    FormPairs pairs = {{std::string(Fields::UserNameOrEmail), Required(std::move(userNameOrEmail), "userNameOrEmail")}};
    return SendTypedAsync<SaltResponse>(std::string(Paths::Salt), std::move(pairs), false, Retry::Allowed, token);
}

// Sends the log-in without keeping the token from the answer. LoginAsync and SignInAsync share it
// and differ in when they store that token. The digest is not checked for being empty, unlike the
// name and the password field.
Task<LoginResponse> WebshareClient::RequestLoginAsync(std::string userNameOrEmail, std::string passwordField,
                                                      std::string digest, CancellationToken token) {
    FormPairs pairs = {{std::string(Fields::UserNameOrEmail), Required(std::move(userNameOrEmail), "userNameOrEmail")},
                       {std::string(Fields::Password), Required(std::move(passwordField), "passwordField")},
                       {std::string(Fields::Digest), std::move(digest)},
                       {std::string(Fields::KeepLoggedIn), "1"}};
    // A log-in is never repeated by the pipeline.
    return SendTypedAsync<LoginResponse>(std::string(Paths::Login), std::move(pairs), false, Retry::Never, token);
}

Task<LoginResponse> WebshareClient::LoginAsync(std::string userNameOrEmail, std::string passwordField,
                                               std::string digest, CancellationToken token) {
    auto sending = RequestLoginAsync(std::move(userNameOrEmail), std::move(passwordField), std::move(digest), token);
    LoginResponse response = co_await sending;
    // An answer without a token leaves the session the client had.
    if (!response.Token.empty()) SetSessionToken(response.Token);
    co_return response;
}

// Log-in and account reading as one step: the new session takes effect only when both have
// succeeded. Until then other callers keep the old one.
Task<WebshareSignIn> WebshareClient::SignInAsync(std::string userNameOrEmail, std::string passwordField,
                                                 std::string digest, CancellationToken token) {
    auto loggingIn = RequestLoginAsync(std::move(userNameOrEmail), std::move(passwordField), std::move(digest), token);
    LoginResponse login = co_await loggingIn;
    // Without a token the account cannot be read, so such an answer counts as unreadable, not as a
    // refusal.
    if (login.Token.empty()) throw Core::HttpRequestException("The Webshare log-in answer carried no session token.");
    // The new token travels as its own pair: until the account is read, the client keeps the
    // session it had (or none), so a sign-in that fails half-way changes nothing.
    FormPairs pairs = {{std::string(WebshareProtocol::TokenField), login.Token}};
    auto reading = SendTypedAsync<UserDataResponse>(std::string(Paths::UserData), std::move(pairs), false,
                                                    Retry::Allowed, token);
    UserDataResponse user = co_await reading;
    // Last point at which a cancelled sign-in leaves the old session untouched; nothing after it
    // waits.
    token.ThrowIfCancellationRequested();
    // Passes a copy, so the result returned below still carries the token.
    SetSessionToken(login.Token);
    co_return WebshareSignIn{std::move(login), std::move(user)};
}

Task<LogoutResponse> WebshareClient::LogoutAsync(CancellationToken token) {
    // Remembered before the request, so that a sign-in completed by another caller during the wait
    // is not wiped out below.
    const std::string ending = SessionToken();
    FormPairs noFields;
    auto sending = SendTypedAsync<LogoutResponse>(std::string(Paths::Logout), std::move(noFields), true,
                                                  Retry::Allowed, token);
    // Waits for the end without throwing, so the token is forgotten even when the request failed.
    co_await sending.WhenCompleted();
    ForgetSessionToken(ending);
    // Hands on the answer or throws the failure that was held back above.
    co_return sending.Result();
}

Task<UserDataResponse> WebshareClient::UserDataAsync(CancellationToken token) {
    // The form has no field of its own; the session token is added on the request path.
    return SendTypedAsync<UserDataResponse>(std::string(Paths::UserData), {}, true, Retry::Allowed, token);
}

Task<SearchResponse> WebshareClient::SearchAsync(std::string what, std::optional<std::string> category,
                                                 std::optional<std::string> sort, std::int32_t limit,
                                                 std::int32_t offset, CancellationToken token) {
    // The ranges are checked before the form is built, so a wrong limit or offset throws at the
    // call and nothing is sent.
    if (limit < 1) throw Core::ArgumentOutOfRangeException("limit");
    if (offset < 0) throw Core::ArgumentOutOfRangeException("offset");
    FormPairs pairs = {{std::string(Fields::What), Required(std::move(what), "what")}};
    // An empty category or sort is treated like an absent one and its field is left out of the
    // form.
    if (category && !category->empty()) pairs.emplace_back(std::string(Fields::Category), std::move(*category));
    if (sort && !sort->empty()) pairs.emplace_back(std::string(Fields::Sort), std::move(*sort));
    pairs.emplace_back(std::string(Fields::Limit), std::to_string(limit));
    pairs.emplace_back(std::string(Fields::Offset), std::to_string(offset));
    return SendTypedAsync<SearchResponse>(std::string(Paths::Search), std::move(pairs), false, Retry::Allowed, token);
}

Task<SuggestResponse> WebshareClient::SuggestAsync(std::string what, std::int32_t limit, CancellationToken token) {
    if (limit < 1) throw Core::ArgumentOutOfRangeException("limit");
    FormPairs pairs = {{std::string(Fields::What), Required(std::move(what), "what")},
                       {std::string(Fields::Limit), std::to_string(limit)}};
    return SendTypedAsync<SuggestResponse>(std::string(Paths::Suggest), std::move(pairs), false, Retry::Allowed, token);
}

Task<FileInfoResponse> WebshareClient::FileInfoAsync(std::string ident, std::optional<std::string> passwordField,
                                                     CancellationToken token) {
    FormPairs pairs = {{std::string(Fields::Ident), Required(std::move(ident), "ident")}};
    // An empty password is not sent at all, so the request looks the same as one for an
    // unprotected file.
    if (passwordField && !passwordField->empty()) pairs.emplace_back(std::string(Fields::Password), std::move(*passwordField));
    return SendTypedAsync<FileInfoResponse>(std::string(Paths::FileInfo), std::move(pairs), false, Retry::Allowed,
                                            token);
}

Task<FileLinkResponse> WebshareClient::FileLinkAsync(std::string ident, std::optional<std::string> passwordField,
                                                     CancellationToken token) {
    // Differs from FileInfoAsync in that it needs the session token, and it states the download
    // type and asks for an https address.
    FormPairs pairs = {{std::string(Fields::Ident), Required(std::move(ident), "ident")}};
    if (passwordField && !passwordField->empty()) pairs.emplace_back(std::string(Fields::Password), std::move(*passwordField));
    pairs.emplace_back(std::string(Fields::DownloadType), std::string(WebshareProtocol::FileDownloadType));
    pairs.emplace_back(std::string(Fields::ForceHttps), "1");
    return SendTypedAsync<FileLinkResponse>(std::string(Paths::FileLink), std::move(pairs), true, Retry::Allowed,
                                            token);
}

Task<FilePasswordSaltResponse> WebshareClient::FilePasswordSaltAsync(std::string ident, CancellationToken token) {
    FormPairs pairs = {{std::string(Fields::Ident), Required(std::move(ident), "ident")}};
    return SendTypedAsync<FilePasswordSaltResponse>(std::string(Paths::FilePasswordSalt), std::move(pairs), true,
                                                    Retry::Allowed, token);
}

// Takes the given token or, failing that, the stored one, and tries it by reading the account. An
// empty result means that there was no token or that the service refused it; any other failure is
// thrown and leaves the current session as it was.
Task<std::optional<UserDataResponse>> WebshareClient::OpenSessionAsync(std::optional<std::string> sessionToken,
                                                                       CancellationToken token) {
    std::optional<std::string> candidate = std::move(sessionToken);
    // An empty token counts as none, here and after the stored one has been read.
    if (!candidate || candidate->empty()) {
        auto reading = m_credentials->GetSessionTokenAsync(token);
        candidate = co_await reading;
    }
    if (!candidate || candidate->empty()) co_return std::nullopt;
    // The candidate travels as its own pair: requests of other callers keep using the current token
    // until the service has accepted this one.
    FormPairs pairs = {{std::string(WebshareProtocol::TokenField), *candidate}};
    auto checking = SendTypedAsync<UserDataResponse>(std::string(Paths::UserData), std::move(pairs), false,
                                                     Retry::Allowed, token);
    // Waits without throwing, so that the kind of failure can be told apart below.
    co_await checking.WhenCompleted();
    if (checking.IsCompletedSuccessfully()) {
        SetSessionToken(*candidate);
        co_return checking.Result();
    }
    const std::exception_ptr failure = checking.Exception();
    // Only the service's own refusal says that the token is invalid. A failed connection says
    // nothing about it, so that is passed on to the caller.
    if (!IsApiFailure(failure)) std::rethrow_exception(failure);
    m_logger.Information("The stored Webshare session is no longer valid");
    // Clears the client's token only if it is the refused one; a different session in use stays.
    ForgetSessionToken(candidate);
    co_return std::nullopt;
}

}  // namespace Tavro::Sources::Webshare
