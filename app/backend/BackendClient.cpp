/*
 * Opens a pairing session with the backend and polls it, turning replies and transport failures
 * into plain result values. The public methods test the base address and then start a free
 * coroutine that works on its own copies of the HTTP client, address and logger. A session has to
 * be fetched first: the BackendResult it yields carries the session id and both key parts, and the
 * caller hands it back for each poll. The sendable key part goes out with the poll request, while
 * the kept part stays here and opens the sealed answer.
 */
#include "app/backend/BackendClient.h"

#include "app/backend/BackendHttp.h"
#include "backend/contracts/JsonFormatException.h"
#include "backend/contracts/PairingPollAnswer.h"
#include "backend/contracts/PairingPollRequest.h"
#include "backend/contracts/PairingProtocol.h"
#include "backend/contracts/PairingSessionAnswer.h"
#include "backend/contracts/PairingSessionRequest.h"
#include "core/Errors.h"

namespace Tavro::App {

namespace Contracts = BackendServices::Contracts;
using BackendHttp::OnAnyThread;
using Contracts::PairingProtocol;
using Core::CancellationToken;
using Core::Task;

namespace {

Core::HttpRequest JsonPost(std::string url, std::string body) {
    Core::HttpRequest request = Core::HttpRequest::Post(std::move(url), Core::HttpContent::Json(std::move(body)));
    request.Headers.Set("Accept", "application/json");
    return request;
}

// The parameters are taken by value because the coroutine outlives the call that starts it; a
// reference to the caller's locals would dangle after the first suspension.
Task<std::optional<BackendResult>> FetchCoreAsync(std::shared_ptr<Core::IHttpClient> http, Contracts::BackendAddress base,
                                                  Core::Logger log, bool restart, CancellationToken token) {
    try {
        Core::HttpRequest request =
            JsonPost(base.Resolve(PairingProtocol::SessionsPath), Contracts::PairingSessionRequest{restart}.ToJson());
        Task<Core::HttpResponse> sending = http->SendAsync(std::move(request), token);
        const Core::HttpResponse response = co_await OnAnyThread(sending);
        if (!response.IsSuccessStatusCode()) {
            log.Warning("The pairing session request was answered with status {StatusCode}", response.StatusCode);
            co_return std::nullopt;
        }
        std::optional<Contracts::PairingSessionAnswer> answer = Contracts::PairingSessionAnswer::Parse(response.Body);
        // The order matters: without the first test an empty answer would be dereferenced. Both
        // cases end as none, like a failed status.
        if (!answer || !PairingProtocol::IsUsable(answer->Session)) {
            log.Warning("The backend's pairing session is not usable");
            co_return std::nullopt;
        }
        // The client value is made on this device, not read from the reply. It must be set before
        // CodeText, which receives the whole answer, and before the derivation copies it, so that
        // the shown code and the keys rest on the same value.
        answer->Client = PairingProtocol::CreateClientValue();
        // A cancellation that arrived together with the reply stops here, before any derivation
        // work is queued; the handler below rethrows it.
        token.ThrowIfCancellationRequested();
        BackendResult result;
        result.Session = answer->Session;
        result.ExpiresAt = answer->Session.ExpiresAt;
        result.UserCode = PairingProtocol::CodeText(*answer);
        // The lambda owns copies of the session and client value, so the pool thread shares no
        // data with this frame.
        Task<Contracts::PairingKeys> deriving = Task<>::Run(
            [session = answer->Session, value = answer->Client] { return PairingProtocol::DeriveKeys(session, value); });
        result.Keys = co_await OnAnyThread(deriving);
        co_return result;
    } catch (const Core::OperationCanceledException& error) {
        // A time-out and the caller's cancellation arrive as the same exception type, so the token
        // decides: if it is set the exception goes on, otherwise it is logged and the method ends
        // with none.
        if (token.IsCancellationRequested()) throw;
        log.Log(Core::LogLevel::Information, error, "The pairing session request timed out");
    } catch (const Core::HttpRequestException& error) {
        log.Log(Core::LogLevel::Information, error, "The pairing session request failed");
    } catch (const Contracts::JsonFormatException& error) {
        log.Log(Core::LogLevel::Information, error, "The pairing session answer is malformed");
    }
    co_return std::nullopt;
}

// Payload stays at its default; the completed branch of the poll fills it in afterwards.
PairingPollResult Outcome(PairingPollStatus status) {
    PairingPollResult result;
    result.Status = status;
    return result;
}

// Separates trouble that may pass from a session that is over: 429 or 503 gives Unavailable in the
// poll, while 403 or 501's neighbour 499 gives Expired.
bool IsPassingTrouble(int status) { return status == 429 || (status >= 500 && status <= 599); }

Task<PairingPollResult> PollCoreAsync(std::shared_ptr<Core::IHttpClient> http, Contracts::BackendAddress base,
                                      Core::Logger log, BackendResult session, CancellationToken token) {
    // This stands outside the try, so an error raised for the session's path reaches the caller
    // through the task and is not turned into a status.
    const std::string url = base.Resolve(PairingProtocol::PollPath(session.Session));
    try {
        Core::HttpRequest request = JsonPost(url, Contracts::PairingPollRequest{session.Keys.SendablePart}.ToJson());
        Task<Core::HttpResponse> sending = http->SendAsync(std::move(request), token);
        const Core::HttpResponse response = co_await OnAnyThread(sending);
        switch (response.StatusCode) {
            case 200: {
                const std::optional<Contracts::PairingPollAnswer> answer = Contracts::PairingPollAnswer::Parse(response.Body);
                // An answer parsed to none is Invalid, whereas one that raises JsonFormatException
                // leaves through the handler below as Unavailable.
                if (!answer) co_return Outcome(PairingPollStatus::Invalid);
                token.ThrowIfCancellationRequested();
                // The sealed answer and the kept key part are copied into the lambda, as it runs
                // apart from this frame.
                Task<std::optional<Contracts::PairingPayload>> decoding = Task<>::Run(
                    [sealed = *answer, kept = session.Keys.KeptPart] { return PairingProtocol::DecodePayload(sealed, kept); });
                std::optional<Contracts::PairingPayload> payload = co_await OnAnyThread(decoding);
                if (!payload) {
                    log.Warning("The pairing answer could not be opened");
                    co_return Outcome(PairingPollStatus::Invalid);
                }
                PairingPollResult completed = Outcome(PairingPollStatus::Completed);
                completed.Payload = std::move(payload);
                co_return completed;
            }
            case 204:
                co_return Outcome(PairingPollStatus::Pending);
            case 404:
                co_return Outcome(PairingPollStatus::Expired);
            default:
                log.Warning("The pairing poll was answered with status {StatusCode}", response.StatusCode);
                co_return Outcome(IsPassingTrouble(response.StatusCode) ? PairingPollStatus::Unavailable
                                                                        : PairingPollStatus::Expired);
        }
    } catch (const Core::OperationCanceledException& error) {
        if (token.IsCancellationRequested()) throw;
        log.Log(Core::LogLevel::Information, error, "The pairing poll timed out");
    } catch (const Core::HttpRequestException& error) {
        log.Log(Core::LogLevel::Information, error, "The pairing poll failed");
    } catch (const Contracts::JsonFormatException& error) {
        log.Log(Core::LogLevel::Information, error, "The pairing poll answer is malformed");
    }
    // Reached after a logged time-out, transport failure or malformed answer. All three share the
    // status of a 5xx reply.
    co_return Outcome(PairingPollStatus::Unavailable);
}

}  // namespace

BackendClient::BackendClient(std::shared_ptr<Core::IHttpClient> httpClient, std::optional<std::string> baseAddress,
                             std::shared_ptr<Core::LoggerFactory> loggerFactory)
    : m_http(std::move(httpClient)), m_log(BackendHttp::CreateLogger(loggerFactory, "BackendClient")) {
    // The member is tested because the parameter is already empty after the move.
    if (!m_http) throw Core::ArgumentNullException("httpClient");
    m_base = BackendHttp::ParseBaseAddress(baseAddress);
    // Dropping the address here sends the methods below down their no-address path, so none of
    // them has to look at the scheme again. Text that could not be parsed leaves the address empty
    // without this warning.
    if (m_base && !m_base->IsSecure()) {
        m_log.Warning("Pairing is off: the backend address is not an https address");
        m_base.reset();
    }
}

std::optional<std::string> BackendClient::BuildPairingLink(const std::string& code) const {
    if (!m_base) return std::nullopt;
    return PairingProtocol::PairingLink(*m_base, code);
}

std::optional<std::string> BackendClient::DisplayAddress() const {
    if (!m_base) return std::nullopt;
    std::string text = m_base->Host();
    if (!m_base->HasDefaultPort()) text += ":" + std::to_string(m_base->Port());
    return text + std::string(PairingProtocol::PairingPagePath);
}

Task<std::optional<BackendResult>> BackendClient::FetchResultAsync(bool restart, CancellationToken cancellationToken) {
    if (!m_base) return Task<>::FromResult(std::optional<BackendResult>());
    return FetchCoreAsync(m_http, *m_base, m_log, restart, cancellationToken);
}

Task<PairingPollResult> BackendClient::PollAsync(BackendResult session, CancellationToken cancellationToken) {
    // Without an address the task is already complete, and it says Unavailable, not Expired, since
    // no session was asked about.
    if (!m_base) return Task<>::FromResult(Outcome(PairingPollStatus::Unavailable));
    return PollCoreAsync(m_http, *m_base, m_log, std::move(session), cancellationToken);
}

}  // namespace Tavro::App
